// Starts the POP3 session for one account: with its password, or, for an
// OAuth2 account, with an access token from OAuthLogOn (memory, silent
// refresh or the browser). A token the server refuses (the engine's
// SessionHost::AccessTokenRefused, which the window forwards here) is
// renewed and the session started once more; the refresh token is kept in
// the account's secret.
//
// The secrets come from the secret store, which answers later: the session
// starts when it has. A newer Start drops an older one still waiting.
#pragma once

#include "Accounts.h"
#include "OAuthLogOn.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kontoblick {

class Pop3Engine;

class AccountLogOn final : public OAuthOutcome {
public:
    using Clock = std::function<qint64()>; // seconds since the epoch

    AccountLogOn(Pop3Engine& engine, OAuthTransport& transport,
                 AccountBook::Secrets secrets = AccountBook::ProgramSecrets,
                 Clock clock = CurrentSeconds,
                 OAuthLogOn::RandomBytes random = OAuthLogOn::SystemRandomBytes);

    // Logs on to `account`; `password` as typed, or nothing to take the
    // stored one. `saveDecisions` as Pop3Engine::SetSaveDecisions.
    void Start(const Account& account, const std::optional<QString>& password, bool saveDecisions);
    void AccessTokenRefused();

    // Set by the window: the log-on button comes back when no session starts.
    void SetOnEnded(std::function<void()> ended) { onEnded_ = std::move(ended); }

    [[nodiscard]] OAuthLogOn& Flow() { return flow_; }
    [[nodiscard]] const Account& Current() const { return account_; }
    [[nodiscard]] static qint64 CurrentSeconds();

    // OAuthOutcome
    void AccessTokenReady(const QString& accessToken) override;
    void RefreshTokenChanged(const QString& refreshToken) override;
    void OAuthEnded() override;
    void ShowOAuthStatus(const QString& text) override;

private:
    void StartWithPassword(const QString& password);

    Pop3Engine& engine_;
    AccountBook::Secrets secrets_;
    Clock clock_;
    OAuthLogOn flow_;
    Account account_;
    bool saveDecisions_ = true;
    std::function<void()> onEnded_;
    // Context of the secret store's answers; replaced by every Start, so
    // an older answer finds it gone.
    std::unique_ptr<QObject> waiting_ = std::make_unique<QObject>();
};

} // namespace kontoblick
