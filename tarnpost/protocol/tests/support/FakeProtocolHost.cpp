/*
 * A test double for the protocol host. Each call is recorded in a field for its kind and also as
 * one line in the ordered log, so tests can check both what was shown and in which order. Dialogs,
 * clipboard and shell calls are passed on to fake members. AttachPageEntryActions makes ShowPage
 * start the ServiceCommands requests that entering a page would start.
 */
#include "tarnpost/testing/FakeProtocolHost.h"

#include "tarnpost/protocol/ServiceCommands.h"

#include <QCoreApplication>

namespace tarnpost::testing {

void FakeProtocolHost::AttachPageEntryActions(ServiceCommands& commands) {
    // Captures commands by reference, so commands must outlive any later ShowPage call. Tabs 3 and
    // 4 first clear the selection or the rows they refill.
    onShowPage = [&commands, this](int tab) {
        switch (tab) {
        case 3:
            selectedChangeAddress.clear();
            commands.RequestChangeList();
            break;
        case 4:
            deleteRows.clear();
            commands.RequestDeleteList();
            break;
        case 5:
            commands.ShowAccountReport();
            break;
        default:
            break;
        }
    };
}

void FakeProtocolHost::SetStatusText(const QString& text) {
    statusTexts.append(text);
    statusPanel = text;
    // Restarting the ticks makes AgeStatusLine count from the latest text.
    statusTicks.Restart();
    log.append(QStringLiteral("Status ") + text);
}

bool FakeProtocolHost::AgeStatusLine() {
    // Once statusTicks.Tick() returns true, the panel falls back to kReadyStatusText; statusTexts
    // keeps the full history.
    if (!statusTicks.Tick()) {
        return false;
    }
    statusPanel = kReadyStatusText;
    return true;
}

void FakeProtocolHost::ShowPage(int tab) {
    shownPages.append(tab);
    log.append(QStringLiteral("ShowPage ") + QString::number(tab));
    // The page action runs after the log entry, so "ShowPage n" appears in the log before the
    // entries of the requests it starts.
    if (onShowPage) {
        onShowPage(tab);
    }
}

void FakeProtocolHost::QuitApplication() {
    ++quits;
    log.append(QStringLiteral("QuitApplication"));
}

void FakeProtocolHost::CloseDown() {
    ++closeDowns;
    log.append(QStringLiteral("CloseDown"));
}

void FakeProtocolHost::EndProgram() {
    ++programEnds;
    log.append(QStringLiteral("EndProgram"));
}

void FakeProtocolHost::SetMainAddressText(const QString& address) {
    mainAddress = address;
    log.append(QStringLiteral("MainAddress ") + address);
}

void FakeProtocolHost::ClearPasswordText() {
    password.clear();
    log.append(QStringLiteral("PasswordCleared"));
}

void FakeProtocolHost::SetAccountReportText(const QString& text) {
    accountReports.append(text);
    log.append(QStringLiteral("AccountReport"));
}

void FakeProtocolHost::SetPurposeNote(const QString& address, const QString& purpose) {
    purposeNotes.append({address, purpose});
    log.append(QStringLiteral("PurposeNote ") + address);
}

void FakeProtocolHost::ShowCreatedNotice(const QString& text) {
    createdNotices.append(text);
    // Snapshot of the clipboard at this moment, so a test can check that the clipboard was filled
    // before the notice appeared.
    clipboardAtNotice = clipboard.text;
    log.append(QStringLiteral("Notice"));
}

void FakeProtocolHost::FillAddressListView(AddressListView view, const QString& addressList,
                                           QString& notDeletedAddresses) {
    // Records notDeletedAddresses as they came in, then clears them as the output the real host
    // would give.
    filledLists.append({view, addressList, notDeletedAddresses});
    notDeletedAddresses.clear();
    log.append(view == AddressListView::Change ? QStringLiteral("FillChangeList")
                                               : QStringLiteral("FillDeleteList"));
}

void FakeProtocolHost::SaveMenuAddresses(const QString& addressList) {
    savedMenuLists.append(addressList);
    log.append(QStringLiteral("SaveMenu"));
}

void FakeProtocolHost::RemoveDeleteListRow(qsizetype position) {
    // position must be a valid index into deleteRows; the address is logged before the row is
    // removed.
    log.append(QStringLiteral("RemoveRow ") + deleteRows.at(position).address);
    deleteRows.removeAt(position);
}

int FakeProtocolHost::MessageBox(const QString& text, int style) {
    log.append(QStringLiteral("MessageBox ") + QString::number(style));
    // The answer comes from the dialogs fake, so a test sets it there in advance.
    return dialogs.MessageBox(text, style);
}

std::optional<QString> FakeProtocolHost::InputBox(const QString& prompt, const QString& title,
                                                  const QString& defaultText) {
    log.append(QStringLiteral("InputBox"));
    return dialogs.InputBox(prompt, title, defaultText);
}

void FakeProtocolHost::Beep() {
    log.append(QStringLiteral("Beep"));
    dialogs.Beep();
}

void FakeProtocolHost::PutOnClipboard(const QString& text) {
    // Cleared first, so only the new text stays on the fake clipboard.
    clipboard.Clear();
    clipboard.SetText(text);
    log.append(QStringLiteral("Clipboard ") + text);
}

void FakeProtocolHost::OpenInBrowser(const QString& address, int showCommand) {
    shell.Open(address, showCommand);
    log.append(QStringLiteral("Browser ") + address);
}

void FakeProtocolHost::ProcessPendingEvents() {
    if (onProcessEvents) {
        // The test hook runs before Qt processes its pending events.
        onProcessEvents();
    }
    QCoreApplication::processEvents();
}

} // namespace tarnpost::testing
