// Two events of the classic text boxes that Qt's line edits lack as signals.
#pragma once

#include <QChar>

#include <functional>

class QWidget;

namespace tarnpost {

// LostFocus: `handler` runs whenever `field` loses the keyboard focus, to
// another control or because the window was left, but not when a popup of
// its own (the context menu) opens. A field destroyed with the focus loses
// it in its destructor, too late for a handler: its owner takes the focus
// away first.
void OnFocusLost(QWidget* field, std::function<void()> handler);

// KeyPress: every typed character is offered to `passes`; one it refuses is
// dropped. Keys that type no printable character (Backspace, Tab, Return,
// arrows, shortcuts such as Ctrl+V) always pass, so pasting is not filtered.
void FilterTypedCharacters(QWidget* field, std::function<bool(QChar typed)> passes);

} // namespace tarnpost
