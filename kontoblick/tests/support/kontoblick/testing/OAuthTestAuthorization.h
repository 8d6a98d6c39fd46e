// The user-facing half of the stand-in OAuth2 provider: an authorization
// endpoint and a token endpoint (RFC 6749 with PKCE, RFC 7636), installed as
// routes of an OAuthTestProvider, whose access tokens Dovecot then checks.
//
//   GET  /authorize?response_type=code&client_id=..&redirect_uri=..
//        &code_challenge=..&code_challenge_method=S256&state=..
//        302 to redirect_uri?code=..&state=..   (the user consents at once)
//   POST /token  grant_type=authorization_code (code, redirect_uri,
//        code_verifier, client_id) or grant_type=refresh_token
//        200 {"token_type":"Bearer","access_token":..,"expires_in":..,
//             "refresh_token":..}      a refresh token is used once
//        400 {"error":"invalid_grant"} unknown, used or revoked
//
// Every check that fails is kept in Problems(), so a test can say what the
// client did wrong.
#pragma once

#include "kontoblick/testing/OAuthTestProvider.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kontoblick::testing {

class OAuthTestAuthorization {
public:
    OAuthTestAuthorization(OAuthTestProvider& provider, QString user, QString clientId);

    // Lifetime of the access tokens issued from now on.
    void SetAccessLifetime(qint64 seconds);
    // Every refresh token issued so far stops working.
    void RevokeRefreshTokens();

    [[nodiscard]] int CodesExchanged() const;
    [[nodiscard]] int Refreshes() const;
    [[nodiscard]] QStringList Problems() const;

private:
    using Request = OAuthTestProvider::Request;
    using Response = OAuthTestProvider::Response;

    Response Authorize(const Request& request);
    Response Token(const Request& request);
    Response Refused(const QString& problem, const QByteArray& error = "invalid_request");
    Response Issue();

    struct Pending {
        QString challenge;
        QString redirectUri;
    };

    OAuthTestProvider& provider_;
    QString user_;
    QString clientId_;
    mutable QMutex mutex_;
    qint64 lifetime_ = OAuthTestProvider::kDefaultLifetimeSeconds;
    QHash<QString, Pending> codes_;
    QSet<QString> refreshTokens_;
    int exchanged_ = 0;
    int refreshes_ = 0;
    QStringList problems_;
};

} // namespace kontoblick::testing
