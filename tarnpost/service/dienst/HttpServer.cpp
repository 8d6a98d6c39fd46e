/*
 * Serves HTTP/1.1 over TCP. HttpServer accepts sockets and wraps each in an HttpConnection, which
 * feeds the bytes it receives into an HttpRequestReader, passes each complete head to the shared
 * handler and writes back SerialiseResponse's bytes. One timer per connection covers both the
 * request timeout and, once closing, the grace period before an abort. Each connection reports its
 * end once through onClosed, which keeps openConnections_ in step with the limit that
 * AcceptConnections checks.
 */
#include "dienst/HttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace tarnpost::service {
namespace {

// Once more than 1 MiB waits unsent after an answer, the connection closes instead of reading
// further requests, so a client that does not read cannot grow the buffer.
constexpr qint64 kMaxPendingOutput = 1024 * 1024;
// Milliseconds a closing or rejected socket may take to drain before it is aborted.
constexpr int kCloseGraceMs = 2'000;

QByteArray ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

// One client connection; deletes itself when the connection is gone.
class HttpConnection final : public QObject {
public:
    HttpConnection(QTcpSocket* socket, const HttpLimits& limits, const HttpHandler& handler,
                   std::function<void()> onClosed)
        : socket_(socket)
        , reader_(limits.maxRequestHeadBytes)
        , handler_(handler)
        , onClosed_(std::move(onClosed)) {
        socket_->setParent(this);
        timer_.setSingleShot(true);
        timer_.setInterval(limits.requestTimeoutMs);
        connect(&timer_, &QTimer::timeout, this, &HttpConnection::TimedOut);
        connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::Read);
        connect(socket_, &QTcpSocket::disconnected, this, &HttpConnection::Finish);
        connect(socket_, &QTcpSocket::errorOccurred, this, &HttpConnection::Finish);
        timer_.start();
        // Bytes that arrived before readyRead was connected would otherwise wait for the next
        // signal.
        if (socket_->bytesAvailable() > 0) {
            Read();
        }
    }

    ~HttpConnection() override { socket_->disconnect(this); }
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

private:
    void Read() {
        const QByteArray data = socket_->readAll();
        // The socket is still drained, but after Close no further requests are parsed.
        if (closing_) {
            return; // the answer is out; whatever follows is not read
        }
        reader_.Feed(data);
        // Pipelined requests in one read are answered in order; the loop stops when the reader
        // needs more bytes or an answer has started closing.
        while (!closing_) {
            HttpRequestReader::Result next = reader_.Next();
            if (next.state == HttpRequestReader::State::kNeedMore) {
                break;
            }
            if (next.state == HttpRequestReader::State::kError) {
                HttpResponse response;
                response.status = next.errorStatus;
                Answer(response, false, false);
                break;
            }
            const HttpResponse response = handler_(next.head, socket_->peerAddress());
            Answer(response, next.head.keepAlive, next.head.method == "HEAD");
        }
    }

    void Answer(const HttpResponse& response, bool keepAlive, bool headRequest) {
        socket_->write(SerialiseResponse(response, keepAlive, headRequest));
        // A keep-alive answer restarts the timer, so the timer then measures the idle time until
        // the next request.
        if (!keepAlive || socket_->bytesToWrite() > kMaxPendingOutput) {
            Close();
            return;
        }
        timer_.start();
    }

    // While closing, the timeout marks the end of the grace period; otherwise it is the request
    // timeout.
    void TimedOut() {
        if (closing_) {
            socket_->abort();
            return;
        }
        // Only a client with a partly sent request hears 408; an idle keep-alive connection is
        // closed silently.
        if (reader_.HasPartialRequest()) {
            HttpResponse response;
            response.status = 408;
            Answer(response, false, false);
        } else {
            Close();
        }
    }

    // Sends what is written, then closes; a client that does not take it
    // within the grace period is cut off.
    void Close() {
        closing_ = true;
        timer_.start(kCloseGraceMs);
        socket_->disconnectFromHost();
    }

    // Both disconnected and errorOccurred lead here, possibly for one socket, so the flag keeps
    // onClosed_ from decrementing the count twice.
    void Finish() {
        if (finished_) {
            return;
        }
        finished_ = true;
        timer_.stop();
        onClosed_();
        deleteLater();
    }

    QTcpSocket* socket_;
    HttpRequestReader reader_;
    const HttpHandler& handler_;
    std::function<void()> onClosed_;
    QTimer timer_;
    bool closing_ = false;
    bool finished_ = false;
};

} // namespace

// Content-Type appears only with a body, and Content-Length always appears; for a HEAD request it
// keeps the body's length but the body bytes are left out.
QByteArray SerialiseResponse(const HttpResponse& response, bool keepAlive, bool headRequest) {
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                       ReasonPhrase(response.status) + "\r\n";
    if (!response.body.isEmpty()) {
        bytes += "Content-Type: " + response.contentType + "\r\n";
    }
    if (!response.allow.isEmpty()) {
        bytes += "Allow: " + response.allow + "\r\n";
    }
    bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    bytes += "Cache-Control: no-store\r\n";
    bytes += "X-Content-Type-Options: nosniff\r\n";
    bytes += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    bytes += "\r\n";
    if (!headRequest) {
        bytes += response.body;
    }
    return bytes;
}

HttpServer::HttpServer(HttpLimits limits, HttpHandler handler, QObject* parent)
    : QObject(parent)
    , limits_(limits)
    , handler_(std::move(handler)) {
    connect(&server_, &QTcpServer::newConnection, this, &HttpServer::AcceptConnections);
}

bool HttpServer::Listen(const QHostAddress& address, quint16 port, QString* error) {
    if (!server_.listen(address, port)) {
        *error = QStringLiteral("Der Dienst kann nicht auf %1 Port %2 lauschen: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(server_.errorString());
        return false;
    }
    return true;
}

quint16 HttpServer::Port() const {
    return server_.serverPort();
}

void HttpServer::Close() {
    server_.close();
    // Aborting ends each connection at once, without draining its pending output.
    const auto connections = findChildren<QObject*>(Qt::FindDirectChildrenOnly);
    for (QObject* connection : connections) {
        if (auto* socket = connection->findChild<QTcpSocket*>()) {
            socket->abort();
        }
    }
}

void HttpServer::AcceptConnections() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Over the limit, the client still gets a 503, and the socket deletes itself on disconnect
        // or is aborted after the grace period; it never counts as open.
        if (openConnections_ >= limits_.maxConnections) {
            HttpResponse busy;
            busy.status = 503;
            socket->write(SerialiseResponse(busy, false, false));
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
            continue;
        }
        ++openConnections_;
        // The lambda undoes the increment when the connection finishes; the connection keeps a
        // reference to this server's handler_, which lives as long as the server that parents it.
        auto* connection =
            new HttpConnection(socket, limits_, handler_, [this] { --openConnections_; });
        connection->setParent(this);
    }
}

} // namespace tarnpost::service
