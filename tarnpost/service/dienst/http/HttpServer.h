// A small HTTP/1.1 server for the service's GET requests, on QTcpServer.
//
// The connections live on the thread that runs the server; the handler runs
// on a worker pool (one thread per core, a separate small pool for requests
// that send mail), so no request waits for another's hashing, database work
// or mail, and each answer goes out as soon as it is ready.
//
// Per connection one request at a time (see HttpConnection). Limits: the
// head size of HttpLimits; requestTimeoutMs for a request to arrive whole;
// keepAliveIdleMs of waiting for requests in total per connection and
// maxRequestsPerConnection; maxConnectionsPerClient per client network (an
// IPv4 address, an IPv6 /64; trusted proxies exempt); maxConnections in
// all. When all are taken, a new connection closes one that waits (idle or
// half-sent) from the network holding the most, the longest silent first;
// only when every one is being answered it gets 503. At most 1 MiB of
// answers waits for a client that does not read. Malformed requests get
// their 4xx/5xx status and the connection is closed.
#pragma once

#include "dienst/ServiceSettings.h"
#include "dienst/http/HttpRequestReader.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>

#include <functional>

namespace tarnpost::service {

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray allow; // for 405: the methods that are allowed
};

struct HttpRequest {
    HttpRequestHead head;
    QHostAddress peer;
};

// Runs on a worker thread; must be safe to call from several at once.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
// True for requests that belong on the mail pool.
using HttpLaneChooser = std::function<bool(const HttpRequest&)>;

// The bytes of a response: status line, headers, body (none for HEAD).
[[nodiscard]] QByteArray SerialiseResponse(const HttpResponse& response, bool keepAlive,
                                           bool headRequest);

class HttpConnection;

class HttpServer final : public QObject {
    Q_OBJECT
public:
    // A closing connection's last answer gets this long to leave.
    static constexpr int kCloseGraceMs = 2'000;
    // How often the connections' deadlines are checked: they end up to this late.
    static constexpr int kDeadlineCheckMs = 100;

    HttpServer(HttpLimits limits, HttpHandler handler, HttpLaneChooser sendsMail = {},
               QObject* parent = nullptr);
    // Closes every connection and waits for the workers.
    ~HttpServer() override;
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on `address` and `port` (0 = a free one); `error` tells why not.
    [[nodiscard]] bool Listen(const QHostAddress& address, quint16 port, QString* error);
    [[nodiscard]] quint16 Port() const;
    // Stops listening and closes every connection.
    void Close();
    // Runs `job` on the mail pool (for work besides requests, such as housekeeping).
    void RunInBackground(std::function<void()> job);

private:
    friend class HttpConnection;
    void AcceptConnections();
    bool MakeRoom();
    void Dispatch(quint64 id, const HttpRequest& request);
    void Deliver(quint64 id, const HttpResponse& response);
    void Forget(quint64 id, const QString& network);
    void CheckDeadlines();

    HttpLimits limits_;
    HttpHandler handler_;
    HttpLaneChooser sendsMail_;
    QTcpServer server_;
    QThreadPool workers_;
    QThreadPool mailWorkers_;
    QTimer deadlines_;
    QHash<quint64, HttpConnection*> connections_;
    QHash<QString, int> perNetwork_; // open connections by client network
    quint64 nextId_ = 0;
};

} // namespace tarnpost::service
