// A stand-in OAuth2 authorization server on a free loopback port, for tests:
// it issues and revokes access tokens and answers the checks a mail server
// makes of them (Dovecot's passdb oauth2):
//
//   POST /introspect   body "token=<token>"          (RFC 7662)
//        200 {"active":true,"username":u,"email":u,"scope":...,"exp":...}
//        200 {"active":false}                        unknown, revoked, expired
//   GET  /tokeninfo?access_token=<token>
//        200 with the same fields as an active introspection
//        401 {"error":"invalid_token"}               unknown, revoked, expired
//
//   testing::OAuthTestProvider provider;
//   QVERIFY(provider.Start());
//   const QString token = provider.IssueAccessToken(QStringLiteral("kontoblick"));
//   provider.RevokeAccessToken(token);
//   provider.DovecotSettings()   // the file named by "args" of passdb oauth2
//
// It serves from a thread of its own, so a test may block (or drive an event
// loop of its own) while a server waits for an answer. Every answer closes
// its connection. Further endpoints (an authorization and a token endpoint)
// are routes: SetRoute answers a path from that thread; the token store is
// safe to use from there and from the test.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

namespace kontoblick::testing {

class OAuthTestProvider {
public:
    struct Request {
        QByteArray method;
        QByteArray path;                       // without the query
        QByteArray query;                      // after "?", undecoded
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        // A value of the query or of a form body (percent-decoded, UTF-8).
        [[nodiscard]] QString QueryValue(const QString& name) const;
        [[nodiscard]] QString FormValue(const QString& name) const;
    };
    struct Response {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers; // further header lines
    };
    using Route = std::function<Response(const Request&)>;

    static constexpr qint64 kDefaultLifetimeSeconds = 3600;
    // Larger requests are refused with 413.
    static constexpr qsizetype kMaxRequestBytes = 64 * 1024;

    OAuthTestProvider();
    ~OAuthTestProvider();
    OAuthTestProvider(const OAuthTestProvider&) = delete;
    OAuthTestProvider& operator=(const OAuthTestProvider&) = delete;

    // Listens on 127.0.0.1 and a free port; `error` says why not.
    [[nodiscard]] bool Start(QString* error = nullptr);
    void Stop();
    [[nodiscard]] quint16 Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    [[nodiscard]] QString BaseUrl() const;

    // A new random access token for `user`, valid for `lifetimeSeconds`.
    QString IssueAccessToken(const QString& user, qint64 lifetimeSeconds = kDefaultLifetimeSeconds);
    void RevokeAccessToken(const QString& token);
    void RevokeAccessTokensOf(const QString& user);
    // The user of an active token; empty when unknown, revoked or expired.
    [[nodiscard]] QString ActiveUser(const QString& token) const;

    // Answers requests for `path` (exact, without query) with `route`,
    // called on the provider's thread; replaces a built-in endpoint.
    void SetRoute(const QByteArray& path, Route route);
    // The requests served so far, in order.
    [[nodiscard]] QList<Request> Requests() const;
    // How many requests for `path` were served.
    [[nodiscard]] qsizetype RequestCount(const QByteArray& path) const;

    // The settings of Dovecot's oauth2 passdb pointing here: the token is
    // looked up at /tokeninfo (a refused token is a wrong password to
    // Dovecot) and always introspected at /introspect with POST.
    [[nodiscard]] QString DovecotSettings() const;

private:
    class Listener;
    struct Token {
        QString user;
        qint64 expires = 0; // seconds since the epoch
        bool revoked = false;
    };

    Response Serve(const Request& request);
    Response Introspect(const Request& request) const;
    Response TokenInfo(const Request& request) const;
    [[nodiscard]] QJsonObject ActiveFields(const QString& token, const Token& entry) const;
    [[nodiscard]] const Token* FindActive(const QString& token) const;

    mutable QMutex mutex_;
    QHash<QString, Token> tokens_;
    QHash<QByteArray, Route> routes_;
    QList<Request> requests_;
    std::unique_ptr<Listener> listener_;
    quint16 port_ = 0;
};

} // namespace kontoblick::testing
