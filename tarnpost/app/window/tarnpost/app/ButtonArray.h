// The main window's button array Btn: buttons on several pages, told apart by
// their index, all handled by one click handler (Btn_Click).
#pragma once

#include <QMap>
#include <QString>

#include <functional>

class QPushButton;
class QWidget;

namespace tarnpost {

class ButtonArray {
public:
    explicit ButtonArray(std::function<void(int index)> clicked);

    // A button named "Btn<index>" whose click reaches the handler.
    QPushButton* Add(int index, const QString& caption, QWidget* parent);
    [[nodiscard]] QPushButton* At(int index) const;

private:
    std::function<void(int index)> clicked_;
    QMap<int, QPushButton*> buttons_;
};

} // namespace tarnpost
