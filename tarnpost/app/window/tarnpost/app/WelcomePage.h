// Page "Start" (Layer 0): the welcome picture WelcomeImg, filling the page.
#pragma once

#include <QWidget>

namespace tarnpost {

class WelcomePage final : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePage(QWidget* parent = nullptr);
};

} // namespace tarnpost
