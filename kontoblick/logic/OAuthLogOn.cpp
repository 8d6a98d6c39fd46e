/*
 * Drives one account's OAuth log-on as a small state machine. phase_ says which I/O is running:
 * none, the loopback listener, or a token POST. source_ remembers where the current access token
 * came from, so that a server's refusal can be answered by the next step. Every I/O goes through
 * OAuthTransport, whose events come back through HandleRedirectRequest, HandleRedirectTimeout and
 * HandleTokenReply. Each ends in one of two ways: OAuthOutcome::AccessTokenReady, or Fail, which
 * shows an error box and calls OAuthEnded.
 */
#include "OAuthLogOn.h"

#include "marelkon/Dialogs.h"
#include "marelkon/TextConstants.h"

#include <QRandomGenerator>

namespace kontoblick {

namespace {

constexpr int kSecretBytes = 48;

// Heading and text are HTML-escaped, so a provider's error description shown in the page cannot
// add markup.
QByteArray Page(const QString& heading, const QString& text) {
    return (QStringLiteral("<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\">"
                           "<title>Kontoblick</title></head><body><h1>") +
            heading.toHtmlEscaped() + QStringLiteral("</h1><p>") + text.toHtmlEscaped() +
            QStringLiteral("</p></body></html>"))
        .toUtf8();
}

const QString kCloseWindow = QStringLiteral("Sie können dieses Fenster schließen.");

} // namespace

OAuthLogOn::OAuthLogOn(OAuthTransport& transport, OAuthOutcome& outcome, RandomBytes random)
    : transport_(transport)
    , outcome_(outcome)
    , random_(std::move(random)) {}

QByteArray OAuthLogOn::SystemRandomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

void OAuthLogOn::SetAccount(const QString& accountKey, const OAuthClient& client,
                            const QString& loginHint, const QString& refreshToken) {
    // Stops any listener or token request still running for the previous account. The cached
    // access token is kept only when the account key stays the same.
    Cancel();
    if (accountKey != accountKey_) {
        accessToken_.clear();
        accessExpires_ = 0;
    }
    accountKey_ = accountKey;
    client_ = client;
    loginHint_ = loginHint;
    refreshToken_ = refreshToken;
}

void OAuthLogOn::RequestAccessToken(qint64 now) {
    if (Busy()) {
        return;
    }
    if (const QString problem = OAuthClientProblem(client_); !problem.isEmpty()) {
        Fail(problem);
        return;
    }
    // An expiry of 0 means the provider gave none, and the token is reused until the server
    // refuses it. Example: expires_in 3600 at now 1000 gives 4600, reused while 4540 > now, so up
    // to now 4539.
    if (!accessToken_.isEmpty() &&
        (accessExpires_ == 0 || accessExpires_ - kExpiryMarginSeconds > now)) {
        source_ = Source::Memory;
        outcome_.AccessTokenReady(accessToken_);
        return;
    }
    // A token past its margin is dropped before renewing, so a later TokenRefused does not serve
    // it again.
    accessToken_.clear();
    if (!refreshToken_.isEmpty()) {
        StartRefresh();
    } else {
        StartBrowser();
    }
}

void OAuthLogOn::TokenRefused(qint64 now) {
    if (Busy()) {
        return;
    }
    accessToken_.clear();
    accessExpires_ = 0;
    // Each source steps to the next stronger one: memory to refresh or browser, refresh to
    // browser, and browser to an error. A second refusal therefore never loops back to the
    // browser.
    switch (source_) {
    case Source::None:
    case Source::Memory:
        // Revoked or expired early: the refresh token may still be good.
        RequestAccessToken(now);
        return;
    case Source::Refresh:
        marelkon::MessageBox(
            QStringLiteral("Der Mailserver hat auch den erneuerten Zugang von ") +
                client_.providerName +
                QStringLiteral(" nicht angenommen. Bitte melden Sie sich im Browser neu an."),
            marelkon::MessageStyle::kInformation);
        StartBrowser();
        return;
    case Source::Browser:
        source_ = Source::None;
        Fail(QStringLiteral("Der Mailserver hat den Zugang trotz Anmeldung im Browser nicht "
                            "angenommen. Prüfen Sie, ob der Abruf über POP3 für Ihr Postfach "
                            "freigeschaltet ist und ob Sie sich mit dem richtigen Konto "
                            "angemeldet haben."));
        return;
    }
}

// Clearing the secrets together with the phase means a late redirect finds no state to match and
// no verifier to use.
void OAuthLogOn::Cancel() {
    if (phase_ == Phase::Browser) {
        transport_.StopListening();
    } else if (phase_ == Phase::ExchangingCode || phase_ == Phase::Refreshing) {
        transport_.CancelTokenRequest();
    }
    phase_ = Phase::Idle;
    secrets_ = {};
}

void OAuthLogOn::StartRefresh() {
    phase_ = Phase::Refreshing;
    outcome_.ShowOAuthStatus(QStringLiteral("Der Zugang zum Postfach wird erneuert ..."));
    transport_.PostToken(QUrl(client_.endpoints.tokenUrl),
                         EncodeForm(RefreshForm(client_, refreshToken_)));
}

// Listening starts before the secrets are made, because the port is part of the redirect URI that
// the authorization address carries. On failure the phase stays Idle.
void OAuthLogOn::StartBrowser() {
    QString failure;
    const quint16 port = transport_.ListenForRedirect(&failure);
    if (port == 0) {
        Fail(QStringLiteral("Kontoblick kann die Antwort des Browsers nicht empfangen: ") +
             failure);
        return;
    }
    phase_ = Phase::Browser;
    secrets_ = MakeAuthorizationSecrets(random_(kSecretBytes));
    // Kept, because the code exchange must send exactly the same redirect URI.
    redirectUri_ = LoopbackRedirectUri(port);
    const QUrl url = AuthorizationUrl(client_, redirectUri_, secrets_, loginHint_);
    outcome_.ShowOAuthStatus(QStringLiteral("Bitte melden Sie sich im Browser bei ") +
                             client_.providerName + QStringLiteral(" an ..."));
    // When the browser cannot be opened, the phase stays Browser, so a redirect or the timeout
    // still ends this attempt.
    if (!transport_.OpenBrowser(url)) {
        // The listener keeps waiting: the user can open the address himself.
        marelkon::MessageBox(QStringLiteral("Der Browser ließ sich nicht öffnen. Bitte öffnen "
                                            "Sie diese Adresse selbst in Ihrem Browser:") +
                                 marelkon::kCRLF + marelkon::kCRLF +
                                 url.toString(QUrl::FullyEncoded),
                             marelkon::MessageStyle::kInformation);
    }
}

// Outside the browser phase, every request gets a 404 with done false, so a stray request cannot
// end anything.
RedirectPage OAuthLogOn::HandleRedirectRequest(const QString& target) {
    if (phase_ != Phase::Browser) {
        return {404, Page(QStringLiteral("Kontoblick"), kCloseWindow), false};
    }
    const RedirectResult result = ReadRedirect(target, secrets_.state);
    switch (result.kind) {
    case RedirectResult::Kind::NotRedirect:
        return {404, Page(QStringLiteral("Nicht gefunden"), kCloseWindow), false};
    case RedirectResult::Kind::WrongState:
        return {400,
                Page(QStringLiteral("Unbekannte Anmeldung"),
                     QStringLiteral("Diese Antwort gehört zu keiner Anmeldung, auf die "
                                    "Kontoblick wartet. ") +
                         kCloseWindow),
                false};
    // A refusal with the right state ends the wait at once, and the page repeats the reason shown
    // in the error box.
    case RedirectResult::Kind::Refused:
        transport_.StopListening();
        phase_ = Phase::Idle;
        Fail(result.value);
        return {
            200,
            Page(QStringLiteral("Anmeldung nicht gelungen"), result.value + u' ' + kCloseWindow),
            true};
    case RedirectResult::Kind::Code:
        break;
    }
    // The phase changes before PostToken, so HandleTokenReply, which always comes later, finds
    // ExchangingCode.
    transport_.StopListening();
    phase_ = Phase::ExchangingCode;
    outcome_.ShowOAuthStatus(QStringLiteral("Die Anmeldung wird abgeschlossen ..."));
    transport_.PostToken(
        QUrl(client_.endpoints.tokenUrl),
        EncodeForm(CodeExchangeForm(client_, result.value, redirectUri_, secrets_.verifier)));
    return {200,
            Page(QStringLiteral("Anmeldung abgeschlossen"),
                 QStringLiteral("Kontoblick hat Ihre Anmeldung bei ") + client_.providerName +
                     QStringLiteral(" erhalten. ") + kCloseWindow),
            true};
}

void OAuthLogOn::HandleRedirectTimeout() {
    if (phase_ != Phase::Browser) {
        return;
    }
    transport_.StopListening();
    phase_ = Phase::Idle;
    // With kBrowserWaitSeconds at 300 this says 5 minutes.
    Fail(QStringLiteral("Die Anmeldung im Browser wurde nicht innerhalb von %1 Minuten "
                        "abgeschlossen. Bitte versuchen Sie es noch einmal.")
             .arg(kBrowserWaitSeconds / 60));
}

void OAuthLogOn::HandleTokenReply(const TokenHttpReply& reply, qint64 now) {
    // A reply that arrives after Cancel or in the wrong phase is dropped.
    if (phase_ != Phase::ExchangingCode && phase_ != Phase::Refreshing) {
        return;
    }
    // Read before phase_ is reset, since the result decides between Refresh and Browser as the
    // source and what a refused grant means.
    const bool refreshing = phase_ == Phase::Refreshing;
    phase_ = Phase::Idle;
    const TokenResult result = ReadTokenReply(reply);
    switch (result.kind) {
    case TokenResult::Kind::Tokens:
        accessToken_ = result.accessToken;
        // A missing or non-positive expires_in is stored as 0, which means no expiry. Example:
        // 3600 at now 1000 gives 4600.
        accessExpires_ = result.expiresInSeconds > 0 ? now + result.expiresInSeconds : 0;
        // The store is told only about a new, different refresh token; a reply without one keeps
        // the old token.
        if (!result.refreshToken.isEmpty() && result.refreshToken != refreshToken_) {
            refreshToken_ = result.refreshToken;
            outcome_.RefreshTokenChanged(refreshToken_);
        }
        source_ = refreshing ? Source::Refresh : Source::Browser;
        outcome_.AccessTokenReady(accessToken_);
        return;
    case TokenResult::Kind::GrantRefused:
        // A refused refresh grant means the stored token is dead, so it is cleared here and in the
        // store ("empty: forget it") before a fresh browser log-on. A refused code exchange just
        // fails.
        if (refreshing) {
            refreshToken_.clear();
            outcome_.RefreshTokenChanged({});
            marelkon::MessageBox(QStringLiteral("Ihre gespeicherte Anmeldung bei ") +
                                     client_.providerName +
                                     QStringLiteral(" gilt nicht mehr, zum Beispiel weil Sie "
                                                    "sie widerrufen oder Ihr Passwort geändert "
                                                    "haben. Bitte melden Sie sich im Browser neu "
                                                    "an.") +
                                     marelkon::kCRLF + marelkon::kCRLF + result.problem,
                                 marelkon::MessageStyle::kInformation);
            StartBrowser();
            return;
        }
        Fail(result.problem);
        return;
    case TokenResult::Kind::Failed:
        Fail(result.problem);
        return;
    }
}

// The phase goes to Idle before OAuthEnded, so the outcome may request again from inside that call
// without being turned away as Busy.
void OAuthLogOn::Fail(const QString& text) {
    phase_ = Phase::Idle;
    marelkon::MessageBox(text, marelkon::MessageStyle::kCritical);
    outcome_.OAuthEnded();
}

} // namespace kontoblick
