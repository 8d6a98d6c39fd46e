// A small HTTP/1.1 server for the service's GET requests, on QTcpServer.
//
// Each connection reads request heads with HttpRequestReader and answers
// them in order through the handler, keeping the connection open when the
// client asks for it. Limits: the head size of HttpLimits, at most
// maxConnections open connections (others get 503), requestTimeoutMs for a
// request to arrive whole and for an idle connection, and at most 1 MiB of
// answers waiting for a client that does not read. Malformed requests get
// their 4xx/5xx status and the connection is closed.
#pragma once

#include "dienst/HttpRequestReader.h"
#include "dienst/ServiceSettings.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <functional>

namespace tarnpost::service {

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray allow; // for 405: the methods that are allowed
};

using HttpHandler = std::function<HttpResponse(const HttpRequestHead&, const QHostAddress& peer)>;

// The bytes of a response: status line, headers, body (none for HEAD).
[[nodiscard]] QByteArray SerialiseResponse(const HttpResponse& response, bool keepAlive,
                                           bool headRequest);

class HttpServer final : public QObject {
    Q_OBJECT
public:
    HttpServer(HttpLimits limits, HttpHandler handler, QObject* parent = nullptr);

    // Listens on `address` and `port` (0 = a free one); `error` tells why not.
    [[nodiscard]] bool Listen(const QHostAddress& address, quint16 port, QString* error);
    [[nodiscard]] quint16 Port() const;
    // Stops listening and closes every connection.
    void Close();

private:
    void AcceptConnections();

    HttpLimits limits_;
    HttpHandler handler_;
    QTcpServer server_;
    int openConnections_ = 0;
};

} // namespace tarnpost::service
