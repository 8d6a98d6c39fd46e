/*
 * Serves the test provider's HTTP endpoints from a QTcpServer on a thread of its own. Listener
 * feeds each connection's bytes to a RequestReader until a whole request is in, then hands it to
 * Serve. Serve logs the request and runs an installed route or the built-in /introspect and
 * /tokeninfo handlers that Dovecot's oauth2 passdb calls through DovecotSettings. Access tokens
 * live in tokens_ with user, expiry and revoked flag. tokens_, routes_ and requests_ are touched
 * only under mutex_, since tests call in from another thread, and every answer closes its
 * connection.
 */
#include "kontoblick/testing/OAuthTestProvider.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>

namespace kontoblick::testing {

namespace {

QByteArray Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    default:
        // Any other status gets a generic reason phrase.
        return "Status";
    }
}

QString DecodedValue(const QByteArray& encoded, const QString& name) {
    // application/x-www-form-urlencoded writes blanks as "+".
    QByteArray text = encoded;
    // A literal plus arrives as %2B, so it survives this step and is decoded afterwards.
    text.replace('+', ' ');
    // A missing name yields an empty string.
    return QUrlQuery(QString::fromUtf8(text)).queryItemValue(name, QUrl::FullyDecoded);
}

QByteArray Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

OAuthTestProvider::Response JsonAnswer(int status, const QJsonObject& object) {
    OAuthTestProvider::Response response;
    response.status = status;
    response.body = Json(object);
    return response;
}

qint64 Now() {
    return QDateTime::currentSecsSinceEpoch();
}

// One connection's request, read as it arrives.
class RequestReader {
public:
    enum class State { Incomplete, Complete, Malformed, TooLarge };

    State Add(const QByteArray& data) {
        buffer_ += data;
        // The size check comes first, so an oversized stream is TooLarge even before its head is
        // complete.
        if (buffer_.size() > OAuthTestProvider::kMaxRequestBytes) {
            return State::TooLarge;
        }
        const qsizetype headEnd = buffer_.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return State::Incomplete;
        }
        // The head is parsed only once: a set method means it was parsed on an earlier call.
        if (request_.method.isEmpty() && !ParseHead(buffer_.left(headEnd))) {
            return State::Malformed;
        }
        // Bytes past Content-Length are dropped; e.g. a length of 5 with only 3 body bytes so far
        // stays Incomplete.
        const QByteArray body = buffer_.mid(headEnd + 4);
        if (body.size() < contentLength_) {
            return State::Incomplete;
        }
        request_.body = body.left(contentLength_);
        return State::Complete;
    }
    [[nodiscard]] const OAuthTestProvider::Request& Request() const { return request_; }

private:
    bool ParseHead(const QByteArray& head) {
        // Splitting on LF alone leaves a CR on each line; trimmed removes it from the request
        // line, names and values.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> words = lines.first().trimmed().split(' ');
        // E.g. "POST /token?x=1 HTTP/1.1" gives method POST, path /token and query x=1.
        if (words.size() != 3 || !words[2].startsWith("HTTP/1.")) {
            return false;
        }
        request_.method = words[0];
        const qsizetype question = words[1].indexOf('?');
        request_.path = question < 0 ? words[1] : words[1].left(question);
        request_.query = question < 0 ? QByteArray() : words[1].mid(question + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // A header line with no colon, or one that starts with a colon, makes the request
            // malformed.
            if (colon <= 0) {
                return false;
            }
            // Names are lowercased so the lookup below finds Content-Length in any case.
            request_.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                    lines[i].mid(colon + 1).trimmed());
        }
        bool isNumber = true;
        // A missing length means no body.
        const QByteArray length = request_.headers.value("content-length", "0");
        contentLength_ = length.toLongLong(&isNumber);
        // Negative, non-numeric or oversized lengths are malformed.
        return isNumber && contentLength_ >= 0 &&
               contentLength_ <= OAuthTestProvider::kMaxRequestBytes;
    }

    QByteArray buffer_;
    OAuthTestProvider::Request request_;
    qint64 contentLength_ = 0;
};

} // namespace

QString OAuthTestProvider::Request::QueryValue(const QString& name) const {
    return DecodedValue(query, name);
}

QString OAuthTestProvider::Request::FormValue(const QString& name) const {
    return DecodedValue(body, name);
}

// The HTTP side: a QTcpServer living in its own thread.
class OAuthTestProvider::Listener final : public QThread {
public:
    explicit Listener(OAuthTestProvider& provider)
        : provider_(provider) {}

    // Waits until the server listens; 0 when it cannot.
    quint16 WaitForPort() {
        // Blocks until run() releases, whether or not the listen succeeded.
        ready_.acquire();
        return port_;
    }

protected:
    void run() override {
        // Created inside run, so the server belongs to this thread and its signals are handled by
        // the exec() loop below.
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, 0)) {
            port_ = server.serverPort();
            QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
                // Drains every pending connection, since one signal can stand for several.
                while (QTcpSocket* socket = server.nextPendingConnection()) {
                    Accept(socket);
                }
            });
        }
        ready_.release();
        // Without a port run returns at once and the thread ends; Start then waits for it.
        if (port_ != 0) {
            exec();
        }
    }

private:
    void Accept(QTcpSocket* socket) {
        // Shared with the lambda, so the reader lives as long as the connection's readyRead
        // handler.
        auto reader = std::make_shared<RequestReader>();
        // The socket is deleted once the peer leaves or Answer has closed it.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, reader] {
            switch (reader->Add(socket->readAll())) {
            case RequestReader::State::Incomplete:
                return;
            case RequestReader::State::Complete:
                // Serve runs on this listener thread, so routes execute here and not on the test's
                // thread.
                Answer(socket, provider_.Serve(reader->Request()));
                return;
            case RequestReader::State::Malformed:
                Answer(socket, JsonAnswer(400, {{"error", "invalid_request"}}));
                return;
            case RequestReader::State::TooLarge:
                Answer(socket, JsonAnswer(413, {{"error", "invalid_request"}}));
                return;
            }
        });
    }

    static void Answer(QTcpSocket* socket, const Response& response) {
        // Detaching readyRead first keeps late bytes from producing a second answer.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          Reason(response.status) + "\r\n";
        if (!response.contentType.isEmpty()) {
            head += "Content-Type: " + response.contentType + "\r\n";
        }
        for (const auto& [name, value] : response.headers) {
            head += name + ": " + value + "\r\n";
        }
        head += "Content-Length: " + QByteArray::number(response.body.size()) +
                "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
        socket->write(head + response.body);
        // disconnectFromHost closes only after the pending write has gone out.
        socket->disconnectFromHost();
    }

    OAuthTestProvider& provider_;
    QSemaphore ready_;
    quint16 port_ = 0;
};

OAuthTestProvider::OAuthTestProvider() = default;

OAuthTestProvider::~OAuthTestProvider() {
    Stop();
}

bool OAuthTestProvider::Start(QString* error) {
    // A second Start stops the previous listener first, so the port changes.
    Stop();
    listener_ = std::make_unique<Listener>(*this);
    listener_->start();
    port_ = listener_->WaitForPort();
    if (port_ == 0) {
        // The thread must have finished before its QThread object is destroyed.
        listener_->wait();
        listener_.reset();
        if (error != nullptr) {
            *error = QStringLiteral("the OAuth2 test provider cannot listen on 127.0.0.1");
        }
        return false;
    }
    return true;
}

void OAuthTestProvider::Stop() {
    if (listener_) {
        // quit ends the exec() loop; wait lets run() return before the thread object goes.
        listener_->quit();
        listener_->wait();
        listener_.reset();
    }
    port_ = 0;
}

QString OAuthTestProvider::BaseUrl() const {
    return QStringLiteral("http://127.0.0.1:") + QString::number(port_);
}

QString OAuthTestProvider::IssueAccessToken(const QString& user, qint64 lifetimeSeconds) {
    QByteArray random(32, '\0');
    // 32 bytes filled as eight 32-bit words, which encode to 43 base64url characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()),
                                          random.size() / 4);
    const QString token = QString::fromLatin1(
        random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QMutexLocker lock(&mutex_);
    // Expiry is absolute, in seconds since the epoch.
    tokens_.insert(token, {user, Now() + lifetimeSeconds, false});
    return token;
}

void OAuthTestProvider::RevokeAccessToken(const QString& token) {
    const QMutexLocker lock(&mutex_);
    // An unknown token is ignored.
    if (auto entry = tokens_.find(token); entry != tokens_.end()) {
        entry->revoked = true;
    }
}

void OAuthTestProvider::RevokeAccessTokensOf(const QString& user) {
    const QMutexLocker lock(&mutex_);
    for (Token& entry : tokens_) {
        if (entry.user == user) {
            entry.revoked = true;
        }
    }
}

QString OAuthTestProvider::ActiveUser(const QString& token) const {
    const QMutexLocker lock(&mutex_);
    const Token* entry = FindActive(token);
    // Empty for unknown, revoked or expired tokens.
    return entry != nullptr ? entry->user : QString();
}

// The caller must hold mutex_. An expiry equal to now already counts as expired, so a lifetime of
// 0 yields a token that is never active.
const OAuthTestProvider::Token* OAuthTestProvider::FindActive(const QString& token) const {
    const auto entry = tokens_.constFind(token);
    if (entry == tokens_.cend() || entry->revoked || entry->expires <= Now()) {
        return nullptr;
    }
    return &*entry;
}

void OAuthTestProvider::SetRoute(const QByteArray& path, Route route) {
    const QMutexLocker lock(&mutex_);
    // Replaces any route already set for the same path.
    routes_.insert(path, std::move(route));
}

QList<OAuthTestProvider::Request> OAuthTestProvider::Requests() const {
    const QMutexLocker lock(&mutex_);
    return requests_;
}

qsizetype OAuthTestProvider::RequestCount(const QByteArray& path) const {
    const QMutexLocker lock(&mutex_);
    // Counts requests of every method on that path.
    return std::count_if(requests_.cbegin(), requests_.cend(),
                         [&path](const Request& request) { return request.path == path; });
}

OAuthTestProvider::Response OAuthTestProvider::Serve(const Request& request) {
    Route route;
    {
        const QMutexLocker lock(&mutex_);
        requests_.append(request);
        route = routes_.value(request.path);
    }
    // Installed routes take precedence over the built-in paths.
    if (route) {
        return route(request);
    }
    if (request.path == "/introspect" && request.method == "POST") {
        return Introspect(request);
    }
    if (request.path == "/tokeninfo" && request.method == "GET") {
        return TokenInfo(request);
    }
    return JsonAnswer(404, {{"error", "not_found"}});
}

QJsonObject OAuthTestProvider::ActiveFields(const QString& token, const Token& entry) const {
    // Fixed fields apart from the user and expiry; jti is the first 8 characters of the token.
    return {{"active", true},       {"username", entry.user},
            {"email", entry.user},  {"sub", entry.user},
            {"scope", "pop3"},      {"token_type", "Bearer"},
            {"exp", entry.expires}, {"client_id", "kontoblick-test"},
            {"jti", token.left(8)}};
}

OAuthTestProvider::Response OAuthTestProvider::Introspect(const Request& request) const {
    // The token is decoded before locking; only the lookup needs mutex_.
    const QString token = request.FormValue(QStringLiteral("token"));
    const QMutexLocker lock(&mutex_);
    const Token* entry = FindActive(token);
    if (entry == nullptr) {
        // An inactive token still gets 200, with "active" false, which the settings below tell
        // Dovecot to check.
        return JsonAnswer(200, {{"active", false}});
    }
    return JsonAnswer(200, ActiveFields(token, *entry));
}

OAuthTestProvider::Response OAuthTestProvider::TokenInfo(const Request& request) const {
    const QString token = request.QueryValue(QStringLiteral("access_token"));
    const QMutexLocker lock(&mutex_);
    const Token* entry = FindActive(token);
    if (entry == nullptr) {
        // Unlike Introspect, an invalid token here gets 401.
        return JsonAnswer(401, {{"error", "invalid_token"},
                                {"error_description", "The access token is not valid."}});
    }
    return JsonAnswer(200, ActiveFields(token, *entry));
}

QString OAuthTestProvider::DovecotSettings() const {
    // The tokeninfo URL ends in an empty access_token parameter for the token to follow.
    // Introspection is forced, by POST, with "active" equal to true as the test of a valid token.
    return QStringLiteral("tokeninfo_url = ") + BaseUrl() +
           QStringLiteral("/tokeninfo?access_token=\n"
                          "introspection_url = ") +
           BaseUrl() +
           QStringLiteral("/introspect\n"
                          "introspection_mode = post\n"
                          "force_introspection = yes\n"
                          "username_attribute = username\n"
                          "active_attribute = active\n"
                          "active_value = true\n"
                          "timeout_msecs = 10000\n");
}

} // namespace kontoblick::testing
