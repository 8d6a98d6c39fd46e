#include "tarnpost/app/AddressLists.h"

#include "marelkon/Dialogs.h"
#include "marelkon/MessageTemplates.h"
#include "marelkon/TextConstants.h"
#include "tarnpost/app/AddressListText.h"
#include "tarnpost/app/ExpiryDates.h"
#include "tarnpost/app/PurposeNotes.h"

namespace tarnpost {

AddressLists::AddressLists(AddressListHost& host, PurposeNotes& notes)
    : host_(host)
    , notes_(notes) {}

void AddressLists::FillAddressListView(AddressList& view, const QString& listText) {
    SaveMenuAddresses(listText);
    view.SetSorted(false);
    view.Fill(ParseAddressList(listText));
    view.SetSorted(true);
    host_.SetChangeButtonsEnabled(view.Count() > 0);
    if (rememberedRow_ != 0 && rememberedRow_ <= view.Count()) {
        view.Select(rememberedRow_);
    }
    ReportNotDeletedAddresses();
}

void AddressLists::ReportNotDeletedAddresses() {
    if (notDeletedAddresses_.isEmpty()) {
        return;
    }
    marelkon::MessageBox(
        marelkon::FormatMessage(
            QStringLiteral("Die folgenden Adressen konnten noch nicht gelöscht werden,\\n"
                           "da sie gerade eben erst angelegt wurden. Bitte warten Sie\\n"
                           "ein paar Sekunden und versuchen Sie es dann erneut.\\n\\n%1"),
            notDeletedAddresses_),
        marelkon::MessageStyle::kInformation);
    notDeletedAddresses_.clear();
}

void AddressLists::ListViewColumnClicks(AddressList& view, int column) {
    if (column == listSortColumn_) {
        view.SetSortOrder((view.SortOrder() + 1) % 2);
    } else {
        listSortColumn_ = column;
        view.SetSortKey(column - 1);
    }
}

void AddressLists::ChgList_ItemClick(int index, Calendar& calendar, const QDate& today) {
    if (index < 1 || index > chgList_.Count()) {
        return;
    }
    const QString date = chgList_.DateText(index);
    if (date != kNoExpiryText) {
        SetCalendarFromWireDate(calendar, date, today);
    } else {
        calendar.SetValue(DefaultExpiryDate(today));
    }
    rememberedRow_ = index;
    notes_.ShowPurposeNote(chgList_.Text(index), host_);
}

void AddressLists::DelList_ItemClick(int index) {
    if (index < 1 || index > delList_.Count()) {
        return;
    }
    notes_.ShowPurposeNote(delList_.Text(index), host_);
}

void AddressLists::AddNotDeletedAddress(const QString& address) {
    notDeletedAddresses_ += address + marelkon::kCR;
}

} // namespace tarnpost
