// The engine's watch over the connection itself: the socket's own close and
// failure events, and the guards that keep a preview or a deletion run from
// sending into a connection that is gone or still busy with a reply.
#include "MessageList.h"
#include "Pop3Engine.h"
#include "marelkon/Dialogs.h"
#include "marelkon/TextConstants.h"

namespace kontoblick {

using marelkon::kCRLF;
using marelkon::MessageStyle::kCritical;
using marelkon::MessageStyle::kInformation;

namespace {

// Turns a socket failure into the German reason shown to the user. Tls puts the socket's detail in
// parentheses inside its own sentence. Network breaks out of the switch and, like any value the
// switch does not list, ends in the generic "Netzwerkfehler (detail)".
QString FailureReason(SocketFailure failure, const QString& detail) {
    switch (failure) {
    case SocketFailure::Refused:
        return QStringLiteral("Der Server nimmt auf diesem Port keine Verbindung an.");
    case SocketFailure::HostNotFound:
        return QStringLiteral("Der Server-Name ist nicht bekannt.");
    case SocketFailure::Tls:
        return QStringLiteral("Die Verschlüsselung ließ sich nicht aushandeln (") + detail +
               QStringLiteral(").");
    case SocketFailure::Network:
        break;
    }
    return QStringLiteral("Netzwerkfehler (") + detail + u')';
}

} // namespace

// Guard to call before sending. It passes only while the socket is open and no close or failure
// has set connectionLost_. Otherwise the UI is left with only log-on enabled and deletion
// disabled, a critical box explains why, and the caller gets false and must send nothing.
bool Pop3Engine::EnsureConnection() {
    if (socket_.IsOpen() && !connectionLost_) {
        return true;
    }
    // Message numbers are valid only within the session that read them, so
    // nothing is sent until the user has logged on anew.
    host_.SetLogOnEnabled(true);
    host_.SetDeleteEnabled(false);
    ShowStatus(QStringLiteral("Keine Verbindung - bitte neu anmelden"));
    marelkon::MessageBox(
        QStringLiteral("Die Verbindung zum POP3-Server besteht nicht mehr.") + kCRLF + kCRLF +
            QStringLiteral("Bitte melden Sie sich über „Bei POP3-Server anmelden“ neu an; "
                           "danach wird das Postfach neu eingelesen."),
        kCritical);
    return false;
}

// Second guard before sending. It passes only when no reply is outstanding and dropping_ is empty.
// Otherwise it only informs the user and returns false; the request is not kept for later.
bool Pop3Engine::EnsureIdle() {
    if (!awaitingReply_ && dropping_.empty()) {
        return true;
    }
    marelkon::MessageBox(
        QStringLiteral("Bitte warten Sie, bis der Server die laufende Anfrage beantwortet hat ..."),
        kInformation);
    return false;
}

void Pop3Engine::HandleConnectionClosed() {
    // Set first so that EnsureConnection refuses every later send, whichever path follows.
    connectionLost_ = true;
    // With a reply outstanding the session is aborted. When idle, the text quotes the last
    // unsolicited server line that TakeNotice kept, if there is one, e.g. "Der Server hat die
    // Verbindung beendet: „-ERR Disconnected for inactivity.“".
    if (awaitingReply_) {
        AbortSession(QStringLiteral("Der POP3-Server hat die Verbindung beendet, bevor seine "
                                    "Antwort vollständig war."));
        return;
    }
    ConnectionGoneWhileIdle(
        QStringLiteral("Der Server hat die Verbindung beendet") +
        (lastNotice_.isEmpty() ? QString() : QStringLiteral(": „") + lastNotice_ + u'“'));
}

// Like HandleConnectionClosed, the idle case only logs the reason. With a reply outstanding, the
// abort text depends on the step: during the STLS handshake it says the password was not sent, at
// the greeting it names server and port (e.g. "Keine Verbindung zu host, Port 995: …"), and
// otherwise it is generic.
void Pop3Engine::HandleConnectionFailure(SocketFailure failure, const QString& detail) {
    connectionLost_ = true;
    const QString reason = FailureReason(failure, detail);
    if (!awaitingReply_) {
        ConnectionGoneWhileIdle(reason);
        return;
    }
    if (step_ == Step::kTlsHandshake) {
        AbortSession(QStringLiteral("Der Server bietet STLS an, die Verschlüsselung ist aber "
                                    "gescheitert: ") +
                     reason + QStringLiteral(" Ihr Passwort wurde nicht gesendet."));
    } else if (step_ == Step::kGreeting) {
        AbortSession(QStringLiteral("Keine Verbindung zu ") + server_ + QStringLiteral(", Port ") +
                     QString::number(port_) + QStringLiteral(": ") + reason);
    } else {
        AbortSession(QStringLiteral("Die Verbindung zum POP3-Server ist gestört: ") + reason);
    }
}

// Shared ending when the connection drops between requests. It stops the timeout, closes the
// socket, forgets the pipeline, resets the UI to log-on only with unknown security, and leaves the
// list as it is. If rows are marked by uid, the log promises them back, which CarryMarks and
// RestoreMarks make good at the next log-on.
void Pop3Engine::ConnectionGoneWhileIdle(const QString& logText) {
    StopTimeout();
    socket_.Close();
    ForgetPipeline();
    LogStatus(logText);
    host_.SetLogOnEnabled(true);
    host_.SetDeleteEnabled(false);
    host_.ShowSecurity(ConnectionSecurity::Unknown, {}, {});
    if (!list_.MarkedUids().isEmpty()) {
        LogStatus(QStringLiteral("Die Markierungen kommen bei der nächsten Anmeldung wieder"));
    }
    ShowStatus(QStringLiteral("Verbindung getrennt - bitte neu anmelden"));
}

} // namespace kontoblick
