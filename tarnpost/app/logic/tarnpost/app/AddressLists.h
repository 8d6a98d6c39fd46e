// The two address list views of the main window, ChgList (page "Ändern") and
// DelList (page "Löschen", with check boxes), and what they share: the last
// clicked sort column and the remembered row of ChgList.
//
// Contract: the window shows ChgList() and DelList() in its two views and
// forwards the events below; it implements AddressListHost for the status
// line and the two buttons of the page "Ändern". Row indexes are 1-based
// insertion indexes (AddressList::IndexOf turns a clicked cell into one).
// The deletion walk and the addresses the service refused to delete belong
// to the protocol (ServiceCommands); the lists only answer its calls.
#pragma once

#include "tarnpost/app/AddressList.h"
#include "tarnpost/app/StatusLine.h"
#include "tarnpost/protocol/ProtocolHost.h"

#include <QDate>
#include <QString>

namespace tarnpost {

class Calendar;
class PurposeNotes;

class AddressListHost : public StatusLine {
public:
    // Enables or disables "Übernehmen" and "Datum löschen" (Btn 8 and 9).
    virtual void SetChangeButtonsEnabled(bool enabled) = 0;
    // Shows the purpose note of the row the user moved to in the status line,
    // without announcing it: a screen reader reads the row with its note.
    virtual void ShowRowNote(const QString& text) = 0;
};

// "Sortiert nach Verfallsdatum, absteigend.": a list's order in words
// (`sortKey` 0-based, `sortOrder` 0 ascending, 1 descending).
[[nodiscard]] QString SortedByText(int sortKey, int sortOrder);

class AddressLists {
public:
    AddressLists(AddressListHost& host, PurposeNotes& notes);

    [[nodiscard]] AddressList& ChgList() { return chgList_; }
    [[nodiscard]] AddressList& DelList() { return delList_; }
    [[nodiscard]] AddressList& View(AddressListView view);

    // FillAddressListView: stores the menu list, refills `view` from the
    // address-list text, enables the change buttons when it has rows,
    // selects the remembered row, then reports `notDeletedAddresses` (the
    // addresses refused during the deletion walk, each followed by CR) in
    // one message and empties it.
    void FillAddressListView(AddressList& view, const QString& listText,
                             QString& notDeletedAddresses);

    // What the deletion walk reads of DelList: its rows in index order with
    // their ticks, and the removal of one by its position in that order.
    [[nodiscard]] QList<DeleteListRow> DeleteListRows() const;
    void RemoveDeleteListRow(qsizetype position);

    // ListViewColumnClicks: `column` is the clicked header, 1-based. The same
    // header as last time (in either view) flips this view's direction;
    // another one becomes this view's sort column.
    void ListViewColumnClicks(AddressList& view, int column);

    // The same from the keyboard or a header click, with the new order said
    // in the status line ("Sortiert nach Adresse, aufsteigend.").
    void SortByColumn(AddressList& view, int column);

    // Ctrl+C in a list: the selected row's address goes to the clipboard, and
    // the status line says so (or that no row is selected).
    void CopySelectedAddress(AddressList& view);

    // ChgList_ItemClick: sets `calendar` (MyChgCal) to the row's date, or to
    // the default expiry date when it has none; remembers the row; shows its
    // purpose note.
    void ChgList_ItemClick(int index, Calendar& calendar, const QDate& today);
    // DelList_ItemClick: shows the row's purpose note.
    void DelList_ItemClick(int index);

    [[nodiscard]] int RememberedRow() const { return rememberedRow_; }
    // Picking a page tab forgets the remembered row.
    void ForgetRememberedRow() { rememberedRow_ = 0; }

    [[nodiscard]] int ListSortColumn() const { return listSortColumn_; }

private:
    AddressListHost& host_;
    PurposeNotes& notes_;
    AddressList chgList_{false};
    AddressList delList_{true};
    int rememberedRow_ = 0;
    int listSortColumn_ = 0;
};

} // namespace tarnpost
