// The address commands: create ("add"), the three lists ("list"), expiry
// change ("date") and the deletion walk ("del").
#include "marelkon/Dialogs.h"
#include "marelkon/TextConstants.h"
#include "tarnpost/protocol/ReplyTexts.h"
#include "tarnpost/protocol/ServiceCommands.h"

#include <algorithm>

using marelkon::kCR;

namespace tarnpost {

namespace {

// Index of the reply field that carries the address list in "list" replies.
constexpr qsizetype kAddressListField = 2;
const QString kListRenewed = QStringLiteral("Liste erneuert.");
const QString kCancelledStatusText = QStringLiteral("Anfrage abgebrochen.");

// Whether an address list (records by LF, the address before the first
// ";") holds `address`, compared as the service does, ignoring case.
bool ListHoldsAddress(const QString& addressList, const QString& address) {
    // Empty records, such as one after a trailing LF, are skipped. A record without ";" is
    // compared as a whole.
    const QStringList records = addressList.split(u'\n', Qt::SkipEmptyParts);
    return std::any_of(records.begin(), records.end(), [&address](const QString& record) {
        return record.section(u';', 0, 0).compare(address, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// The full address and its purpose are kept in members because the reply handler, and a later
// lost-add check, need them after the reply arrives. The main address fills both the first and the
// fifth argument.
void ServiceCommands::RequestAdd() {
    const NewAddressInput input = host_.NewAddressValues();
    newAddress_ = input.localPart + u'@' + input.domain;
    newPurpose_ = input.purpose;
    const QString mainAddress = GetMainAddress();
    Send(RequestKind::kAdd, QStringLiteral("add"),
         {mainAddress, GetPassword(), input.localPart, input.domain, mainAddress,
          input.expiryWireDate});
}

void ServiceCommands::HandleAddReply(const FramedReply& reply, Outcome& outcome) {
    if (reply.code != 0) {
        outcome.errorText =
            CommandErrorText(RequestKind::kAdd, reply.code, settings_.supportAddress);
        return;
    }
    AddressCreated(outcome);
}

// Shared by the direct add reply and the lost-add check. Both paths therefore give the same
// clipboard copy, purpose note, notice and host notification for newAddress_.
void ServiceCommands::AddressCreated(Outcome& outcome) {
    outcome.statusText = QStringLiteral("Neue Adresse angelegt und in der Zwischenablage.");
    host_.PutOnClipboard(newAddress_);
    host_.SetPurposeNote(newAddress_, newPurpose_);
    host_.ShowCreatedNotice(QStringLiteral("Die Adresse ") + newAddress_ +
                            QStringLiteral(" wurde erfolgreich beantragt.") + kCR + kCR +
                            QStringLiteral("In etwa 60 Sekunden können Sie über die neue Adresse "
                                           "verfügen."));
    host_.AddressCreated(newAddress_);
}

// Used when the outcome of an add request is unknown: it asks for the address list to see whether
// newAddress_ exists. The problem text and the cancel flag are kept for HandleAddCheckList and
// LostAddUnresolved, which run after the list reply or after its own failure.
void ServiceCommands::ResolveLostAdd(const QString& problem, bool cancelled) {
    lostAddProblem_ = problem;
    lostAddCancelled_ = cancelled;
    host_.SetStatusText(QStringLiteral("Prüfe, ob die Adresse angelegt wurde ..."));
    const QString mainAddress = GetMainAddress();
    Send(RequestKind::kAddCheckList, QStringLiteral("list"),
         {mainAddress, GetPassword(), mainAddress});
}

// There are three outcomes. If the address is listed, it counts as created and the list is saved
// for the menu. If it is missing after a user cancel, only a status text is set. If it is missing
// after a communication problem, the kept problem is shown.
void ServiceCommands::HandleAddCheckList(const FramedReply& reply, Outcome& outcome) {
    if (reply.code != 0 || !reply.HasField(kAddressListField)) {
        LostAddUnresolved();
        return;
    }
    const QString& addressList = reply.fields.at(kAddressListField);
    if (ListHoldsAddress(addressList, newAddress_)) {
        host_.SaveMenuAddresses(addressList);
        AddressCreated(outcome);
    } else if (lostAddCancelled_) {
        outcome.statusText = QStringLiteral("Abgebrochen: Die Adresse ") + newAddress_ +
                             QStringLiteral(" wurde nicht angelegt.");
    } else {
        ShowCommunicationError(lostAddProblem_);
    }
}

// Without a cancel the original problem is shown. After a cancel the user is told that the result
// could not be determined.
void ServiceCommands::LostAddUnresolved() {
    if (!lostAddCancelled_) {
        ShowCommunicationError(lostAddProblem_);
        return;
    }
    host_.SetStatusText(kCancelledStatusText);
    host_.MessageBox(QStringLiteral("Die Anfrage wurde abgebrochen. Ob die Adresse ") +
                         newAddress_ +
                         QStringLiteral(" trotzdem angelegt wurde, ließ sich nicht feststellen. "
                                        "Bitte sehen Sie auf der Seite \"Ändern\" nach, bevor "
                                        "Sie es erneut versuchen."),
                     marelkon::MessageStyle::kInformation);
}

// The kind is captured first so the branch below acts on the request that was waiting. When
// CancelWaiting returns false, nothing else happens. Cancelling an add does not end the chain: it
// starts the lost-add list check. Cancelling that check ends the chain through LostAddUnresolved.
bool ServiceCommands::CancelWaitingRequest() {
    const qint32 kind = requestKind_;
    if (!transfer_.CancelWaiting()) {
        return false;
    }
    if (kind == RequestKind::kAdd) {
        ResolveLostAdd(QString(), true);
    } else if (kind == RequestKind::kAddCheckList) {
        LostAddUnresolved();
    } else {
        requestKind_ = RequestKind::kNone; // the chain ends here
        host_.SetStatusText(kCancelledStatusText);
    }
    return true;
}

void ServiceCommands::RequestChangeList() {
    const QString mainAddress = GetMainAddress();
    Send(RequestKind::kChangeList, QStringLiteral("list"),
         {mainAddress, GetPassword(), mainAddress});
}

void ServiceCommands::RequestDeleteList() {
    const QString mainAddress = GetMainAddress();
    Send(RequestKind::kDeleteList, QStringLiteral("list"),
         {mainAddress, GetPassword(), mainAddress});
}

void ServiceCommands::RequestMenuList() {
    const QString mainAddress = GetMainAddress();
    Send(RequestKind::kMenuList, QStringLiteral("list"), {mainAddress, GetPassword(), mainAddress});
}

// Returns false only when a successful reply lacks the list field. A failed list reply produces an
// error text only for the menu list.
bool ServiceCommands::HandleListReply(const FramedReply& reply, Outcome& outcome) {
    if (reply.code != 0) {
        if (requestKind_ == RequestKind::kMenuList) {
            outcome.errorText =
                QStringLiteral("Problem beim Auffrischen der Adressliste im Popup-Menü.");
        }
        return true; // the change and delete lists stay as they are, silently
    }
    if (!reply.HasField(kAddressListField)) {
        return false;
    }
    const QString& addressList = reply.fields.at(kAddressListField);
    switch (requestKind_) {
    case RequestKind::kChangeList:
        // notDeletedAddresses_ holds the CR-terminated addresses the delete walk could not delete;
        // it is passed along with the list.
        host_.FillAddressListView(AddressListView::Change, addressList, notDeletedAddresses_);
        outcome.statusText = kListRenewed;
        break;
    case RequestKind::kDeleteList:
        host_.FillAddressListView(AddressListView::Delete, addressList, notDeletedAddresses_);
        outcome.statusText = kListRenewed;
        break;
    // The default branch covers the menu list. A quit the host has requested is carried out only
    // after the menu list has been saved here.
    default:
        host_.SaveMenuAddresses(addressList);
        if (host_.QuitRequested()) {
            host_.QuitApplication();
        }
        break;
    }
    return true;
}

// With set false an empty date is sent. An empty selection only shows a hint, and a selection that
// SplitExistingAddress cannot split returns without a request.
void ServiceCommands::RequestDateChange(bool set) {
    const QString date = set ? host_.ChangeExpiryWireDate() : QString();
    const QString address = host_.SelectedChangeAddress();
    if (address.isEmpty()) {
        host_.MessageBox(QStringLiteral("Bitte wählen Sie zuerst eine Adresse aus der Liste aus."),
                         marelkon::MessageStyle::kInformation);
        return;
    }
    const auto parts = SplitExistingAddress(address);
    if (!parts) {
        return;
    }
    const QString mainAddress = GetMainAddress();
    Send(RequestKind::kDateChange, QStringLiteral("date"),
         {mainAddress, GetPassword(), parts->first, parts->second, mainAddress, date});
}

// The change list is reloaded whatever the outcome, so the view is refilled from the service's
// reply.
void ServiceCommands::HandleDateReply(const FramedReply& reply, Outcome& outcome) {
    if (reply.code == 0) {
        outcome.statusText = kListRenewed;
    } else {
        outcome.errorText =
            CommandErrorText(RequestKind::kDateChange, reply.code, settings_.supportAddress);
    }
    RequestChangeList();
}

// One step of the deletion walk: it finds the first ticked row, removes it from the view and sends
// its delete, and HandleDeleteReply calls back here. Addresses are therefore deleted one request
// at a time. Example: with rows 0, 1 and 2, where 1 and 2 are ticked, row 1 is removed and deleted
// first. The next pass reads the rows again and finds the old row 2 at position 1.
void ServiceCommands::DeleteMarkedAddresses() {
    const QList<DeleteListRow> rows = host_.DeleteListRows();
    for (qsizetype position = 0; position < rows.size(); ++position) {
        if (rows[position].ticked) {
            host_.RemoveDeleteListRow(position);
            RequestDelete(rows[position].address);
            return;
        }
    }
    RequestDeleteList(); // the walk is over; the reloaded list shows what is left
}

// deletingAddress_ is set before the split so HandleDeleteReply knows which address to record.
void ServiceCommands::RequestDelete(const QString& address) {
    deletingAddress_ = address;
    const auto parts = SplitExistingAddress(address);
    if (!parts) {
        return;
    }
    const QString mainAddress = GetMainAddress();
    Send(RequestKind::kDelete, QStringLiteral("del"),
         {mainAddress, GetPassword(), parts->first, parts->second, mainAddress});
}

// A failed delete only adds the address, followed by CR, to notDeletedAddresses_. Either way the
// walk continues with the next ticked row.
void ServiceCommands::HandleDeleteReply(const FramedReply& reply, Outcome& outcome) {
    if (reply.code != 0) {
        notDeletedAddresses_ += deletingAddress_ + kCR;
    }
    outcome.statusText = QStringLiteral("Adresse gelöscht.");
    DeleteMarkedAddresses();
}

} // namespace tarnpost
