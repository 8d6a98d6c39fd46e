// The main window's tab strip. Its tabs are commands as much as pages
// ("Hilfe" opens the help, "Ende" ends the program), so a tab acts only when
// the user means it: a click, or Enter or Space on the tab that has the
// keyboard focus. The arrow keys, Home and End move that focus between the
// tabs without acting; the mouse wheel does nothing. The selected tab
// changes only when the program sets it (setCurrentIndex).
#pragma once

#include <QTabBar>

namespace tarnpost {

class CommandTabBar final : public QTabBar {
    Q_OBJECT
public:
    explicit CommandTabBar(QWidget* parent = nullptr);

    // The tab that Enter or Space would choose.
    [[nodiscard]] int FocusedTab() const { return focusedTab_; }

signals:
    // The user chose tab `index` (0-based), once per click or key press.
    void tabChosen(int index);
    // The keyboard focus moved to tab `index`.
    void focusedTabChanged(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void initStyleOption(QStyleOptionTab* option, int tabIndex) const override;

private:
    void MoveFocusTo(int index);

    int focusedTab_ = 0;
    bool showFocusFrame_ = false; // the keyboard has been used in the strip
};

} // namespace tarnpost
