/*
 * Implements an OAuth2 authorization-code flow with PKCE on the test provider's routes. The
 * constructor installs Authorize and Token for /authorize and /token. Authorize records a one-time
 * code with its challenge and redirect; Token trades that code, or a refresh token, for an access
 * token minted by the provider. The routes run on the provider's listener thread while tests read
 * the counters, so all state sits behind mutex_. Every refusal appends to problems_ and answers
 * 400 with a JSON error.
 */
#include "kontoblick/testing/OAuthTestAuthorization.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

namespace kontoblick::testing {

namespace {

QString RandomText() {
    // 24 random bytes give exactly 32 base64url characters with no padding.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::global()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

OAuthTestAuthorization::OAuthTestAuthorization(OAuthTestProvider& provider, QString user,
                                               QString clientId)
    : provider_(provider)
    , user_(std::move(user))
    , clientId_(std::move(clientId)) {
    // The lambdas capture this, so this object must outlive the provider's use of these routes.
    provider_.SetRoute("/authorize", [this](const Request& request) { return Authorize(request); });
    provider_.SetRoute("/token", [this](const Request& request) { return Token(request); });
}

void OAuthTestAuthorization::SetAccessLifetime(qint64 seconds) {
    const QMutexLocker lock(&mutex_);
    lifetime_ = seconds;
}

void OAuthTestAuthorization::RevokeRefreshTokens() {
    const QMutexLocker lock(&mutex_);
    refreshTokens_.clear();
}

int OAuthTestAuthorization::CodesExchanged() const {
    const QMutexLocker lock(&mutex_);
    return exchanged_;
}

int OAuthTestAuthorization::Refreshes() const {
    const QMutexLocker lock(&mutex_);
    return refreshes_;
}

QStringList OAuthTestAuthorization::Problems() const {
    const QMutexLocker lock(&mutex_);
    return problems_;
}

OAuthTestAuthorization::Response OAuthTestAuthorization::Refused(const QString& problem,
                                                                 const QByteArray& error) {
    // Called with mutex_ already held by Authorize or Token; it does not lock itself.
    problems_.append(problem);
    Response response;
    response.status = 400;
    response.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), QString::fromLatin1(error)},
                                              {QStringLiteral("error_description"), problem}})
                        .toJson(QJsonDocument::Compact);
    return response;
}

OAuthTestAuthorization::Response OAuthTestAuthorization::Authorize(const Request& request) {
    const QMutexLocker lock(&mutex_);
    const QString redirect = request.QueryValue(QStringLiteral("redirect_uri"));
    const QString state = request.QueryValue(QStringLiteral("state"));
    const QString challenge = request.QueryValue(QStringLiteral("code_challenge"));
    // All checks in one test: a GET for response_type "code", this client, a loopback http
    // redirect, a non-empty state and an S256 challenge of 43 characters, the length of an
    // unpadded base64url SHA-256 digest.
    if (request.method != "GET" || request.QueryValue(QStringLiteral("response_type")) != u"code" ||
        request.QueryValue(QStringLiteral("client_id")) != clientId_ ||
        !redirect.startsWith(QStringLiteral("http://127.0.0.1:")) || state.isEmpty() ||
        challenge.size() != 43 ||
        request.QueryValue(QStringLiteral("code_challenge_method")) != u"S256") {
        // The problem text holds the raw query, so a test can see what was sent.
        return Refused(QStringLiteral("authorization request: ") +
                       QString::fromLatin1(request.query));
    }
    const QString code = RandomText();
    // Keeps the challenge and redirect for the check in Token.
    codes_.insert(code, {challenge, redirect});
    QUrl target(redirect);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code"), code);
    query.addQueryItem(QStringLiteral("state"), state);
    // Replaces any query the redirect already had with code and state.
    target.setQuery(query);
    Response response;
    // The consent step is skipped: the answer redirects at once with an empty body.
    response.status = 302;
    response.contentType = "text/plain";
    response.headers.append({"Location", target.toEncoded()});
    return response;
}

OAuthTestAuthorization::Response OAuthTestAuthorization::Token(const Request& request) {
    const QMutexLocker lock(&mutex_);
    if (request.method != "POST" || request.FormValue(QStringLiteral("client_id")) != clientId_) {
        return Refused(QStringLiteral("token request: ") + QString::fromUtf8(request.body),
                       "invalid_client");
    }
    const QString grant = request.FormValue(QStringLiteral("grant_type"));
    if (grant == u"authorization_code") {
        // take removes the code, so each code works once even when the check below fails. An
        // unknown code yields an empty Pending, whose empty challenge is refused.
        const auto pending = codes_.take(request.FormValue(QStringLiteral("code")));
        const QByteArray verifier = request.FormValue(QStringLiteral("code_verifier")).toLatin1();
        // Recomputes the S256 challenge: unpadded base64url of SHA-256 over the verifier.
        const QString answered = QString::fromLatin1(
            QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        if (pending.challenge.isEmpty() || answered != pending.challenge ||
            request.FormValue(QStringLiteral("redirect_uri")) != pending.redirectUri) {
            return Refused(QStringLiteral("code exchange: ") + QString::fromUtf8(request.body),
                           "invalid_grant");
        }
        ++exchanged_;
        return Issue();
    }
    if (grant == u"refresh_token") {
        // Used once: the answer brings the next one, as Microsoft does.
        if (!refreshTokens_.remove(request.FormValue(QStringLiteral("refresh_token")))) {
            return Refused(QStringLiteral("refresh token unknown or revoked"), "invalid_grant");
        }
        ++refreshes_;
        return Issue();
    }
    // Also reached with no grant_type at all.
    return Refused(QStringLiteral("grant type ") + grant, "unsupported_grant_type");
}

OAuthTestAuthorization::Response OAuthTestAuthorization::Issue() {
    // Every issue, code exchange or refresh, adds a new refresh token; the previous one was
    // already consumed.
    const QString refresh = RandomText();
    refreshTokens_.insert(refresh);
    Response response;
    response.body =
        QJsonDocument(QJsonObject{{QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                  {QStringLiteral("access_token"),
                                   provider_.IssueAccessToken(user_, lifetime_)},
                                  {QStringLiteral("expires_in"), lifetime_},
                                  {QStringLiteral("refresh_token"), refresh}})
            .toJson(QJsonDocument::Compact);
    return response;
}

} // namespace kontoblick::testing
