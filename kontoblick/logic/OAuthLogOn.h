// Gets an OAuth2 access token for the account in hand, without I/O of its
// own: the one in memory while it is good, else a silent refresh with the
// stored refresh token, else a log-on in the user's browser (authorization
// code with PKCE and a loopback redirect, OAuthAuthorization.h).
//
// Lifecycle: SetAccount, then RequestAccessToken. The answer is
// OAuthHost::AccessTokenReady with a token, or OAuthHost::OAuthEnded after
// the reason was shown in an error box. When the mail server refuses the
// token, TokenRefused gets a new one: a token from memory is refreshed
// silently; a refreshed token, or a refresh token the provider no longer
// takes, leads to a new browser log-on after a German explanation; a token
// fresh from the browser that is refused ends the attempt (no loop).
//
// The browser log-on: the transport listens on 127.0.0.1 and a free port, the
// browser opens the provider's page, and every request to the listener comes
// to HandleRedirectRequest, which answers the page the browser shows. Only
// the request with this log-on's state ends the wait; the transport ends it after
// kBrowserWaitSeconds with HandleRedirectTimeout.
//
// Time is an input (seconds since the epoch), and so is chance (random
// bytes, a cryptographic source in the program).
#pragma once

#include "OAuthAuthorization.h"
#include "OAuthClient.h"
#include "TokenReply.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace kontoblick {

// The I/O of the browser log-on; the network side implements it and hands
// its events back to OAuthLogOn.
class OAuthTransport {
public:
    virtual ~OAuthTransport() = default;
    OAuthTransport() = default;
    OAuthTransport(const OAuthTransport&) = delete;
    OAuthTransport& operator=(const OAuthTransport&) = delete;

    // Starts the loopback listener on 127.0.0.1; its port, or 0 with
    // `failure` (German) set. Requests go to HandleRedirectRequest, and
    // HandleRedirectTimeout comes after kBrowserWaitSeconds.
    virtual quint16 ListenForRedirect(QString* failure) = 0;
    virtual void StopListening() = 0;
    // Opens `url` in the user's browser; false when no browser could start.
    virtual bool OpenBrowser(const QUrl& url) = 0;
    // POSTs `form` (x-www-form-urlencoded) to the token endpoint; the answer
    // comes to OAuthLogOn::HandleTokenReply, never inside this call.
    virtual void PostToken(const QUrl& endpoint, const QByteArray& form) = 0;
    virtual void CancelTokenRequest() = 0;
};

// Where the outcome goes: the account's session.
class OAuthOutcome {
public:
    virtual ~OAuthOutcome() = default;
    OAuthOutcome() = default;
    OAuthOutcome(const OAuthOutcome&) = delete;
    OAuthOutcome& operator=(const OAuthOutcome&) = delete;

    virtual void AccessTokenReady(const QString& accessToken) = 0;
    // A new refresh token to keep in the secret store; empty: forget it.
    virtual void RefreshTokenChanged(const QString& refreshToken) = 0;
    // No token this time; the reason has been shown.
    virtual void OAuthEnded() = 0;
    virtual void ShowOAuthStatus(const QString& text) = 0;
};

// The page the listener answers a request with.
struct RedirectPage {
    int status = 200;
    QByteArray html;
    bool done = false; // the awaited redirect: stop listening
};

class OAuthLogOn {
public:
    using RandomBytes = std::function<QByteArray(int count)>;
    static constexpr int kBrowserWaitSeconds = 300;
    // A token this close to its end is refreshed before use.
    static constexpr qint64 kExpiryMarginSeconds = 60;

    OAuthLogOn(OAuthTransport& transport, OAuthOutcome& outcome,
               RandomBytes random = SystemRandomBytes);

    // The account in hand; `accountKey` tells accounts apart, and a new one
    // drops the access token in memory. `refreshToken` as loaded from the
    // store, may be empty.
    void SetAccount(const QString& accountKey, const OAuthClient& client, const QString& loginHint,
                    const QString& refreshToken);
    void RequestAccessToken(qint64 now);
    void TokenRefused(qint64 now);
    void Cancel();

    [[nodiscard]] RedirectPage HandleRedirectRequest(const QString& target);
    void HandleRedirectTimeout();
    void HandleTokenReply(const TokenHttpReply& reply, qint64 now);

    [[nodiscard]] bool Busy() const { return phase_ != Phase::Idle; }
    [[nodiscard]] bool WaitingForBrowser() const { return phase_ == Phase::Browser; }
    [[nodiscard]] const QString& RefreshToken() const { return refreshToken_; }
    [[nodiscard]] static QByteArray SystemRandomBytes(int count);

private:
    enum class Phase { Idle, Browser, ExchangingCode, Refreshing };
    enum class Source { None, Memory, Refresh, Browser };

    void StartRefresh();
    void StartBrowser();
    void Fail(const QString& text);

    OAuthTransport& transport_;
    OAuthOutcome& outcome_;
    RandomBytes random_;
    QString accountKey_;
    OAuthClient client_;
    QString loginHint_;
    QString refreshToken_;
    QString accessToken_;
    qint64 accessExpires_ = 0; // 0: the provider did not say
    Source source_ = Source::None;
    Phase phase_ = Phase::Idle;
    AuthorizationSecrets secrets_;
    QString redirectUri_;
};

} // namespace kontoblick
