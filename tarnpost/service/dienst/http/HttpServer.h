// A small HTTP/1.1 server for the service's GET requests, on QTcpServer.
//
// The connections live on the thread that runs the server; the handler runs
// on a worker pool (one thread per core, a separate small pool for requests
// that send mail), so no request waits for another's hashing, database work
// or mail, and each answer goes out as soon as it is ready.
//
// Per connection one request at a time: pipelined requests wait in the
// socket's bounded buffer and are read once the answer before them is out.
// Limits: the head size of HttpLimits; requestTimeoutMs for a request to
// arrive whole; keepAliveIdleMs of waiting for requests in total per
// connection (an answer does not refill it) and maxRequestsPerConnection;
// maxConnectionsPerClient per peer address; maxConnections in all, where a
// new connection closes an idle kept-alive one before it is refused with
// 503; at most 1 MiB of answers waiting for a client that does not read.
// Malformed requests get their 4xx/5xx status and the connection is closed.
#pragma once

#include "dienst/ServiceSettings.h"
#include "dienst/http/HttpRequestReader.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QThreadPool>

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
    bool CloseAnIdleConnection();
    void Dispatch(quint64 id, const HttpRequest& request);
    void Deliver(quint64 id, const HttpResponse& response);
    void Forget(quint64 id, const QHostAddress& peer);

    HttpLimits limits_;
    HttpHandler handler_;
    HttpLaneChooser sendsMail_;
    QTcpServer server_;
    QThreadPool workers_;
    QThreadPool mailWorkers_;
    QHash<quint64, HttpConnection*> connections_;
    QHash<QHostAddress, int> perClient_;
    quint64 nextId_ = 0;
};

} // namespace tarnpost::service
