// A recording ProtocolHost for tests: the window's fields are plain members
// the test sets, every call out is recorded, dialogs answer from a script
// (marelkon::testing::FakeDialogs), and the clipboard and browser are fakes.
//
// `log` keeps the calls in order ("Status OK", "ShowPage 5", "Clipboard x",
// "Notice", "MessageBox 17", "CloseDown", ...), for tests of sequences.
// AttachPageEntryActions makes ShowPage run the page entry actions the main
// window runs (3 and 4 request their list, 5 shows the account report).
#pragma once

#include "marelkon/testing/FakeClipboard.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeShell.h"
#include "tarnpost/protocol/ProtocolHost.h"
#include "tarnpost/protocol/StatusLineAging.h"

#include <QStringList>

#include <functional>

namespace tarnpost {
class ServiceCommands;
}

namespace tarnpost::testing {

class FakeProtocolHost : public ProtocolHost {
public:
    // --- What the window's controls hold (set by the test) ---------------------
    QString mainAddress = QStringLiteral("ich@example.org");
    QString password = QStringLiteral("geheim");
    bool passwordReady = true; // false: a locked secret store keeps it unknown
    int requestedTab = 5;
    bool quitRequested = false;
    ProxyFields proxy;
    NewAddressInput newAddress;
    QString selectedChangeAddress;
    QString changeExpiryWireDate;
    QList<DeleteListRow> deleteRows;

    // --- What the protocol did -------------------------------------------------
    QStringList log;
    QStringList statusTexts; // every SetStatusText, in order
    QString statusPanel;     // what the first panel shows now
    StatusTickCounter statusTicks;
    ProgressRow progress; // the strip as painted last
    QList<int> shownPages;
    QStringList accountReports;
    struct FilledList {
        AddressListView view;
        QString addressList;
        QString notDeletedReport; // what was reported (and emptied), or empty
    };
    QList<FilledList> filledLists;
    QStringList savedMenuLists;
    struct PurposeNote {
        QString address;
        QString purpose;
    };
    QList<PurposeNote> purposeNotes;
    QStringList createdNotices;
    QString clipboardAtNotice; // the clipboard's text when the notice came
    int closeDowns = 0;
    int programEnds = 0;
    int quits = 0;

    marelkon::testing::FakeDialogs dialogs;
    marelkon::testing::FakeClipboard clipboard;
    marelkon::testing::FakeShell shell;

    // Runs in ProcessPendingEvents before Qt's events are processed.
    std::function<void()> onProcessEvents;
    // Extra action of ShowPage (after it was recorded).
    std::function<void(int tab)> onShowPage;

    void AttachPageEntryActions(ServiceCommands& commands);

    // --- ProtocolHost -------------------------------------------------------------
    void SetStatusText(const QString& text) override;
    bool AgeStatusLine() override;
    void ShowProgressRow(const ProgressRow& row) override { progress = row; }
    void ShowPage(int tab) override;
    int RequestedTab() override { return requestedTab; }
    bool QuitRequested() override { return quitRequested; }
    void QuitApplication() override;
    void CloseDown() override;
    void EndProgram() override;
    QString MainAddressText() override { return mainAddress; }
    QString PasswordText() override { return password; }
    bool PasswordReady() override { return passwordReady; }
    void SetMainAddressText(const QString& address) override;
    void ClearPasswordText() override;
    void SetAccountReportText(const QString& text) override;
    ProxyFields ProxySettings() override { return proxy; }
    NewAddressInput NewAddressValues() override { return newAddress; }
    void SetPurposeNote(const QString& address, const QString& purpose) override;
    void ShowCreatedNotice(const QString& text) override;
    QString SelectedChangeAddress() override { return selectedChangeAddress; }
    QString ChangeExpiryWireDate() override { return changeExpiryWireDate; }
    void FillAddressListView(AddressListView view, const QString& addressList,
                             QString& notDeletedAddresses) override;
    void SaveMenuAddresses(const QString& addressList) override;
    QList<DeleteListRow> DeleteListRows() override { return deleteRows; }
    void RemoveDeleteListRow(qsizetype position) override;
    int MessageBox(const QString& text, int style) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
    void Beep() override;
    void PutOnClipboard(const QString& text) override;
    void OpenInBrowser(const QString& address, int showCommand) override;
    void ProcessPendingEvents() override;
};

} // namespace tarnpost::testing
