/*
 * Accepts TCP connections, admits each one under a per-network limit and a total limit, and keeps
 * the live HttpConnection objects in a hash by id. A connection hands its parsed request to
 * Dispatch(), which runs the handler on one of two thread pools and queues the response back to
 * the server's thread. There Deliver() looks the id up again, so the answer for a connection that
 * ended in the meantime is dropped. Connections report their end through Forget(), which maintains
 * the per-network counts, and one timer drives the deadlines of all connections.
 */
#include "dienst/http/HttpServer.h"

#include "dienst/ClientNetwork.h"
#include "dienst/http/HttpConnection.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace tarnpost::service {
namespace {

// Statuses not listed here are still serialised, with the generic phrase "Status".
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

namespace {

// A connection refused at admission gets a 503 without an HttpConnection. The socket deletes
// itself once it disconnects, and after the grace period it is aborted if the client has not taken
// the bytes.
void Refuse(QTcpSocket* socket) {
    HttpResponse busy;
    busy.status = 503;
    socket->write(SerialiseResponse(busy, false, false));
    socket->disconnectFromHost();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(HttpServer::kCloseGraceMs, socket, [socket] { socket->abort(); });
}

} // namespace

// Content-Length is always the size of the body, also for HEAD, where the body itself is left out.
// Content-Type is sent only when there is a body.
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
    // Without a configured count there are at least two worker threads, even where Qt reports a
    // single core.
    const int cores = std::max(2, QThread::idealThreadCount());
    workers_.setMaxThreadCount(limits_.workerThreads > 0 ? limits_.workerThreads : cores);
    mailWorkers_.setMaxThreadCount(std::max(1, limits_.mailThreads));
    // Threads stay: each keeps its own database connection.
    workers_.setExpiryTimeout(-1);
    mailWorkers_.setExpiryTimeout(-1);
    connect(&server_, &QTcpServer::newConnection, this, &HttpServer::AcceptConnections);
    deadlines_.setInterval(kDeadlineCheckMs);
    connect(&deadlines_, &QTimer::timeout, this, &HttpServer::CheckDeadlines);
    deadlines_.start();
}

HttpServer::~HttpServer() {
    Close();
    // Close() runs first, so jobs still running finish, but their queued Deliver calls find no
    // connection.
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
    // Iterates over a copy, because an aborted connection may remove itself from connections_
    // through Forget().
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
        // Exempt peers get an empty network, so the per-network limit neither counts nor refuses
        // them.
        const bool counted = !limits_.exemptPeers.contains(peer);
        const QString network = counted ? ClientNetwork(peer) : QString();
        // The per-network limit is checked first, so a network that is full is refused without
        // closing any other connection. MakeRoom() runs only once the total limit is reached.
        if ((counted && perNetwork_.value(network) >= limits_.maxConnectionsPerClient) ||
            (connections_.size() >= limits_.maxConnections && !MakeRoom())) {
            Refuse(socket);
            continue;
        }
        if (counted) {
            ++perNetwork_[network];
        }
        // Ids start at 1 and are never reused, so a late Deliver() for a closed connection cannot
        // reach a newer one.
        const quint64 id = ++nextId_;
        auto* connection = new HttpConnection(id, socket, network, this);
        connection->setParent(this);
        connections_.insert(id, connection);
    }
}

bool HttpServer::MakeRoom() {
    // The network that holds the most connections gives one up: the one
    // that has been silent longest, idle or in the middle of a request.
    // Trusted proxies (no network) carry everyone: theirs go last. A
    // connection whose request is being answered stays.
    HttpConnection* victim = nullptr;
    // Both start at -1, so the first waiting connection is taken even when it counts 0.
    int victimHeld = -1;
    qint64 victimSilentMs = -1;
    for (HttpConnection* connection : std::as_const(connections_)) {
        if (!connection->IsWaiting()) {
            continue;
        }
        // With networks A holding 5 and B holding 3, the longest-silent waiting connection of A
        // goes. An exempt connection counts 0 and is chosen only when no counted connection is
        // waiting.
        const int held =
            connection->Network().isEmpty() ? 0 : perNetwork_.value(connection->Network());
        const qint64 silentMs = connection->SilentMs();
        if (held > victimHeld || (held == victimHeld && silentMs > victimSilentMs)) {
            victim = connection;
            victimHeld = held;
            victimSilentMs = silentMs;
        }
    }
    // Every connection is busy answering, so the caller refuses the new one with 503.
    if (victim == nullptr) {
        return false;
    }
    victim->Abort(); // Finish() forgets it
    return true;
}

void HttpServer::CheckDeadlines() {
    // A connection that ends here is forgotten at once but deleted later:
    // the list stays valid while the connections act.
    const qint64 nowMs = QDeadlineTimer::current().deadline();
    const QList<HttpConnection*> open = connections_.values();
    for (HttpConnection* connection : open) {
        connection->CheckDeadline(nowMs);
    }
}

void HttpServer::Dispatch(quint64 id, const HttpRequest& request) {
    // Requests that the lane chooser marks go to the mail pool; without a chooser every request
    // goes to the workers.
    QThreadPool& pool = sendsMail_ && sendsMail_(request) ? mailWorkers_ : workers_;
    // The job holds its own copy of the request. Only the queued call, which runs on the server's
    // thread, touches the connection.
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

void HttpServer::Forget(quint64 id, const QString& network) {
    connections_.remove(id);
    const auto counted = perNetwork_.find(network);
    // The network's count drops by one and its entry is removed at zero, so perNetwork_ holds only
    // networks with open connections.
    if (counted != perNetwork_.end() && --counted.value() <= 0) {
        perNetwork_.erase(counted);
    }
}

} // namespace tarnpost::service
