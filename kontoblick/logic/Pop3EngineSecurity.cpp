// The engine's way to an encrypted log-on: the capabilities (CAPA), the
// upgrade with STLS, the end of the TLS handshake, a certificate that failed
// the check, and the question before a log-on without encryption.
#include "Pop3Engine.h"
#include "SecurityTexts.h"
#include "ServerTrust.h"
#include "marelkon/BlankTrim.h"
#include "marelkon/Dialogs.h"
#include "marelkon/TextConstants.h"

namespace kontoblick {

using marelkon::kCRLF;

namespace {

// Yes/No question whose default is the second button, used before a log-on without encryption and
// before accepting a certificate.
constexpr int kQuestionNoByDefault = marelkon::MessageStyle::kQuestion |
                                     marelkon::MessageStyle::kYesNo |
                                     marelkon::MessageStyle::kDefaultButton2;

// A capability is the first word of a line of the CAPA reply, in any case.
bool ListsCapability(const QString& reply, QStringView capability) {
    // The first line (the +OK status) is skipped. A line without a space has indexOf -1, and
    // left(-1) gives the whole line, so "STLS" matches, and "SASL PLAIN" yields "SASL".
    const QList<QStringView> lines = QStringView(reply).split(kCRLF);
    return std::any_of(lines.begin() + 1, lines.end(), [capability](QStringView line) {
        return line.left(line.indexOf(u' ')).compare(capability, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// With implicit TLS the handshake comes before the greeting, so the greeting step counts as the
// handshake too.
bool Pop3Engine::InHandshake() const {
    return step_ == Step::kTlsHandshake || (step_ == Step::kGreeting && implicitTls_);
}

Pop3Engine::Outcome Pop3Engine::Capabilities(const QString& text) {
    // Replies may arrive in pieces and are collected in replyBuffer_ until complete.
    replyBuffer_ += text;
    if (TooLong(replyBuffer_.size())) {
        return Outcome::Done;
    }
    if (!replyBuffer_.contains(u'\n')) {
        return Outcome::Incomplete;
    }
    // "-ERR" is a single line: a server without CAPA offers no STLS either.
    const bool positive = marelkon::TrimBlanks(replyBuffer_).startsWith(u"+OK");
    // A positive reply is complete only at the terminating "." line.
    if (positive && !replyBuffer_.endsWith(QStringLiteral("\r\n.\r\n"))) {
        return Outcome::Incomplete;
    }
    const bool offersStls = positive && ListsCapability(replyBuffer_, u"STLS");
    serverPipelines_ = positive && ListsCapability(replyBuffer_, u"PIPELINING");
    serverNamesMessages_ = positive && ListsCapability(replyBuffer_, u"UIDL");
    serverMechanisms_ = positive ? SaslMechanisms(replyBuffer_.split(kCRLF).mid(1)) : QStringList();
    replyBuffer_.clear();
    // After STLS, or when the port was encrypted from the start, the capabilities are final and
    // log-on follows. Otherwise a missing STLS leads to the plain-text question.
    if (step_ == Step::kCapabilitiesAfterTls) {
        LogStatus(QStringLiteral("Fähigkeiten des Servers erneut abgefragt"));
        LogOn();
        return Outcome::Done;
    }
    if (encrypted_) {
        LogStatus(QStringLiteral("Fähigkeiten des Servers abgefragt"));
        LogOn();
        return Outcome::Done;
    }
    if (!offersStls) {
        return LogOnWithoutTls();
    }
    // What the server says before the upgrade no longer counts (RFC 2595).
    serverPipelines_ = false;
    serverNamesMessages_ = false;
    serverMechanisms_.clear();
    LogStatus(QStringLiteral("Der Server bietet STLS an"));
    step_ = Step::kStls;
    SendCommand(QStringLiteral("STLS") + kCRLF);
    return Outcome::Done;
}

Pop3Engine::Outcome Pop3Engine::StlsReply(const QString& reply) {
    // A refusal aborts; there is no fallback to plain text once STLS was offered.
    if (!marelkon::TrimBlanks(reply).startsWith(u"+OK")) {
        AbortSession(QStringLiteral("Der Server bietet STLS an, lehnt die Verschlüsselung aber ab. "
                                    "Ohne Verschlüsselung wird Ihr Passwort nicht gesendet."));
        return Outcome::Done;
    }
    // Whatever follows the "+OK" line came in plain text and would be taken
    // as if it had come encrypted.
    if (reply.indexOf(u'\n') + 1 != reply.size()) {
        AbortSession(QStringLiteral("Der Server hat nach seiner Zusage zu STLS weitere "
                                    "unverschlüsselte Daten geschickt. Die Verbindung wird aus "
                                    "Sicherheitsgründen abgebrochen."));
        return Outcome::Done;
    }
    LogStatus(QStringLiteral("Die Verschlüsselung wird ausgehandelt"));
    step_ = Step::kTlsHandshake;
    StartTimeout();
    socket_.StartTls();
    // The handshake counts as an outstanding request, so EnsureIdle refuses sends, and a failure
    // now reaches the kTlsHandshake branch of HandleConnectionFailure.
    awaitingReply_ = true;
    ++requests_;
    return Outcome::Done;
}

Pop3Engine::Outcome Pop3Engine::LogOnWithoutTls() {
    LogStatus(QStringLiteral("Der Server bietet keine Verschlüsselung an"));
    // The question is asked only until a Yes is stored for this server and port. Any other answer
    // aborts with an empty text.
    if (!trust_.IsPlainTextAllowed(server_, port_)) {
        const int answer =
            marelkon::MessageBox(PlainTextQuestion(server_, port_), kQuestionNoByDefault);
        if (answer != marelkon::MessageAnswer::kYes) {
            LogStatus(QStringLiteral("Anmeldung ohne Verschlüsselung abgelehnt"));
            AbortSession(QString());
            return Outcome::Done;
        }
        trust_.AllowPlainText(server_, port_);
    }
    LogStatus(QStringLiteral("Anmeldung ohne Verschlüsselung, von Ihnen erlaubt"));
    host_.ShowSecurity(ConnectionSecurity::Unencrypted, PlainTextSummary(),
                       PlainTextDetails(port_));
    LogOn();
    return Outcome::Done;
}

void Pop3Engine::HandleEncrypted(const TlsDetails& details) {
    // TLS events outside the handshake are ignored.
    if (!InHandshake()) {
        return;
    }
    // encrypted_ makes Capabilities go straight to LogOn after an implicit-TLS greeting.
    encrypted_ = true;
    LogStatus(EncryptedLogStatus(details, server_, certificateAcceptedByUser_));
    host_.ShowSecurity(ConnectionSecurity::Encrypted,
                       SecuritySummary(details, certificateAcceptedByUser_),
                       SecurityDetails(details, implicitTls_ ? TlsMode::Implicit : TlsMode::Stls,
                                       port_, certificateAcceptedByUser_));
    if (step_ != Step::kTlsHandshake) {
        return; // implicit TLS: the greeting follows
    }
    // What the server said before the upgrade no longer counts (RFC 2595).
    replyBuffer_.clear();
    step_ = Step::kCapabilitiesAfterTls;
    SendCommand(QStringLiteral("CAPA") + kCRLF);
}

void Pop3Engine::HandleCertificateProblem(const ServerCertificate& certificate) {
    if (!InHandshake()) {
        return;
    }
    // The timeout is stopped while the user may be asked. ContinueHandshake starts it again.
    StopTimeout();
    const QString accepted = trust_.AcceptedFingerprint(server_, port_);
    // A stored fingerprint lets the handshake continue without asking. An empty fingerprint never
    // matches and is refused below without a question.
    if (!certificate.fingerprint.isEmpty() && certificate.fingerprint == accepted) {
        LogStatus(QStringLiteral("Zertifikat besteht die Prüfung nicht (") +
                  CertificateProblemsText(certificate, server_) +
                  QStringLiteral("), trägt aber den von Ihnen angenommenen Fingerabdruck"));
        ContinueHandshake();
        return;
    }
    LogStatus(QStringLiteral("Zertifikat nicht vertrauenswürdig: ") +
              CertificateProblemsText(certificate, server_));
    if (certificate.fingerprint.isEmpty()) {
        AbortSession(CertificateRefusedMessage(certificate, server_, port_));
        return;
    }
    const int answer = marelkon::MessageBox(
        CertificateQuestion(certificate, server_, port_, accepted), kQuestionNoByDefault);
    if (answer != marelkon::MessageAnswer::kYes) {
        LogStatus(QStringLiteral("Zertifikat abgelehnt"));
        AbortSession(QString());
        return;
    }
    trust_.AcceptFingerprint(server_, port_, certificate.fingerprint);
    // Saved() decides whether the log says the fingerprint was stored or accepted only for this
    // run.
    LogStatus(trust_.Saved()
                  ? QStringLiteral("Zertifikat von Ihnen angenommen, Fingerabdruck gespeichert")
                  : QStringLiteral("Zertifikat von Ihnen für diesen Programmlauf angenommen"));
    ContinueHandshake();
}

void Pop3Engine::ContinueHandshake() {
    // The flag is passed by HandleEncrypted into the log and security texts, so they can show that
    // the user accepted the certificate.
    certificateAcceptedByUser_ = true;
    StartTimeout();
    socket_.ContinueWithCertificate();
}

} // namespace kontoblick
