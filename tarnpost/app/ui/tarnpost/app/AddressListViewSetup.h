// Shows an AddressList in a QTreeView as the classic report view did: the
// columns "Adresse" at its width, "Verfallsdatum" as wide as its caption with
// the sort arrow, "Verwendungszweck" in the rest, one selected row at a time, check boxes where the
// list has them, and header clicks handed to the caller (which passes them to
// AddressLists::ListViewColumnClicks) instead of the view's own sorting. The header shows the
// list's sort column and direction.
#pragma once

#include <functional>

class QLineEdit;
class QTreeView;
class QWidget;

namespace tarnpost {

class AddressList;

// `columnClicked` receives the clicked header, 1-based.
void ShowAddressList(QTreeView* view, AddressList& list,
                     const std::function<void(int column)>& columnClicked);

// The list's keyboard commands, also offered in its context menu: Ctrl+C
// runs `copy`; Ctrl+1, Ctrl+2 and Ctrl+3 sort by the column of that number
// as a click on its header does (`sortBy` receives it, 1-based).
void AddListCommands(QTreeView* view, const std::function<void(int column)>& sortBy,
                     const std::function<void()>& copy);

// A search field that filters `list` as the user types (AddressList::SetFilter).
[[nodiscard]] QLineEdit* NewFilterField(AddressList& list, QWidget* parent);

} // namespace tarnpost
