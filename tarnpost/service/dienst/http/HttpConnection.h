// One client connection of HttpServer, on the server's thread; deletes
// itself when the connection is gone.
//
// It waits for a request, reads its head, hands it to the server and waits
// for the answer; meanwhile pipelined requests wait in the socket's bounded
// buffer. Each request must arrive whole within requestTimeoutMs from the
// moment the connection starts waiting for it (else 408); waiting without a
// byte also uses up the connection's keep-alive time (keepAliveIdleMs in
// total over its life, an answer does not refill it).
#pragma once

#include "dienst/ServiceSettings.h"
#include "dienst/http/HttpRequestReader.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>

#include <limits>

class QTcpSocket;

namespace tarnpost::service {

class HttpServer;
struct HttpResponse;

class HttpConnection final : public QObject {
public:
    HttpConnection(quint64 id, QTcpSocket* socket, QString network, HttpServer* server);
    ~HttpConnection() override;
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    [[nodiscard]] const QHostAddress& Peer() const { return peer_; }
    [[nodiscard]] const QString& Network() const { return network_; }
    // Waiting for a request or in the middle of one: may be closed to make
    // room. Never while its request is answered.
    [[nodiscard]] bool IsWaiting() const;
    // Milliseconds since the peer last sent a byte (or connected).
    [[nodiscard]] qint64 SilentMs() const { return lastByte_.elapsed(); }

    void Abort();
    void Deliver(const HttpResponse& response);
    // Acts on a deadline that has passed by `nowMs` (QDeadlineTimer's clock).
    void CheckDeadline(qint64 nowMs);

private:
    enum class Phase { kIdle, kReceiving, kBusy, kClosing };

    void Read();
    // False when the connection closes after this answer.
    bool Answer(const HttpResponse& response, bool keepAlive, bool headRequest);
    void WaitForRequest();
    void SetDeadline(qint64 inMs);
    void ClearDeadline() { deadlineMs_ = kNoDeadline; }
    void TimedOut();
    void Close();
    void Finish();

    quint64 id_;
    QTcpSocket* socket_;
    QHostAddress peer_;
    QString network_;
    HttpServer* server_;
    const HttpLimits& limits_;
    HttpRequestReader reader_;
    static constexpr qint64 kNoDeadline = std::numeric_limits<qint64>::max();
    // The server checks every connection's deadline from one timer: a
    // timer of its own per connection costs Qt a walk through the list of
    // all timers on every start and stop, which thousands of held
    // connections turn into most of the service's work.
    qint64 deadlineMs_ = kNoDeadline;
    QElapsedTimer waitingSince_; // since the connection waits for its next request
    QElapsedTimer lastByte_;
    qint64 idleUsedMs_ = 0;
    Phase phase_ = Phase::kIdle;
    int served_ = 0;
    bool keepAlive_ = true;
    bool headRequest_ = false;
    bool finished_ = false;
};

} // namespace tarnpost::service
