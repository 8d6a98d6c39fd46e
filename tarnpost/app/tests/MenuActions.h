// What a QMenu shows, for tests: its visible entries ("-" for a separator)
// and the visible entry with a given caption.
#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace tarnpost::testing {

inline QStringList ActionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (action->isVisible()) {
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
    }
    return texts;
}

inline QAction* ActionNamed(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->isVisible() && action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

} // namespace tarnpost::testing
