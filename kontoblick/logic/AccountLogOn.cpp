/*
 * Starts a POP3 session for one account, by one of two paths. Start first drops whatever an
 * earlier Start left waiting, then either hands a typed password straight to the engine or loads
 * the slot's stored password or refresh token and goes on when the secret store answers. The OAuth
 * path runs through flow_, which was given this object as its OAuthOutcome and answers through
 * AccessTokenReady, RefreshTokenChanged, ShowOAuthStatus or OAuthEnded. Both paths end by setting
 * the engine's log-on data, options and save decisions before StartSession.
 */
#include "AccountLogOn.h"

#include "OAuthClient.h"
#include "Pop3Engine.h"
#include "marelkon/PasswordSetting.h"

#include <QDateTime>

namespace kontoblick {

AccountLogOn::AccountLogOn(Pop3Engine& engine, OAuthTransport& transport,
                           AccountBook::Secrets secrets, Clock clock,
                           OAuthLogOn::RandomBytes random)
    : engine_(engine)
    , secrets_(std::move(secrets))
    , clock_(std::move(clock))
    , flow_(transport, *this, std::move(random)) {}

qint64 AccountLogOn::CurrentSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

void AccountLogOn::Start(const Account& account, const std::optional<QString>& password,
                         bool saveDecisions) {
    // This comes before account_ and saveDecisions_ are overwritten, because older callbacks read
    // those fields when they run and must not act on the new account.
    waiting_ = std::make_unique<QObject>();
    flow_.Cancel();
    account_ = account;
    saveDecisions_ = saveDecisions;
    const int slot = account.slot;
    if (account.method == LogOnMethod::Password) {
        if (password) {
            StartWithPassword(*password);
            return;
        }
        marelkon::PasswordSetting& stored =
            secrets_(AccountBook::SlotKey(QStringLiteral("PASS"), slot));
        stored.Load();
        // The lambda captures this, not the password, and takes its context from waiting_ so that
        // it is tied to this Start only.
        stored.WhenLoaded(waiting_.get(), [this](const QString& text) { StartWithPassword(text); });
        return;
    }
    marelkon::PasswordSetting& refresh =
        secrets_(AccountBook::SlotKey(QStringLiteral("OAUTH"), slot));
    refresh.Load();
    // account_.Key() (server:port/mailbox) tells the flow which account an access token belongs
    // to; the time comes from clock_ so that the constructor can supply it.
    refresh.WhenLoaded(waiting_.get(), [this](const QString& refreshToken) {
        flow_.SetAccount(account_.Key(), LoadOAuthClient(account_.providerId), account_.mailbox,
                         refreshToken);
        flow_.RequestAccessToken(clock_());
    });
}

void AccountLogOn::StartWithPassword(const QString& password) {
    engine_.SetLogOn(account_.server, account_.port, account_.mailbox, password);
    // A password session may use APOP only when the account allows it; the token path at
    // AccessTokenReady always passes false.
    engine_.SetLogOnOptions({LogOnMethod::Password, account_.allowApop});
    engine_.SetSaveDecisions(saveDecisions_);
    engine_.StartSession();
}

void AccountLogOn::AccessTokenRefused() {
    // A refusal during a password session is ignored, since there is no token to renew.
    if (account_.method == LogOnMethod::OAuth2) {
        flow_.TokenRefused(clock_());
    }
}

void AccountLogOn::AccessTokenReady(const QString& accessToken) {
    engine_.SetLogOn(account_.server, account_.port, account_.mailbox, accessToken);
    engine_.SetLogOnOptions({LogOnMethod::OAuth2, false});
    engine_.SetSaveDecisions(saveDecisions_);
    engine_.StartSession();
}

void AccountLogOn::RefreshTokenChanged(const QString& refreshToken) {
    // Kept even in command-line mode: the provider may have replaced the old
    // one, which then no longer works.
    secrets_(AccountBook::SlotKey(QStringLiteral("OAUTH"), account_.slot)).Save(refreshToken);
}

void AccountLogOn::OAuthEnded() {
    // The status is shown before onEnded_ runs, so the window's own reaction comes after it.
    engine_.ShowStatus(QStringLiteral("Keine Anmeldung"));
    if (onEnded_) {
        onEnded_();
    }
}

void AccountLogOn::ShowOAuthStatus(const QString& text) {
    engine_.ShowStatus(text);
}

} // namespace kontoblick
