/*
 * Coordinates the change list and the delete list for a host page. Filling a list also saves the
 * menu addresses, enables the change buttons and reselects the change row last clicked. Header
 * clicks are turned into sort key and order changes with a status line. Row clicks show a purpose
 * note through host_ and, on the change list, also set the calendar.
 */
#include "tarnpost/app/AddressLists.h"

#include "marelkon/Clipboard.h"
#include "marelkon/Dialogs.h"
#include "marelkon/MessageTemplates.h"
#include "tarnpost/app/AddressListText.h"
#include "tarnpost/app/AddressMenu.h"
#include "tarnpost/app/ExpiryDates.h"
#include "tarnpost/app/PurposeNotes.h"

namespace tarnpost {

AddressLists::AddressLists(AddressListHost& host, PurposeNotes& notes)
    : host_(host)
    , notes_(notes) {}

namespace {

void ReportNotDeletedAddresses(QString& notDeletedAddresses) {
    if (notDeletedAddresses.isEmpty()) {
        return;
    }
    marelkon::MessageBox(
        marelkon::FormatMessage(
            QStringLiteral("Die folgenden Adressen konnten noch nicht gelöscht werden,\\n"
                           "da sie gerade eben erst angelegt wurden. Bitte warten Sie\\n"
                           "ein paar Sekunden und versuchen Sie es dann erneut.\\n\\n%1"),
            notDeletedAddresses),
        marelkon::MessageStyle::kInformation);
    // Clearing the caller's string keeps the same addresses from being reported again on the next
    // fill.
    notDeletedAddresses.clear();
}

} // namespace

QString SortedByText(int sortKey, int sortOrder) {
    static const QStringList columns{QStringLiteral("Adresse"), QStringLiteral("Verfallsdatum"),
                                     QStringLiteral("Verwendungszweck")};
    return QStringLiteral("Sortiert nach %1, %2.")
        .arg(columns.value(sortKey, columns.first()),
             sortOrder == 0 ? QStringLiteral("aufsteigend") : QStringLiteral("absteigend"));
}

AddressList& AddressLists::View(AddressListView view) {
    // Any view other than Change selects the delete list.
    return view == AddressListView::Change ? chgList_ : delList_;
}

void AddressLists::FillAddressListView(AddressList& view, const QString& listText,
                                       QString& notDeletedAddresses) {
    // The menu setting is rewritten on every fill; its save result is not checked here.
    SaveMenuAddresses(listText);
    // Filled while sorted: the rows are sorted once as they come in, not
    // shown unsorted first and then moved.
    view.Fill(ParseAddressList(listText), notes_.NotesByAddress());
    host_.SetChangeButtonsEnabled(view.Count() > 0);
    // rememberedRow_ is 0 until a change row is clicked, and it is only reselected while that
    // index still exists.
    if (rememberedRow_ != 0 && rememberedRow_ <= view.Count()) {
        view.Select(rememberedRow_);
    }
    ReportNotDeletedAddresses(notDeletedAddresses);
}

QList<DeleteListRow> AddressLists::DeleteListRows() const {
    QList<DeleteListRow> rows;
    rows.reserve(delList_.Count());
    for (int index = 1; index <= delList_.Count(); ++index) {
        rows.append({delList_.Text(index), delList_.Checked(index)});
    }
    return rows;
}

void AddressLists::RemoveDeleteListRow(qsizetype position) {
    // position is 0-based, while AddressList indexes start at 1.
    delList_.Remove(static_cast<int>(position) + 1);
}

// listSortColumn_ is 1-based and shared by both views. Clicking the same column again flips the
// order between 0 and 1, while a new column keeps the current order and becomes key column - 1.
// Example: clicking column 2 sorts by key 1, and a second click on it toggles the order.
void AddressLists::ListViewColumnClicks(AddressList& view, int column) {
    if (column == listSortColumn_) {
        view.SetSortOrder((view.SortOrder() + 1) % 2);
    } else {
        listSortColumn_ = column;
        view.SetSortKey(column - 1);
    }
}

void AddressLists::SortByColumn(AddressList& view, int column) {
    ListViewColumnClicks(view, column);
    host_.SetStatusText(SortedByText(view.SortKey(), view.SortOrder()));
}

void AddressLists::CopySelectedAddress(AddressList& view) {
    const QString address = view.SelectedText();
    if (address.isEmpty()) {
        host_.SetStatusText(
            QStringLiteral("Bitte wählen Sie zuerst eine Adresse aus der Liste aus."));
        return;
    }
    marelkon::PutOnClipboard(address);
    host_.SetStatusText(OnClipboardText(address));
}

void AddressLists::ChgList_ItemClick(int index, Calendar& calendar, const QDate& today) {
    if (index < 1 || index > chgList_.Count()) {
        return;
    }
    const QString date = chgList_.DateText(index);
    // A row without an expiry resets the calendar to the default date for today instead of parsing
    // its date text.
    if (date != kNoExpiryText) {
        SetCalendarFromWireDate(calendar, date, today);
    } else {
        calendar.SetValue(DefaultExpiryDate(today));
    }
    // Kept so the next fill can reselect this row.
    rememberedRow_ = index;
    host_.ShowRowNote(notes_.PurposeNoteText(chgList_.Text(index)));
}

void AddressLists::DelList_ItemClick(int index) {
    if (index < 1 || index > delList_.Count()) {
        return;
    }
    host_.ShowRowNote(notes_.PurposeNoteText(delList_.Text(index)));
}

} // namespace tarnpost
