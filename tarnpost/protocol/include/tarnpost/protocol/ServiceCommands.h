// The service's seven commands and the exchange around them: composing a
// request, checking and routing its reply, and the messages that end it.
//
// One request at a time. Each command stores its RequestKind just before it
// composes the request; HandleServiceReply routes the reply by that kind.
// Every ended exchange ends in exactly one of:
//   - ShowCommunicationError(problem): failed transfer, empty or malformed
//     reply, or a reply lacking a field its handling reads ("Kommunikations-
//     fehler", box 17; OK shows the options page, Cancel closes down and
//     ends the program at once);
//   - ReportReplyOutcome(status, error): error box 16 with status
//     "Anwendungsfehler", or the status text, or nothing.
// Chains: auth -> list (pages 3, 4), date -> list, del -> del -> ... -> list,
// hearen -> auth, list for the menu -> quit when asked to, and an "add"
// whose reply was lost (failed transfer, or cancelled by the user) -> list,
// which tells whether the service created the address after all; if so it
// counts as created (clipboard, purpose note, notice), otherwise the
// failure is reported as it would have been. A chained request
// starts from inside the handling of the previous reply, after its body was
// read completely; the user's actions pass the busy guard first, chained
// requests do not.
#pragma once

#include "tarnpost/protocol/ProtocolHost.h"
#include "tarnpost/protocol/ReplyFraming.h"
#include "tarnpost/protocol/RequestKind.h"
#include "tarnpost/protocol/RequestTransfer.h"
#include "tarnpost/protocol/ServiceSettings.h"

#include <QString>
#include <QStringList>

namespace tarnpost {

class ServiceCommands {
public:
    // Registers itself as `transfer`'s reply handler; host and transfer must
    // outlive it. The own version for the version check is Tarnpost's.
    ServiceCommands(ProtocolHost& host, RequestTransfer& transfer, ServiceSettings settings);
    ~ServiceCommands();
    ServiceCommands(const ServiceCommands&) = delete;
    ServiceCommands& operator=(const ServiceCommands&) = delete;

    // --- Requests and replies ------------------------------------------------
    // Composes the URL (empty values left out, each value percent-encoded)
    // and starts the transfer.
    void BuildRequest(const QString& command, const QStringList& values);
    void HandleServiceReply(const QString& text, bool ok);
    // The main address and password fields without the blanks at both ends.
    [[nodiscard]] QString GetMainAddress();
    [[nodiscard]] QString GetPassword();

    // --- Messages -----------------------------------------------------------------
    void ShowCommunicationError(const QString& problem);
    void ReportReplyOutcome(const QString& statusText, const QString& errorText);
    // The account page's text from the last "auth" (three dots first).
    void ShowAccountReport();
    // AccountReport := FormatMessage(text), escapes expanded.
    void SetAccountReport(const QString& text);
    // True when acceptable; otherwise the correction message (64).
    bool CheckAddressSyntax(const QString& address);

    // --- Commands -----------------------------------------------------------------
    void RequestAuth();
    void RequestNewPassword();
    void RequestAdd();
    void RequestChangeList();
    void RequestDeleteList();
    void RequestMenuList();
    void RequestDateChange(bool set);
    void RequestDelete(const QString& address);
    void DeleteMarkedAddresses();
    void AskNewMainAddress();
    void RequestRename();
    void OpenUpgradePage();
    // The user stops waiting for the running request (see
    // RequestTransfer::CancelWaiting); a cancelled "add" is looked up with a
    // "list". False when no request was waiting.
    bool CancelWaitingRequest();

    // --- State --------------------------------------------------------------------
    [[nodiscard]] qint32 CurrentRequestKind() const { return requestKind_; }
    [[nodiscard]] const QString& NewAddress() const { return newAddress_; }
    [[nodiscard]] const QString& NewPurpose() const { return newPurpose_; }
    [[nodiscard]] const QString& NewMainAddress() const { return newMainAddress_; }
    [[nodiscard]] const QString& DeletingAddress() const { return deletingAddress_; }
    [[nodiscard]] const QString& NotDeletedAddresses() const { return notDeletedAddresses_; }
    [[nodiscard]] const QString& AccountLevel() const { return accountLevel_; }
    [[nodiscard]] bool ReportValid() const { return reportValid_; }
    [[nodiscard]] qint32 LastAuthCode() const { return lastAuthCode_; }
    [[nodiscard]] const QString& AccountReportText() const { return accountReportText_; }
    [[nodiscard]] const ServiceSettings& Settings() const { return settings_; }

    // The version the "auth" reply's version line is compared with.
    void SetOwnVersion(int major, int minor);

private:
    // A reply handling fills these; false from a handling means a field it
    // reads is missing (incomplete data).
    struct Outcome {
        QString statusText;
        QString errorText;
    };
    bool DispatchReply(const FramedReply& reply, Outcome& outcome);
    bool HandleAuthReply(const FramedReply& reply, Outcome& outcome);
    void HandleNewPasswordReply(const FramedReply& reply, Outcome& outcome);
    void HandleAddReply(const FramedReply& reply, Outcome& outcome);
    void AddressCreated(Outcome& outcome);
    void ResolveLostAdd(const QString& problem, bool cancelled);
    void HandleAddCheckList(const FramedReply& reply, Outcome& outcome);
    void LostAddUnresolved();
    bool HandleListReply(const FramedReply& reply, Outcome& outcome);
    void HandleDateReply(const FramedReply& reply, Outcome& outcome);
    void HandleDeleteReply(const FramedReply& reply, Outcome& outcome);
    void HandleRenameReply(const FramedReply& reply, Outcome& outcome);

    void Send(qint32 kind, const QString& command, const QStringList& values);
    // Local part and domain of an existing address; nothing (after the
    // communication error) when it has no "@".
    std::optional<std::pair<QString, QString>> SplitExistingAddress(const QString& address);

    ProtocolHost& host_;
    RequestTransfer& transfer_;
    ServiceSettings settings_;
    qint32 ownVersion_ = 0;

    qint32 requestKind_ = RequestKind::kNone;
    QString newAddress_;
    QString newPurpose_;
    QString lostAddProblem_; // why the pending "add" lost its reply
    bool lostAddCancelled_ = false;
    QString newMainAddress_;
    QString deletingAddress_;
    QString notDeletedAddresses_;
    QString accountLevel_;
    bool reportValid_ = false;
    qint32 lastAuthCode_ = 0;
    QString accountReportText_;
};

} // namespace tarnpost
