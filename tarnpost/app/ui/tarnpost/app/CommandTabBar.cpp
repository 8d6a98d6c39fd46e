/*
 * Keeps a keyboard focus tab, focusedTab_, apart from QTabBar's current tab. Keys move it through
 * MoveFocusTo, which repaints and emits focusedTabChanged, while only a left click or a
 * non-repeated Enter or Space emits tabChosen. showFocusFrame_ is set by any key and cleared by a
 * click, and together with focusedTab_ it decides where initStyleOption draws the focus frame.
 */
#include "tarnpost/app/CommandTabBar.h"

#include "tarnpost/app/TabAccessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QWheelEvent>

namespace tarnpost {

CommandTabBar::CommandTabBar(QWidget* parent)
    : QTabBar(parent) {
    InstallTabAccessibility();
    // A page the program shows while the strip lacks focus becomes the keyboard tab; while the
    // strip has focus, the user's keyboard position is kept.
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (!hasFocus() && index >= 0) {
            focusedTab_ = index;
        }
    });
}

void CommandTabBar::MoveFocusTo(int index) {
    // Out-of-range or unchanged targets are ignored, so no signal repeats; with no tabs, the -1
    // that End or Left computes also stops here.
    if (index < 0 || index >= count() || index == focusedTab_) {
        return;
    }
    focusedTab_ = index;
    update();
    emit focusedTabChanged(index);
}

void CommandTabBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int index = tabAt(event->position().toPoint());
    event->accept();
    showFocusFrame_ = false;
    if (index < 0 || !isTabEnabled(index)) {
        return;
    }
    MoveFocusTo(index);
    emit tabChosen(index);
}

void CommandTabBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click of the two has chosen the tab already.
    event->accept();
}

void CommandTabBar::keyPressEvent(QKeyEvent* event) {
    showFocusFrame_ = true;
    update();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Wraps around: with four tabs, Left on tab 0 goes to tab 3.
        MoveFocusTo(focusedTab_ > 0 ? focusedTab_ - 1 : count() - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        MoveFocusTo(focusedTab_ + 1 < count() ? focusedTab_ + 1 : 0);
        break;
    case Qt::Key_Home:
        MoveFocusTo(0);
        break;
    case Qt::Key_End:
        MoveFocusTo(count() - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key would otherwise choose the tab again and again.
        if (!event->isAutoRepeat()) {
            emit tabChosen(focusedTab_);
        }
        break;
    default:
        // Other keys keep QTabBar's own handling, including its accept or ignore.
        QTabBar::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CommandTabBar::wheelEvent(QWheelEvent* event) {
    // Ignored, so the wheel event passes on to the parent widget instead of switching tabs.
    event->ignore();
}

void CommandTabBar::focusInEvent(QFocusEvent* event) {
    // Tabbing into the strip starts at the shown page.
    if (event->reason() != Qt::MouseFocusReason && currentIndex() >= 0) {
        focusedTab_ = currentIndex();
        showFocusFrame_ = true;
    }
    QTabBar::focusInEvent(event);
    // Emitted even when the tab is unchanged, so screen readers hear the focused tab when the
    // strip is entered.
    emit focusedTabChanged(focusedTab_);
}

void CommandTabBar::initStyleOption(QStyleOptionTab* option, int tabIndex) const {
    QTabBar::initStyleOption(option, tabIndex);
    // The focus frame marks the tab that the keyboard would choose, which
    // need not be the selected one.
    const bool marked = hasFocus() && showFocusFrame_ && tabIndex == focusedTab_;
    option->state.setFlag(QStyle::State_HasFocus, marked);
    // Styles draw the frame only for a focus the keyboard moved.
    option->state.setFlag(QStyle::State_KeyboardFocusChange, marked);
}

} // namespace tarnpost
