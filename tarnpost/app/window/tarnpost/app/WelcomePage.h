// Page "Start" (Layer 0): the welcome picture WelcomeImg, and below it the
// way to the addresses: the tray icon where there is one, and always the
// command that opens the address menu from the window (Ctrl+M). Picture and
// line say the same way.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace marelkon {
class SvgPicture;
}

namespace tarnpost {

class WelcomePage final : public QWidget {
    Q_OBJECT
public:
    // `openMenu` runs for the page's command "Adressen-Menü öffnen".
    explicit WelcomePage(std::function<void()> openMenu, QWidget* parent = nullptr);

    // Says how the addresses are reached: by the tray icon, or without one.
    void SetTrayAvailable(bool available);

private:
    marelkon::SvgPicture* picture_;
    QLabel* way_;
};

} // namespace tarnpost
