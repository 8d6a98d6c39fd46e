#include "tarnpost/app/AddressListViewSetup.h"

#include "marelkon/TwipsGeometry.h"
#include "tarnpost/app/AddressList.h"

#include <QAccessible>
#include <QAction>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QTreeView>

namespace tarnpost {

namespace {

// Hundredths of a millimetre to pixels at the screen's resolution.
int HimetricToPixels(int himetric) {
    constexpr double kHimetricPerInch = 2540.0;
    return qRound(himetric * marelkon::LogicalDpiX() / kHimetricPerInch);
}

void ShowSorting(QHeaderView* header, const AddressList& list) {
    header->setSortIndicatorShown(list.Sorted());
    header->setSortIndicator(list.SortKey(),
                             list.SortOrder() == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Qt 6.4's views do not tell screen readers that a tick changed: the cell
// says so itself, as AT-SPI's "state-changed:checked".
void TellCheckChanged(QTreeView* view, const QModelIndex& first, const QModelIndex& last) {
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = list != nullptr ? list->tableInterface() : nullptr;
    if (table == nullptr) {
        return;
    }
    QAccessible::State changed;
    changed.checked = true;
    for (int row = first.row(); row <= last.row(); ++row) {
        for (int column = first.column(); column <= last.column(); ++column) {
            if (QAccessibleInterface* cell = table->cellAt(row, column)) {
                QAccessibleStateChangeEvent event(cell, changed);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

} // namespace

void ShowAddressList(QTreeView* view, AddressList& list,
                     const std::function<void(int column)>& columnClicked) {
    view->setModel(list.Model());
    // setModel made a selection model of the view's own; the list's replaces it.
    QItemSelectionModel* created = view->selectionModel();
    view->setSelectionModel(list.SelectionModel());
    if (created != list.SelectionModel() && created->parent() == view) {
        delete created;
    }
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSortingEnabled(false); // the list sorts itself

    QHeaderView* header = view->header();
    header->setSectionsClickable(true);
    header->setStretchLastSection(true); // the purpose note takes what is left
    header->resizeSection(0, HimetricToPixels(AddressList::kAddressColumnWidth));
    // The date column as wide as its caption with the sort arrow beside it
    // (and its dates), never cut.
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Every date has the same width: the rows in sight are enough to measure
    // (by default a thousand rows are measured on each change of the list).
    header->setResizeContentsPrecision(0);
    ShowSorting(header, list);
    QObject::connect(&list, &AddressList::sortingChanged, header,
                     [header, &list] { ShowSorting(header, list); });
    QObject::connect(header, &QHeaderView::sectionClicked, view,
                     [columnClicked](int section) { columnClicked(section + 1); });
    QObject::connect(
        view->model(), &QAbstractItemModel::dataChanged, view,
        [view](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
            if (roles.contains(Qt::CheckStateRole)) {
                TellCheckChanged(view, first, last);
            }
        });
}

void AddListCommands(QTreeView* view, const std::function<void(int column)>& sortBy,
                     const std::function<void()>& copy) {
    // Commands of the focused list, also in its context menu (the menu key),
    // where a screen reader reads them with their keys.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto add = [view](const QString& text, const QKeySequence& keys,
                            const std::function<void()>& run) {
        auto* action = new QAction(text, view);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        QObject::connect(action, &QAction::triggered, view, run);
        view->addAction(action);
    };
    add(QStringLiteral("Adresse &kopieren"), QKeySequence::Copy, copy);
    static const char* const kColumns[] = {"&Adresse", "&Verfallsdatum", "Verwendungs&zweck"};
    for (int column = 1; column <= 3; ++column) {
        add(QStringLiteral("Nach %1 sortieren").arg(QString::fromUtf8(kColumns[column - 1])),
            QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + column)),
            [sortBy, column] { sortBy(column); });
    }
}

} // namespace tarnpost

namespace tarnpost {

QLineEdit* NewFilterField(AddressList& list, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(QStringLiteral("Adresse oder Verwendungszweck suchen"));
    field->setAccessibleName(QStringLiteral("Adressen filtern"));
    field->setAccessibleDescription(
        QStringLiteral("Zeigt nur die Adressen, deren Adresse oder Verwendungszweck den Text "
                       "enthält"));
    field->setClearButtonEnabled(true);
    // The clear button is named by its action.
    for (QAction* action : field->findChildren<QAction*>()) {
        if (action->objectName() == QLatin1String("_q_qlineeditclearaction")) {
            action->setText(QStringLiteral("Suchtext löschen"));
        }
    }
    field->setText(list.Filter());
    QObject::connect(field, &QLineEdit::textChanged, &list, &AddressList::SetFilter);
    return field;
}

} // namespace tarnpost
