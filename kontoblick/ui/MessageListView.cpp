/*
 * Shows the message list as a flat, row-selecting table and turns keys, double clicks, header
 * clicks and context-menu commands into signals that the main window handles: columnClicked with a
 * 1-based column, previewPressed, toggleMarksPressed, deletePressed and doubleClickedAnywhere. The
 * view keeps no state of its own; the list model and the window decide what each signal does.
 * Changes of check state are also announced to assistive technology, because the view does not
 * announce them by itself.
 */
#include "MessageListView.h"

#include "NewMessageDelegate.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace kontoblick {

MessageListView::MessageListView(QWidget* parent)
    : QTreeView(parent) {
    setObjectName(QStringLiteral("LV"));
    setToolTip(QStringLiteral("Eingabe = Auswahl, Doppelklick = Preview"));
    setAccessibleName(QStringLiteral("Nachrichtenübersicht"));
    setAccessibleDescription(QStringLiteral(
        "Leertaste oder Eingabe: Markierung umschalten. F3: Vorschau. Strg+1 bis Strg+6: nach "
        "einer Spalte sortieren. Entf: markierte Nachrichten löschen. Kontextmenü: alle "
        "Befehle."));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setItemDelegate(new NewMessageDelegate(this));
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    // Header sections are 0-based, so they are raised by one to match the numbers of Ctrl+1 to
    // Ctrl+6 and the context menu.
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit columnClicked(section + 1); });
}

void MessageListView::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is ignored, so keypad keys count as plain. Return and Enter toggle the
    // marks whatever the modifiers; Space, F3 and Delete act only when plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        (event->key() == Qt::Key_Space && plain)) {
        ToggleMarks();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F3 && plain) {
        emit previewPressed();
        event->accept();
        return;
    }
    // The digit keys follow one another, so for example Ctrl+3 gives Key_3 - Key_0 = 3. Only Ctrl
    // on its own counts, and only the digits 1 to 6.
    const int column = event->key() - Qt::Key_0;
    if (event->modifiers() == Qt::ControlModifier && column >= 1 && column <= 6) {
        emit columnClicked(column);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && plain) {
        emit deletePressed();
        event->accept();
        return;
    }
    // Every other key keeps the tree view's own navigation and selection.
    QTreeView::keyPressEvent(event);
}

void MessageListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Also on the empty area below the rows: the window decides what it means.
    QTreeView::mouseDoubleClickEvent(event);
    emit doubleClickedAnywhere();
}

void MessageListView::ToggleMarks() {
    emit toggleMarksPressed();
    // The check box is what changed: the keyboard's cell goes there.
    const QModelIndex current = currentIndex();
    // The current cell moves to the check-box column in the same row; NoUpdate leaves the
    // selection as it was.
    if (current.isValid() && current.column() != 0) {
        selectionModel()->setCurrentIndex(model()->index(current.row(), 0),
                                          QItemSelectionModel::NoUpdate);
    }
}

void MessageListView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Befehle der Nachrichtenübersicht"));
    menu.addAction(QStringLiteral("&Vorschau anzeigen\tF3"), this,
                   [this] { emit previewPressed(); });
    menu.addAction(QStringLiteral("&Markierung umschalten\tLeertaste"), this,
                   [this] { ToggleMarks(); });
    menu.addAction(QStringLiteral("Markierte Mails &löschen\tEntf"), this,
                   [this] { emit deletePressed(); });
    QMenu* sorting = menu.addMenu(QStringLiteral("&Sortieren nach"));
    for (int column = 1; column <= 6; ++column) {
        // Entry n shows the header text of section n - 1, followed by its shortcut; without a
        // model only the shortcut shows.
        const QString header = model() != nullptr
                                   ? model()->headerData(column - 1, Qt::Horizontal).toString()
                                   : QString();
        sorting->addAction(header + QStringLiteral("\tStrg+") + QString::number(column), this,
                           [this, column] { emit columnClicked(column); });
    }
    QPoint at = event->globalPos();
    // A menu opened by keyboard appears below the current row rather than at the mouse pointer.
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
        at = viewport()->mapToGlobal(visualRect(currentIndex()).bottomLeft());
    }
    menu.exec(at);
    event->accept();
}

void MessageListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    // Item views announce new texts, not a new check state.
    if (!roles.contains(Qt::CheckStateRole) || !QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
    if (table == nullptr || table->tableInterface() == nullptr) {
        return;
    }
    // Each changed row reports a change of its checked state on its cell in column 0, where the
    // check box is.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (QAccessibleInterface* cell = table->tableInterface()->cellAt(row, 0)) {
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent announcement(cell, changed);
            QAccessible::updateAccessibility(&announcement);
        }
    }
}

} // namespace kontoblick
