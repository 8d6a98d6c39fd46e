// The engine's log-on once the connection is as secure as it gets: the
// choice of the mechanism, USER/PASS, APOP, and the SASL exchanges of AUTH
// (RFC 5034) with a password or an OAuth2 access token.
#include "LogOnChoice.h"
#include "OAuthSasl.h"
#include "Pop3Engine.h"
#include "ResponseCodes.h"
#include "SaslClient.h"
#include "marelkon/BlankTrim.h"
#include "marelkon/TextConstants.h"
#include "marelkon/Windows1252.h"

#include <QCryptographicHash>

namespace kontoblick {

using marelkon::kCRLF;

namespace {

// Text written to the log in place of secrets: the APOP digest and the SASL responses that carry a
// password, a proof of it or a token.
const QString kHidden = QStringLiteral("<hidden>");

// Fallback text handed to LogOnRefusalText when APOP or AUTH is refused.
QString WrongPasswordText() {
    return QStringLiteral("Postfach und/oder Passwort nicht korrekt - oder Mailbox wird "
                          "gerade von einem anderen Client benutzt.");
}

// The two token mechanisms skip SaslClient; their continuations go to AnswerOAuthChallenge instead
// of AnswerChallenge.
bool IsOAuth(LogOnMechanism mechanism) {
    return mechanism == LogOnMechanism::OAuthBearer || mechanism == LogOnMechanism::XOAuth2;
}

// Only OAuthBearer maps to OAuthBearer; every other value becomes XOAuth2, so this is meant to be
// called only where IsOAuth holds.
OAuthMechanism OAuthKind(LogOnMechanism mechanism) {
    return mechanism == LogOnMechanism::OAuthBearer ? OAuthMechanism::OAuthBearer
                                                    : OAuthMechanism::XOAuth2;
}

} // namespace

void Pop3Engine::LogOn() {
    // The choice weighs the account's options, the SASL mechanisms from CAPA, and whether the
    // greeting carried an APOP timestamp.
    mechanism_ =
        ChooseLogOnMechanism(logOnOptions_, serverMechanisms_, !greetingTimestamp_.isEmpty());
    // An empty choice is reported only as a missing OAuth2 offer, both in the log and in the abort
    // text.
    if (!mechanism_) {
        LogStatus(QStringLiteral("Der Server bietet keine Anmeldung mit OAuth2 an"));
        AbortSession(QStringLiteral("Der Server bietet keine Anmeldung mit OAuth2 an (SASL "
                                    "OAUTHBEARER oder XOAUTH2).") +
                     kCRLF + kCRLF +
                     QStringLiteral("Bitte prüfen Sie den Server und die Anmeldeart dieses "
                                    "Kontos; manche Anbieter erlauben POP3 stattdessen mit "
                                    "einem App-Passwort."));
        return;
    }
    // USER/PASS and APOP have their own first command; all four SASL mechanisms share StartAuth
    // and AuthReply.
    switch (*mechanism_) {
    case LogOnMechanism::UserPass:
        SendUser();
        return;
    case LogOnMechanism::Apop:
        SendApop();
        return;
    case LogOnMechanism::Plain:
    case LogOnMechanism::ScramSha256:
    case LogOnMechanism::OAuthBearer:
    case LogOnMechanism::XOAuth2:
        StartAuth();
        return;
    }
}

void Pop3Engine::SendUser() {
    // The step is set before the command goes out, as everywhere in this file, so the reply is
    // read as the answer to USER.
    step_ = Step::kUser;
    SendCommand(QStringLiteral("USER ") + mailbox_ + kCRLF);
}

void Pop3Engine::SendApop() {
    // The digest is taken over the password's bytes as PASS would send them.
    const std::optional<QByteArray> password = marelkon::ToWindows1252(password_);
    if (!password) {
        AbortSession(QStringLiteral("Das Passwort enthält Zeichen, die sich nicht an den "
                                    "POP3-Server übertragen lassen."));
        return;
    }
    // Hex MD5 of the greeting timestamp (as Latin-1) followed by the password bytes: always 32 hex
    // characters.
    const QByteArray digest =
        QCryptographicHash::hash(greetingTimestamp_.toLatin1() + *password, QCryptographicHash::Md5)
            .toHex();
    step_ = Step::kApop;
    const QString command = QStringLiteral("APOP ") + mailbox_ + u' ';
    // The log line is written here with kHidden, and the command goes out through Send directly,
    // so the digest never appears in the log.
    AppendLog(QStringLiteral("--> SEND(") + QString::number(step_) + QStringLiteral("): ") +
                  command + kHidden + kCRLF,
              LogColour::Red);
    StartTimeout();
    Send(command + QString::fromLatin1(digest) + kCRLF);
}

Pop3Engine::Outcome Pop3Engine::ApopReply(const QString& reply) {
    // Any reply that does not start with +OK after trimming blanks aborts. On +OK the session
    // moves on through LoggedOn to STAT. Both paths return Done.
    if (!marelkon::TrimBlanks(reply).startsWith(u"+OK")) {
        AbortSession(LogOnRefusalText(reply, true, WrongPasswordText()));
        return Outcome::Done;
    }
    LoggedOn(QStringLiteral("Angemeldet mit APOP"));
    return Outcome::Done;
}

// Each attempt resets the response count and the token flag that AuthReply and the challenge
// handlers rely on. SaslClient is created once and reused across attempts. If it cannot start, the
// session aborts before AUTH is sent.
void Pop3Engine::StartAuth() {
    saslResponses_ = 0;
    tokenRefused_ = false;
    if (!IsOAuth(*mechanism_)) {
        if (!sasl_) {
            sasl_ = std::make_unique<SaslClient>();
        }
        if (!sasl_->Start(MechanismName(*mechanism_), mailbox_, password_)) {
            AbortSession(QStringLiteral("Die Anmeldung mit ") + MechanismName(*mechanism_) +
                         QStringLiteral(" lässt sich nicht beginnen (GNU SASL)."));
            return;
        }
    }
    LogStatus(QStringLiteral("Anmeldung mit ") + MechanismName(*mechanism_));
    step_ = Step::kAuth;
    // Always without an initial response: the credentials follow the
    // server's "+" (the one form every server takes, Microsoft 365 included).
    SendCommand(QStringLiteral("AUTH ") + MechanismName(*mechanism_) + kCRLF);
}

Pop3Engine::Outcome Pop3Engine::AuthReply(const QString& reply) {
    // Trailing CR and LF are stripped so that a bare "+" continuation compares equal.
    QString line = reply;
    while (line.endsWith(u'\n') || line.endsWith(u'\r')) {
        line.chop(1);
    }
    const LogOnMechanism mechanism = *mechanism_;
    if (line.startsWith(u"+OK")) {
        // Only for password mechanisms: +OK while SaslClient says the exchange is incomplete ends
        // the session instead of logging on.
        if (sasl_ && !IsOAuth(mechanism) && !sasl_->Complete()) {
            sasl_->Reset();
            // With SCRAM the server proves in its last message that it knows
            // the password; a server that skips it may be an impostor.
            AbortSession(QStringLiteral("Der Server hat die Anmeldung mit ") +
                         MechanismName(mechanism) +
                         QStringLiteral(" angenommen, ohne sich vollständig auszuweisen. Die "
                                        "Verbindung wird aus Sicherheitsgründen abgebrochen."));
            return Outcome::Done;
        }
        // sasl_ may still exist from an earlier password attempt even when this one used OAuth, so
        // it is reset in either case.
        if (sasl_) {
            sasl_->Reset();
        }
        LoggedOn(QStringLiteral("Angemeldet mit ") + MechanismName(mechanism));
        return Outcome::Done;
    }
    // A continuation is "+" alone or "+ " with data. The rest, trimmed, stays base64 as Latin-1
    // bytes: "+ abc=" gives "abc=", and a bare "+" gives an empty challenge.
    if (line == u"+" || line.startsWith(u"+ ")) {
        const QByteArray challenge = line.mid(1).trimmed().toLatin1();
        if (IsOAuth(mechanism)) {
            AnswerOAuthChallenge(OAuthKind(mechanism), challenge);
        } else {
            AnswerChallenge(challenge);
        }
        return Outcome::Done;
    }
    // From here on the reply is a refusal, so the SASL state is dropped before deciding how to
    // report it.
    if (sasl_) {
        sasl_->Reset();
    }
    // For OAuth, a refusal after at least one response is read as a rejected token, which leads to
    // AccessTokenRefused and a fresh sign-in instead of the wrong-password text.
    if (IsOAuth(mechanism) && saslResponses_ > 0 && (tokenRefused_ || RefusesCredentials(reply))) {
        AccessTokenRefused();
        return Outcome::Done;
    }
    // A refusal before any response means the AUTH command itself was turned down, and the log
    // names the mechanism.
    if (saslResponses_ == 0) {
        LogStatus(QStringLiteral("Der Server lehnt die Anmeldung mit ") + MechanismName(mechanism) +
                  QStringLiteral(" ab"));
    }
    AbortSession(LogOnRefusalText(reply, true, WrongPasswordText()));
    return Outcome::Done;
}

void Pop3Engine::AnswerChallenge(const QByteArray& challenge) {
    // An empty optional means SaslClient rejected the server's challenge; the session ends without
    // an answer.
    const std::optional<QByteArray> response = sasl_->Step(challenge);
    if (!response) {
        sasl_->Reset();
        if (*mechanism_ == LogOnMechanism::ScramSha256) {
            AbortSession(QStringLiteral("Der Server hat sich bei der Anmeldung mit SCRAM-SHA-256 "
                                        "nicht korrekt ausgewiesen. Die Verbindung wird aus "
                                        "Sicherheitsgründen abgebrochen; Ihr Passwort wurde "
                                        "nicht übertragen."));
        } else {
            AbortSession(QStringLiteral("Der Server hat die Anmeldung mit ") +
                         MechanismName(*mechanism_) +
                         QStringLiteral(" nicht wie vorgesehen fortgesetzt. Die Verbindung wird "
                                        "daher abgebrochen."));
        }
        return;
    }
    // SCRAM's first message names the user and a random nonce; every later
    // one, and PLAIN's only one, carries the password or a proof of it.
    const bool open =
        response->isEmpty() || (*mechanism_ == LogOnMechanism::ScramSha256 && saslResponses_ == 0);
    // The response is already base64 and goes out unchanged. Only the log text switches between
    // the response itself and kHidden.
    SendSaslLine(*response, open ? QString::fromLatin1(*response) : kHidden);
}

// The first continuation gets the token response, base64-encoded and logged only as kHidden. The
// second is read as the server's error, and a third ends the attempt. saslResponses_ counts the
// responses sent, which is how these cases are told apart.
void Pop3Engine::AnswerOAuthChallenge(OAuthMechanism mechanism, const QByteArray& challenge) {
    if (saslResponses_ == 0) {
        const std::optional<QByteArray> response = OAuthResponse(mechanism, mailbox_, password_);
        if (!response) {
            AbortSession(QStringLiteral("Das Zugriffstoken enthält Zeichen, die in einem "
                                        "Zugriffstoken nicht vorkommen dürfen. Bitte melden Sie "
                                        "sich neu an."));
            return;
        }
        SendSaslLine(response->toBase64(), kHidden);
        return;
    }
    if (tokenRefused_) {
        // The error was answered; a server that keeps asking gets no more.
        AccessTokenRefused();
        return;
    }
    // A continuation after the token holds the server's error (RFC 7628
    // section 3.2.2); the exchange ends with a dummy response and "-ERR".
    tokenRefused_ = true;
    const QString status = OAuthErrorStatus(challenge);
    LogStatus(QStringLiteral("Der Server lehnt das Zugriffstoken ab") +
              (status.isEmpty() ? QString() : QStringLiteral(" (Status ") + status + u')'));
    // An empty shown text makes SendSaslLine log the acknowledgement itself, since it holds no
    // secret.
    SendSaslLine(FailureAcknowledgement(mechanism), {});
}

// The empty abort text leaves the explanation to the log line and the status text set here.
void Pop3Engine::AccessTokenRefused() {
    LogStatus(QStringLiteral("Das Zugriffstoken wurde nicht angenommen; eine neue Anmeldung "
                             "beim Anbieter ist nötig"));
    AbortSession(QString());
    ShowStatus(QStringLiteral("Zugriffstoken abgelehnt"));
    // Last: the host may log on again at once.
    host_.AccessTokenRefused();
}

// Each response is counted before it is sent; StartAuth resets this counter, and the handlers use
// it to tell the first response from later ones. With an empty shown text the base64 itself is
// logged. The send is bounded by kMaxSaslLineLength.
void Pop3Engine::SendSaslLine(const QByteArray& base64, const QString& shown) {
    ++saslResponses_;
    AppendLog(QStringLiteral("--> SEND(") + QString::number(step_) + QStringLiteral("): ") +
                  (shown.isEmpty() ? QString::fromLatin1(base64) : shown) + kCRLF,
              LogColour::Red);
    StartTimeout();
    Send(QString::fromLatin1(base64) + kCRLF, kMaxSaslLineLength);
}

// Common end of every successful log-on, whether by APOP or AUTH: the mailbox is read next,
// starting with STAT.
void Pop3Engine::LoggedOn(const QString& status) {
    LogStatus(status);
    step_ = Step::kStat;
    SendCommand(QStringLiteral("STAT") + kCRLF);
}

} // namespace kontoblick
