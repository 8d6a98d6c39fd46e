#include "tarnpost/app/AddressListViewSetup.h"

#include "marelkon/TwipsGeometry.h"
#include "tarnpost/app/AddressList.h"

#include <QHeaderView>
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
    header->setStretchLastSection(false);
    header->resizeSection(0, HimetricToPixels(AddressList::kAddressColumnWidth));
    header->resizeSection(1, HimetricToPixels(AddressList::kDateColumnWidth));
    ShowSorting(header, list);
    QObject::connect(&list, &AddressList::sortingChanged, header,
                     [header, &list] { ShowSorting(header, list); });
    QObject::connect(header, &QHeaderView::sectionClicked, view,
                     [columnClicked](int section) { columnClicked(section + 1); });
}

} // namespace tarnpost
