// Everything the service protocol asks of the Tarnpost main window, in one
// interface. The window implements it; the tests use a recording fake.
// No widget types cross it: texts, numbers and small value structs only.
//
// Re-entrancy: the protocol calls these from the user interface thread only,
// also from inside a reply's handling (ShowPage may start the next request
// at once) and from inside ProcessPendingEvents. A call must not destroy the
// protocol objects before it returns (QuitApplication, EndProgram: close
// windows and end the event loop, do not delete synchronously).
#pragma once

#include "tarnpost/protocol/ProgressRow.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarnpost {

// The options page's proxy controls, as the user left them (untrimmed).
struct ProxyFields {
    bool useProxy = false; // ProxyChk
    QString proxyName;     // ProxyNameTB
    QString proxyPort;     // ProxyPortTB
    bool useLogin = false; // LoginChk
    QString loginName;     // LoginNameTB
    QString loginPassword; // LoginPasswortTB
};

// What the new-address page holds when "OK, Adresse jetzt anlegen" is pressed.
struct NewAddressInput {
    QString localPart;      // PrefixTB exactly as typed
    QString domain;         // the selected entry of HostList
    QString purpose;        // ZweckTB
    QString expiryWireDate; // DD.MM.YY, or empty without an expiry date
};

// One row of the delete page's list, in index (insertion) order.
struct DeleteListRow {
    QString address;
    bool ticked = false;
};

enum class AddressListView {
    Change, // ChgList on the page "Ändern"
    Delete, // DelList on the page "Löschen"
};

class ProtocolHost {
public:
    ProtocolHost() = default;
    virtual ~ProtocolHost() = default;
    ProtocolHost(const ProtocolHost&) = delete;
    ProtocolHost& operator=(const ProtocolHost&) = delete;

    // --- Status bar -------------------------------------------------------
    // First panel := text, and the status-tick counter restarts (0).
    virtual void SetStatusText(const QString& text) = 0;
    // One tick of the status-line aging (see StatusTickCounter): true when
    // the line has just turned to "Bereit" in this tick.
    virtual bool AgeStatusLine() = 0;
    // Paint the 30-pixel progress strip of the second panel.
    virtual void ShowProgressRow(const ProgressRow& row) = 0;

    // --- Pages and the program's life ---------------------------------------
    // Select tab 1..6, run the page's entry action and show the page:
    // 2 prepares the new-address page, 3 empties the change list and calls
    // ServiceCommands::RequestChangeList, 4 empties the delete list and calls
    // RequestDeleteList, 5 calls ServiceCommands::ShowAccountReport.
    virtual void ShowPage(int tab) = 0;
    // The page tab the user asked for last (set before "auth" is sent).
    virtual int RequestedTab() = 0;
    // The program is to end once the menu list has been refreshed.
    virtual bool QuitRequested() = 0;
    // Unload the about box and the main window (with its close handling).
    virtual void QuitApplication() = 0;
    // Hang-up offer, tray icon removal, window position.
    virtual void CloseDown() = 0;
    // End the program at once, without the main window's close handling
    // (follows CloseDown when the communication error is cancelled).
    virtual void EndProgram() = 0;

    // --- Account page -------------------------------------------------------
    virtual QString MainAddressText() = 0; // TPUserTB, untrimmed
    virtual QString PasswordText() = 0;    // TPPassTB, untrimmed
    // Whether PasswordText() may be sent: false while the password is still
    // coming from the secret store, or when a locked store keeps it unknown
    // (an empty field then is no password at all). The host has told the
    // user why; the request is not sent. True unless overridden.
    virtual bool PasswordReady();
    // TPUserTB := address (its change handling stores it).
    virtual void SetMainAddressText(const QString& address) = 0;
    // TPPassTB := "" (its change handling stores the empty password).
    virtual void ClearPasswordText() = 0;
    // The read-only report box AccountReport := text (escapes expanded).
    virtual void SetAccountReportText(const QString& text) = 0;

    // --- Options page -------------------------------------------------------
    virtual ProxyFields ProxySettings() = 0;

    // --- New address (page "Neu"), purpose notes, created notice -----------
    virtual NewAddressInput NewAddressValues() = 0;
    // Store the purpose note of a created address.
    virtual void SetPurposeNote(const QString& address, const QString& purpose) = 0;
    // Show the address-created notice modally (or not, when switched off for
    // this version); returns when it is closed.
    virtual void ShowCreatedNotice(const QString& text) = 0;
    // The service created `address` (on the clipboard, note stored, notice
    // closed): the new-address page may start afresh. Does nothing unless
    // overridden.
    virtual void AddressCreated(const QString& address);

    // --- Change page ----------------------------------------------------------
    // The text of ChgList's selected row; empty when none is selected.
    virtual QString SelectedChangeAddress() = 0;
    // The wire date (DD.MM.YY) of the change calendar MyChgCal.
    virtual QString ChangeExpiryWireDate() = 0;

    // --- Address lists ----------------------------------------------------------
    // Refill ChgList or DelList from an address-list text (records by LF,
    // fields by ";"), which also stores the menu list; when
    // notDeletedAddresses is not empty, report it in the box of refused
    // deletions and empty it.
    virtual void FillAddressListView(AddressListView view, const QString& addressList,
                                     QString& notDeletedAddresses) = 0;
    // Store an address-list text as the address menu's list (Local4PUM).
    virtual void SaveMenuAddresses(const QString& addressList) = 0;
    // DelList's rows in index order, and removal of one by its position in
    // that order (0-based).
    virtual QList<DeleteListRow> DeleteListRows() = 0;
    virtual void RemoveDeleteListRow(qsizetype position) = 0;

    // --- Platform: by default the foundation's seams ---------------------
    // (Dialogs, Clipboard, Shell) and Qt's event loop.
    virtual int MessageBox(const QString& text, int style);
    virtual std::optional<QString> InputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText);
    virtual void Beep();
    // Clear the clipboard, then put the text on it.
    virtual void PutOnClipboard(const QString& text);
    virtual void OpenInBrowser(const QString& address, int showCommand);
    // Let the user interface process pending events (timer ticks, clicks)
    // in the middle of reading a reply or cancelling a transfer.
    virtual void ProcessPendingEvents();
};

} // namespace tarnpost
