// Composing requests, routing replies and the messages that end an exchange.
#include "tarnpost/protocol/ServiceCommands.h"

#include "ProgramVersion.h"
#include "marelkon/BlankTrim.h"
#include "marelkon/Dialogs.h"
#include "marelkon/EmailSyntax.h"
#include "marelkon/MessageTemplates.h"
#include "tarnpost/protocol/AccountStatus.h"
#include "tarnpost/protocol/ReplyTexts.h"
#include "tarnpost/protocol/RequestUrl.h"

using marelkon::MessageAnswer::kCancel;
namespace Style = marelkon::MessageStyle;

namespace tarnpost {

ServiceCommands::ServiceCommands(ProtocolHost& host, RequestTransfer& transfer,
                                 ServiceSettings settings)
    : host_(host)
    , transfer_(transfer)
    , settings_(std::move(settings))
    , ownVersion_(VersionNumber(kVersionMajor, kVersionMinor)) {
    // Every reply of the transfer, successful or failed, arrives at HandleServiceReply from here
    // on.
    transfer_.SetReplyHandler(
        [this](const QString& text, bool ok) { HandleServiceReply(text, ok); });
}

ServiceCommands::~ServiceCommands() {
    // Unhooked so that a reply after destruction cannot call into this object.
    transfer_.SetReplyHandler(nullptr);
}

void ServiceCommands::SetOwnVersion(int major, int minor) {
    ownVersion_ = VersionNumber(major, minor);
}

QString ServiceCommands::GetMainAddress() {
    // Surrounding blanks of the field are removed before use.
    return marelkon::TrimBlanks(host_.MainAddressText());
}

QString ServiceCommands::GetPassword() {
    return marelkon::TrimBlanks(host_.PasswordText());
}

void ServiceCommands::BuildRequest(const QString& command, const QStringList& values) {
    transfer_.StartRequest(
        ComposeRequestUrl(settings_.serviceUrl, settings_.querySignature, command, values));
}

void ServiceCommands::Send(qint32 kind, const QString& command, const QStringList& values) {
    // An unknown password is never sent as an empty one: the service would
    // count a failed log-on.
    if (kind != RequestKind::kNewPassword && !host_.PasswordReady()) {
        // The request is dropped silently, and requestKind_ keeps the kind of the previous
        // request.
        return;
    }
    // Set before the request starts because HandleServiceReply routes the reply by this kind.
    requestKind_ = kind;
    BuildRequest(command, values);
}

void ServiceCommands::HandleServiceReply(const QString& text, bool ok) {
    // For a failed transfer, text is the failure description rather than a reply, so no framing is
    // tried.
    const FramedReply reply = ok ? FrameReply(text, settings_.responseSignature) : FramedReply{};
    if (!ok || !reply.IsValid()) {
        // The reason shown is the framing problem for a bad reply, or the transfer's own text when
        // it failed.
        const QString problem = ok ? reply.problem : text;
        if (requestKind_ == RequestKind::kAdd) {
            ResolveLostAdd(problem, false); // the service may have created it
        } else if (requestKind_ == RequestKind::kAddCheckList) {
            LostAddUnresolved();
        } else {
            ShowCommunicationError(problem);
        }
        return;
    }
    Outcome outcome;
    // Only the log-on and list handlers can report false, meaning the reply lacked data they need.
    if (!DispatchReply(reply, outcome)) {
        ShowCommunicationError(kIncompleteDataProblem);
        return;
    }
    // Reached only for a framed, dispatched reply; an error text takes precedence over the status
    // text.
    ReportReplyOutcome(outcome.statusText, outcome.errorText);
}

bool ServiceCommands::DispatchReply(const FramedReply& reply, Outcome& outcome) {
    switch (requestKind_) {
    case RequestKind::kAuth:
        return HandleAuthReply(reply, outcome);
    case RequestKind::kNewPassword:
        HandleNewPasswordReply(reply, outcome);
        return true;
    case RequestKind::kAdd:
        HandleAddReply(reply, outcome);
        return true;
    case RequestKind::kAddCheckList:
        HandleAddCheckList(reply, outcome);
        return true;
    case RequestKind::kChangeList:
    case RequestKind::kDeleteList:
    case RequestKind::kMenuList:
        return HandleListReply(reply, outcome);
    case RequestKind::kDateChange:
        HandleDateReply(reply, outcome);
        return true;
    case RequestKind::kDelete:
        HandleDeleteReply(reply, outcome);
        return true;
    case RequestKind::kRename:
        HandleRenameReply(reply, outcome);
        return true;
    default:
        // Any other kind counts as handled without a handler touching the outcome.
        return true;
    }
}

void ServiceCommands::ShowCommunicationError(const QString& problem) {
    host_.SetStatusText(StatusText::kCommunicationError);
    if (host_.MessageBox(CommunicationErrorText(problem), Style::kCritical | Style::kOkCancel) ==
        kCancel) {
        host_.CloseDown();
        host_.EndProgram();
        return;
    }
    host_.ShowPage(6);
}

void ServiceCommands::ReportReplyOutcome(const QString& statusText, const QString& errorText) {
    // When both texts are empty, the status line keeps its current text.
    if (!errorText.isEmpty()) {
        host_.SetStatusText(StatusText::kApplicationError);
        host_.MessageBox(ApplicationErrorText(errorText), Style::kCritical);
    } else if (!statusText.isEmpty()) {
        host_.SetStatusText(statusText);
    }
}

void ServiceCommands::SetAccountReport(const QString& text) {
    host_.SetAccountReportText(marelkon::FormatMessage(text));
}

void ServiceCommands::ShowAccountReport() {
    SetAccountReport(QStringLiteral("..."));
    // The stored report is shown when it is valid; otherwise a nonzero last log-on code yields a
    // log-on problem text naming the support address.
    if (reportValid_) {
        SetAccountReport(accountReportText_);
    } else if (lastAuthCode_ != 0) {
        // (Before any answer, as with a locked keyring, "..." stays.)
        SetAccountReport(LogOnProblemTemplate(lastAuthCode_, settings_.supportAddress));
    }
}

bool ServiceCommands::CheckAddressSyntax(const QString& address) {
    if (marelkon::IsValidEmailSyntax(address)) {
        return true;
    }
    // An invalid address gets an information box, and the caller sees false.
    host_.MessageBox(AddressSyntaxMessage(), Style::kInformation);
    return false;
}

std::optional<std::pair<QString, QString>>
ServiceCommands::SplitExistingAddress(const QString& address) {
    // Splits at every '@': "a@b@c" gives "a" and "b", and the third piece is dropped. Without any
    // '@' there is a single piece, which counts as incomplete data.
    const QStringList pieces = address.split(u'@');
    if (pieces.size() < 2) {
        ShowCommunicationError(kIncompleteDataProblem);
        return std::nullopt;
    }
    return std::pair{pieces[0], pieces[1]};
}

} // namespace tarnpost
