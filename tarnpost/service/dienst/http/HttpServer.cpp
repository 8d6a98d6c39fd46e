#include "dienst/http/HttpServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace tarnpost::service {
namespace {

constexpr qint64 kMaxPendingOutput = 1024 * 1024;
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

} // namespace

// One client connection; deletes itself when the connection is gone.
class HttpConnection final : public QObject {
public:
    HttpConnection(quint64 id, QTcpSocket* socket, HttpServer* server)
        : id_(id)
        , socket_(socket)
        , peer_(socket->peerAddress())
        , server_(server)
        , limits_(server->limits_)
        , reader_(limits_.maxRequestHeadBytes) {
        socket_->setParent(this);
        // Pipelined requests wait here while one is being answered; beyond
        // this the kernel's window holds the client back.
        socket_->setReadBufferSize(2 * static_cast<qint64>(limits_.maxRequestHeadBytes));
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &HttpConnection::TimedOut);
        connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::Read);
        connect(socket_, &QTcpSocket::disconnected, this, &HttpConnection::Finish);
        connect(socket_, &QTcpSocket::errorOccurred, this, &HttpConnection::Finish);
        WaitForRequest();
        if (socket_->bytesAvailable() > 0) {
            Read();
        }
    }

    ~HttpConnection() override { socket_->disconnect(this); }
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    [[nodiscard]] bool IsIdle() const { return phase_ == Phase::kIdle; }
    [[nodiscard]] const QHostAddress& Peer() const { return peer_; }

    void Abort() { socket_->abort(); }

    void Deliver(const HttpResponse& response) {
        if (phase_ != Phase::kBusy) {
            return;
        }
        ++served_;
        const bool keepAlive = keepAlive_ && served_ < limits_.maxRequestsPerConnection;
        if (!Answer(response, keepAlive, headRequest_)) {
            return;
        }
        WaitForRequest();
        Read();
    }

private:
    enum class Phase { kIdle, kReceiving, kBusy, kClosing };

    void Read() {
        if (phase_ == Phase::kClosing) {
            socket_->readAll(); // the answer is out; whatever follows is not read
            return;
        }
        if (phase_ == Phase::kBusy) {
            return; // read once the answer is out
        }
        const QByteArray data = socket_->readAll();
        if (!data.isEmpty() && phase_ == Phase::kIdle) {
            idleUsedMs_ += idleSince_.elapsed();
            phase_ = Phase::kReceiving;
            timer_.start(limits_.requestTimeoutMs);
        }
        reader_.Feed(data);
        HttpRequestReader::Result next = reader_.Next();
        switch (next.state) {
        case HttpRequestReader::State::kNeedMore:
            if (phase_ == Phase::kReceiving && !reader_.HasPartialRequest()) {
                WaitForRequest(); // only blank lines came
            }
            return;
        case HttpRequestReader::State::kError: {
            HttpResponse response;
            response.status = next.errorStatus;
            Answer(response, false, false);
            return;
        }
        case HttpRequestReader::State::kRequest:
            phase_ = Phase::kBusy;
            timer_.stop();
            keepAlive_ = next.head.keepAlive;
            headRequest_ = next.head.method == "HEAD";
            server_->Dispatch(id_, HttpRequest{std::move(next.head), peer_});
            return;
        }
    }

    // False when the connection closes after this answer.
    bool Answer(const HttpResponse& response, bool keepAlive, bool headRequest) {
        socket_->write(SerialiseResponse(response, keepAlive, headRequest));
        if (!keepAlive || socket_->bytesToWrite() > kMaxPendingOutput) {
            Close();
            return false;
        }
        return true;
    }

    // Idle until the next request's first byte, within what is left of the
    // connection's waiting time.
    void WaitForRequest() {
        const qint64 left = limits_.keepAliveIdleMs - idleUsedMs_;
        if (left <= 0) {
            Close();
            return;
        }
        phase_ = Phase::kIdle;
        idleSince_.start();
        timer_.start(static_cast<int>(left));
    }

    void TimedOut() {
        switch (phase_) {
        case Phase::kClosing:
            socket_->abort();
            return;
        case Phase::kReceiving: {
            HttpResponse response;
            response.status = 408;
            Answer(response, false, false);
            return;
        }
        case Phase::kIdle:
            Close();
            return;
        case Phase::kBusy:
            return;
        }
    }

    // Sends what is written, then closes; a client that does not take it
    // within the grace period is cut off.
    void Close() {
        phase_ = Phase::kClosing;
        timer_.start(kCloseGraceMs);
        socket_->disconnectFromHost();
    }

    void Finish() {
        if (finished_) {
            return;
        }
        finished_ = true;
        phase_ = Phase::kClosing;
        timer_.stop();
        server_->Forget(id_, peer_);
        deleteLater();
    }

    quint64 id_;
    QTcpSocket* socket_;
    QHostAddress peer_;
    HttpServer* server_;
    const HttpLimits& limits_;
    HttpRequestReader reader_;
    QTimer timer_;
    QElapsedTimer idleSince_;
    qint64 idleUsedMs_ = 0;
    Phase phase_ = Phase::kIdle;
    int served_ = 0;
    bool keepAlive_ = true;
    bool headRequest_ = false;
    bool finished_ = false;
};

namespace {

void Refuse(QTcpSocket* socket) {
    HttpResponse busy;
    busy.status = 503;
    socket->write(SerialiseResponse(busy, false, false));
    socket->disconnectFromHost();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
}

} // namespace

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

HttpServer::HttpServer(HttpLimits limits, HttpHandler handler, HttpLaneChooser sendsMail,
                       QObject* parent)
    : QObject(parent)
    , limits_(std::move(limits))
    , handler_(std::move(handler))
    , sendsMail_(std::move(sendsMail)) {
    const int cores = std::max(2, QThread::idealThreadCount());
    workers_.setMaxThreadCount(limits_.workerThreads > 0 ? limits_.workerThreads : cores);
    mailWorkers_.setMaxThreadCount(std::max(1, limits_.mailThreads));
    // Threads stay: each keeps its own database connection.
    workers_.setExpiryTimeout(-1);
    mailWorkers_.setExpiryTimeout(-1);
    connect(&server_, &QTcpServer::newConnection, this, &HttpServer::AcceptConnections);
}

HttpServer::~HttpServer() {
    Close();
    workers_.waitForDone();
    mailWorkers_.waitForDone();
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
    const QList<HttpConnection*> open = connections_.values();
    for (HttpConnection* connection : open) {
        connection->Abort();
    }
}

void HttpServer::RunInBackground(std::function<void()> job) {
    mailWorkers_.start(std::move(job));
}

void HttpServer::AcceptConnections() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        const bool counted = !limits_.exemptPeers.contains(peer);
        if ((counted && perClient_.value(peer) >= limits_.maxConnectionsPerClient) ||
            (connections_.size() >= limits_.maxConnections && !CloseAnIdleConnection())) {
            Refuse(socket);
            continue;
        }
        if (counted) {
            ++perClient_[peer];
        }
        const quint64 id = ++nextId_;
        auto* connection = new HttpConnection(id, socket, this);
        connection->setParent(this);
        connections_.insert(id, connection);
    }
}

bool HttpServer::CloseAnIdleConnection() {
    for (HttpConnection* connection : std::as_const(connections_)) {
        if (connection->IsIdle()) {
            connection->Abort(); // Finish() forgets it
            return true;
        }
    }
    return false;
}

void HttpServer::Dispatch(quint64 id, const HttpRequest& request) {
    QThreadPool& pool = sendsMail_ && sendsMail_(request) ? mailWorkers_ : workers_;
    pool.start([this, id, request] {
        const HttpResponse response = handler_(request);
        QMetaObject::invokeMethod(
            this, [this, id, response] { Deliver(id, response); }, Qt::QueuedConnection);
    });
}

void HttpServer::Deliver(quint64 id, const HttpResponse& response) {
    if (HttpConnection* connection = connections_.value(id)) {
        connection->Deliver(response);
    }
}

void HttpServer::Forget(quint64 id, const QHostAddress& peer) {
    connections_.remove(id);
    const auto counted = perClient_.find(peer);
    if (counted != perClient_.end() && --counted.value() <= 0) {
        perClient_.erase(counted);
    }
}

} // namespace tarnpost::service
