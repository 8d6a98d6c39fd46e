// The account's commands: log-on with status report ("auth"), new password
// ("reqpw"), move to a new main address ("hearen") and the top-up page.
#include "marelkon/Dialogs.h"
#include "marelkon/MessageTemplates.h"
#include "marelkon/Shell.h"
#include "tarnpost/protocol/AccountStatus.h"
#include "tarnpost/protocol/ReplyTexts.h"
#include "tarnpost/protocol/RequestUrl.h"
#include "tarnpost/protocol/ServiceCommands.h"

namespace Style = marelkon::MessageStyle;

namespace tarnpost {

namespace {

// The account page's index, as RequestedTab reports it and ShowPage takes it.
constexpr int kAccountTab = 5;
// The reply code that HandleRenameReply answers with the top-up offer instead of an error box.
constexpr qint32 kTrialAccountCode = 700;

// The doubled backslashes keep "\n" as a literal escape in the text, which marelkon::FormatMessage
// expands when the prompt is shown.
const QString kRenamePrompt = QStringLiteral(
    "Ihre Haupt-Email-Adresse hat sich geändert?\\n\\nÜber diesen Dialog können Sie einen "
    "bestehenden Tarnpost-Account (der Mails auf Ihre alte Haupt-Email-Adresse leitet) auf eine "
    "neue Adresse übertragen. Alle bestehenden Überleitungen bleiben dabei erhalten und "
    "natürlich auch Ihr aktueller Kontostand.\\n\\nBitte beachten Sie, dass diese Funktion "
    "Anwendern mit Probe-Account nicht zur Verfügung steht.\\n\\nBitte geben Sie hier Ihre neue "
    "Haupt-Email-Adresse an und drücken Sie 'OK' oder klicken Sie 'Abbrechen', um diese "
    "Aktion sofort abzubrechen.");

} // namespace

// No syntax check here; Send stores kAuth before composing, so the reply reaches HandleAuthReply.
void ServiceCommands::RequestAuth() {
    Send(RequestKind::kAuth, QStringLiteral("auth"), {GetMainAddress(), GetPassword()});
}

// A code other than 0 is a refusal and needs no further fields, so it returns true; with code 0,
// false means the status fields were missing and the caller reports incomplete data.
bool ServiceCommands::HandleAuthReply(const FramedReply& reply, Outcome& outcome) {
    if (reply.code != 0) {
        lastAuthCode_ = reply.code;
        reportValid_ = false;
        // When the user asked for the account page itself, the refusal shows there with status
        // "OK"; from any other page it becomes the error box.
        if (host_.RequestedTab() == kAccountTab) {
            outcome.statusText = StatusText::kOk;
        } else {
            outcome.errorText = QStringLiteral("Sie konnten nicht angemeldet werden.");
        }
        host_.ShowPage(kAccountTab);
        return true;
    }
    const std::optional<AccountStatus> status = ReadAccountStatus(reply);
    if (!status) {
        return false;
    }
    // Set only after the status was read, so an incomplete reply leaves the previous code, level
    // and report untouched.
    lastAuthCode_ = reply.code;
    accountLevel_ = status->levelName;
    accountReportText_ = ComposeAccountReport(*status, ownVersion_, settings_.website);
    reportValid_ = true;
    outcome.statusText = StatusText::kOk;
    host_.ShowPage(host_.RequestedTab());
    return true;
}

// A rejected address shows the correction message inside CheckAddressSyntax, and nothing is sent.
void ServiceCommands::RequestNewPassword() {
    const QString mainAddress = GetMainAddress();
    if (!CheckAddressSyntax(mainAddress)) {
        return;
    }
    host_.ClearPasswordText();
    Send(RequestKind::kNewPassword, QStringLiteral("reqpw"), {mainAddress});
}

void ServiceCommands::HandleNewPasswordReply(const FramedReply& reply, Outcome& outcome) {
    if (reply.code == 0) {
        SetAccountReport(QStringLiteral(
            "Das neue Passwort wurde angefordert: Bitte prüfen Sie Ihren Posteingang und tragen "
            "Sie das Passwort an der betreffenden Stelle auf dieser Seite ein."));
        outcome.statusText = QStringLiteral("Passwort wurde angefordert.");
        return;
    }
    // Kind 950 words the text with CR LF line ends; the same text also goes to the account page.
    outcome.errorText =
        CommandErrorText(RequestKind::kNewPassword, reply.code, settings_.supportAddress);
    SetAccountReport(outcome.errorText);
}

void ServiceCommands::AskNewMainAddress() {
    // Repeats until the input is empty or passes the syntax check; the last entry is offered
    // again, so a rejected address can be corrected in place.
    for (;;) {
        newMainAddress_ = host_
                              .InputBox(marelkon::FormatMessage(kRenamePrompt),
                                        QStringLiteral("TarnP@st"), newMainAddress_)
                              .value_or(QString());
        if (newMainAddress_.isEmpty()) {
            return;
        }
        if (CheckAddressSyntax(newMainAddress_)) {
            break;
        }
    }
    RequestRename();
}

void ServiceCommands::RequestRename() {
    const QString mainAddress = GetMainAddress();
    // The main address goes in as both the first and the third value, since the service reads
    // values by position.
    Send(RequestKind::kRename, QStringLiteral("hearen"),
         {mainAddress, GetPassword(), mainAddress, newMainAddress_});
}

void ServiceCommands::HandleRenameReply(const FramedReply& reply, Outcome& outcome) {
    if (reply.code == 0) {
        outcome.statusText = QStringLiteral("Ihre neue Haupt-Email-Adresse ") + newMainAddress_ +
                             QStringLiteral(" wurde übernommen.");
        // The field changes before RequestAuth, so the chained log-on already uses the new
        // address.
        host_.SetMainAddressText(newMainAddress_);
        host_.MessageBox(outcome.statusText, Style::kInformation);
        RequestAuth();
    } else if (reply.code == kTrialAccountCode) {
        // A trial account cannot move; offer the top-up page.
        const int answer = host_.MessageBox(ReplyCodeText(reply.code, 0, settings_.supportAddress),
                                            Style::kQuestion | Style::kYesNo);
        if (answer == marelkon::MessageAnswer::kYes) {
            OpenUpgradePage();
        }
    } else {
        outcome.errorText =
            CommandErrorText(RequestKind::kRename, reply.code, settings_.supportAddress);
    }
}

void ServiceCommands::OpenUpgradePage() {
    QString website = settings_.website;
    while (website.endsWith(u'/')) {
        website.chop(1);
    }
    host_.OpenInBrowser(website + QStringLiteral("/?upgrade=") +
                            PercentEncodeValue(GetMainAddress()),
                        marelkon::ShowCommand::kMaximized);
}

} // namespace tarnpost
