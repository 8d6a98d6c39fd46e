/*
 * Sends one HTTP/1.1 GET at a time over a raw QTcpSocket, either straight to the server or through
 * a named proxy by putting the whole address in the request line. Execute resets all state, builds
 * the request and connects. Socket signals feed an HttpResponseParser, and Conclude or FailWith
 * ends the exchange. Results reach the state handler through a zero-delay timer tagged with a
 * generation number, so reports from a cancelled or replaced request are dropped. After a
 * completed report the decoded body is read in pieces with GetChunk, and the transfer counts as
 * executing until an empty chunk is returned.
 */
#include "tarnpost/protocol/QtHttpTransfer.h"

#include "tarnpost/protocol/ReplyDecoding.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrl>

namespace tarnpost {

namespace {

struct Endpoint {
    QString host;
    quint16 port = 0;
};

// Splits at the last colon, so "proxy.example:3128" gives host "proxy.example" and port 3128;
// without a colon, or with a port that is not a number, the port is 0.
Endpoint ProxyEndpoint(const QString& proxy) {
    const qsizetype colon = proxy.lastIndexOf(u':');
    if (colon < 0) {
        return {proxy, 0};
    }
    return {proxy.left(colon), proxy.mid(colon + 1).toUShort()};
}

// The Host header: "[::1]:8471", "dienst.example", ...
QByteArray HostHeader(const QUrl& address) {
    // An IPv6 literal gets square brackets. The port is appended only when the address names one
    // other than 80.
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (address.port() >= 0 && address.port() != 80) {
        host += ':' + QByteArray::number(address.port());
    }
    return host;
}

// The request line's target: the path and query (or, for a proxy, the whole
// address), percent-encoded where a URL needs it.
QByteArray RequestTarget(QUrl address, bool viaProxy) {
    // Through a proxy the request line needs the absolute address, so the scheme and authority are
    // removed only for a direct connection; user info and fragment never go on the wire.
    QUrl::FormattingOptions format =
        QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::FullyEncoded;
    if (!viaProxy) {
        format |= QUrl::RemoveScheme | QUrl::RemoveAuthority;
    }
    if (address.path().isEmpty()) {
        address.setPath(QStringLiteral("/"));
    }
    return address.toEncoded(format);
}

// German words for the failures a user meets.
QString DescribeError(QNetworkReply::NetworkError error) {
    // Every code this transfer does not map itself falls back to the generic wording.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Verbindung vom Server abgelehnt");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Verbindung vom Server vorzeitig geschlossen");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Server nicht gefunden");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Zeitüberschreitung, der Server antwortet nicht");
    case QNetworkReply::ProxyConnectionRefusedError:
        return QStringLiteral("Verbindung vom Proxy abgelehnt");
    case QNetworkReply::ProxyConnectionClosedError:
        return QStringLiteral("Verbindung vom Proxy vorzeitig geschlossen");
    case QNetworkReply::ProxyNotFoundError:
        return QStringLiteral("Proxy nicht gefunden");
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Zeitüberschreitung, der Proxy antwortet nicht");
    default:
        return QStringLiteral("Netzwerkfehler");
    }
}

// Through a proxy the socket talks to the proxy, so each socket failure is reported as the
// matching proxy error.
QNetworkReply::NetworkError ErrorFor(QAbstractSocket::SocketError error, bool viaProxy) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return viaProxy ? QNetworkReply::ProxyConnectionRefusedError
                        : QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return viaProxy ? QNetworkReply::ProxyNotFoundError : QNetworkReply::HostNotFoundError;
    case QAbstractSocket::RemoteHostClosedError:
        return viaProxy ? QNetworkReply::ProxyConnectionClosedError
                        : QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::SocketTimeoutError:
        return viaProxy ? QNetworkReply::ProxyTimeoutError : QNetworkReply::TimeoutError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

QtHttpTransfer::QtHttpTransfer(QObject* parent)
    : QObject(parent) {
    // Single-shot, and no code here restarts it when data arrives, so the timeout limits the whole
    // request from Execute on, not the idle time.
    timeoutTimer_.setSingleShot(true);
    connect(&timeoutTimer_, &QTimer::timeout, this, &QtHttpTransfer::OnTimeout);
}

QtHttpTransfer::~QtHttpTransfer() {
    DropConnection();
}

// The signal connections are cut before abort, so the disconnect or error signals it raises cannot
// re-enter the handlers. deleteLater is used because this often runs inside one of that socket's
// own signals.
void QtHttpTransfer::DropConnection() {
    timeoutTimer_.stop();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    socket_ = nullptr;
}

void QtHttpTransfer::Execute(const QString& url) {
    DropConnection();
    // Bumping the generation makes any report still queued from the previous request ignored in
    // ReportState.
    ++generation_;
    executing_ = true;
    bodyReady_ = false;
    body_.clear();
    readPosition_ = 0;
    responseCode_ = 0;
    responseInfo_.clear();
    parser_ = HttpResponseParser();

    QUrl address(url);
    if (address.port() < 0 && address.scheme() == QLatin1String("http") &&
        settings_.remotePort > 0 && settings_.remotePort != 80) {
        address.setPort(settings_.remotePort);
    }
    viaProxy_ = settings_.accessType == AccessType::NamedProxy;
    // A direct connection uses the address's own host and falls back to port 80 when it names
    // none.
    const Endpoint endpoint =
        viaProxy_ ? ProxyEndpoint(settings_.proxy)
                  : Endpoint{address.host(), static_cast<quint16>(address.port(80))};

    // "Connection: close" lets the server end the body by closing, which OnSocketError handles
    // through EndOfInput.
    QByteArray request = "GET " + RequestTarget(address, viaProxy_) +
                         " HTTP/1.1\r\nHost: " + HostHeader(address) +
                         "\r\nUser-Agent: Tarnpost\r\nAccept: */*\r\nConnection: close\r\n";
    // Credentials go in as HTTP Basic, the UTF-8 form of "name:password" in Base64, and only when
    // a proxy and a user name are set.
    if (viaProxy_ && !settings_.userName.isEmpty()) {
        const QByteArray credentials = (settings_.userName + u':' + settings_.password).toUtf8();
        request += "Proxy-Authorization: Basic " + credentials.toBase64() + "\r\n";
    }
    request += "\r\n";

    auto* socket = new QTcpSocket(this);
    socket_ = socket;
    // The socket must not apply Qt's own proxy, because this class already does the proxying
    // through the request line and endpoint.
    socket->setProxy(QNetworkProxy::NoProxy);
    // The request is captured by value and written only once the connection stands.
    connect(socket, &QTcpSocket::connected, this, [this, request] { OnConnected(request); });
    connect(socket, &QTcpSocket::readyRead, this, &QtHttpTransfer::OnReadable);
    connect(socket, &QTcpSocket::errorOccurred, this, &QtHttpTransfer::OnSocketError);
    // A plain disconnect is routed as a closed-by-peer error, so a body delimited by closing is
    // still finished there.
    connect(socket, &QTcpSocket::disconnected, this,
            [this] { OnSocketError(QAbstractSocket::RemoteHostClosedError); });
    timeoutTimer_.start(timeout_);
    socket->connectToHost(endpoint.host, endpoint.port);
}

void QtHttpTransfer::OnConnected(const QByteArray& request) {
    if (socket_) {
        socket_->write(request);
    }
}

void QtHttpTransfer::OnReadable() {
    if (!socket_) {
        return;
    }
    // Data is fed as it arrives; only a complete or failed parse ends the exchange, otherwise more
    // reads or a close must follow.
    parser_.Feed(socket_->readAll());
    if (parser_.GetState() == HttpResponseParser::State::Complete ||
        parser_.GetState() == HttpResponseParser::State::Failed) {
        Conclude();
    }
}

void QtHttpTransfer::OnSocketError(QAbstractSocket::SocketError error) {
    if (!socket_) {
        return;
    }
    if (error != QAbstractSocket::RemoteHostClosedError) {
        const QNetworkReply::NetworkError failure = ErrorFor(error, viaProxy_);
        FailWith(static_cast<int>(failure), DescribeError(failure));
        return;
    }
    // The peer closed: what it sent before still counts.
    parser_.Feed(socket_->readAll());
    if (parser_.GetState() == HttpResponseParser::State::Complete ||
        parser_.GetState() == HttpResponseParser::State::Failed) {
        Conclude();
        return;
    }
    // A close before any byte arrived is a real failure, not an empty answer.
    if (parser_.NothingReceived()) {
        const QNetworkReply::NetworkError failure = ErrorFor(error, viaProxy_);
        FailWith(static_cast<int>(failure), DescribeError(failure));
        return;
    }
    // Some bytes came, but the parser was still waiting: end of input lets it settle the response
    // that the close delimited.
    parser_.EndOfInput();
    Conclude();
}

// This fires only if no DropConnection stopped the timer first, that is, when neither success nor
// failure came within the timeout.
void QtHttpTransfer::OnTimeout() {
    const QNetworkReply::NetworkError failure =
        viaProxy_ ? QNetworkReply::ProxyTimeoutError : QNetworkReply::TimeoutError;
    FailWith(static_cast<int>(failure), DescribeError(failure));
}

void QtHttpTransfer::Conclude() {
    // A parse failure is reported as a protocol failure with the parser's own text.
    if (parser_.GetState() == HttpResponseParser::State::Failed) {
        FailWith(static_cast<int>(QNetworkReply::ProtocolFailure), parser_.ErrorText());
        return;
    }
    const int status = parser_.StatusCode();
    // HTTP statuses from 400 up become errors whose response code is the status itself, for
    // example 404 with its reason phrase, or a German fallback when the phrase is empty.
    if (status >= 400) {
        QString reason = QString::fromLatin1(parser_.ReasonPhrase());
        if (reason.isEmpty()) {
            reason = QStringLiteral("Fehler des Servers");
        }
        FailWith(status, reason);
        return;
    }
    DropConnection();
    // The body is decoded by the charset of the Content-Type header before it is offered through
    // GetChunk.
    body_ = DecodeReplyBody(parser_.Body(), parser_.Header("content-type"));
    bodyReady_ = true;
    const quint64 generation = generation_;
    // Out of the socket's signal: the handler may start the next request.
    QTimer::singleShot(0, this, [this, generation] {
        ReportState(TransferState::kResponseCompleted, generation);
    });
}

void QtHttpTransfer::FailWith(int code, const QString& info) {
    // The connection is dropped before recording the failure, which also stops the timer so it
    // cannot report a second error.
    DropConnection();
    responseCode_ = code;
    responseInfo_ = info;
    const quint64 generation = generation_;
    QTimer::singleShot(0, this,
                       [this, generation] { ReportState(TransferState::kError, generation); });
}

void QtHttpTransfer::ReportState(int state, quint64 generation) {
    // Stale generations are dropped. With no handler set, the report is lost as well and
    // executing_ stays as it was.
    if (generation != generation_ || !stateHandler_) {
        return;
    }
    // Only an error ends executing here; after success the transfer stays executing until GetChunk
    // hands out its empty chunk.
    if (state == TransferState::kError) {
        executing_ = false;
    }
    stateHandler_(state);
}

void QtHttpTransfer::Cancel() {
    // The generation bump silences any report already queued, and clearing executing_ lets callers
    // waiting on StillExecuting stop.
    ++generation_;
    DropConnection();
    executing_ = false;
    bodyReady_ = false;
    body_.clear();
    readPosition_ = 0;
}

BodyChunk QtHttpTransfer::GetChunk(int maxCharacters) {
    // Before a completed response, or after the body has been fully read, every call returns an
    // error chunk instead of text.
    if (!bodyReady_) {
        return {.text = {},
                .errorNumber = kNoBodyError,
                .errorDescription = QStringLiteral("Keine Antwortdaten zum Lesen vorhanden")};
    }
    BodyChunk chunk;
    // Pieces follow the read position. A 10-character body read with maxCharacters 4 gives 4, 4, 2
    // and then an empty chunk.
    chunk.text = body_.mid(readPosition_, maxCharacters);
    readPosition_ += chunk.text.size();
    if (chunk.text.isEmpty()) {
        // Everything has been read: the transfer is over.
        executing_ = false;
        bodyReady_ = false;
        body_.clear();
    }
    return chunk;
}

} // namespace tarnpost
