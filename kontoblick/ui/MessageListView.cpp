#include "MessageListView.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace kontoblick {

MessageListView::MessageListView(QWidget* parent)
    : QTreeView(parent) {
    setObjectName(QStringLiteral("LV"));
    setToolTip(QStringLiteral("Eingabe = Auswahl, Doppelklick = Preview"));
    setAccessibleName(QStringLiteral("Nachrichtenübersicht"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit columnClicked(section + 1); });
}

void MessageListView::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        (event->key() == Qt::Key_Space && plain)) {
        emit toggleMarksPressed();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && plain) {
        emit deletePressed();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void MessageListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Also on the empty area below the rows: the window decides what it means.
    QTreeView::mouseDoubleClickEvent(event);
    emit doubleClickedAnywhere();
}

} // namespace kontoblick
