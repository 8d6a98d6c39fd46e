// The loopback end of the browser log-on (RFC 8252): a tiny HTTP listener on
// 127.0.0.1 and a free port that receives the provider's redirect.
//
// Each request's target goes to the handler, whose page is answered with
// "Connection: close". The listener stops when the handler says the awaited
// redirect came, when Stop() is called, or after `waitSeconds` (timedOut).
// It is outside input from any local program: at most kMaxConnections at
// once, kMaxRequestBytes of request head each, kConnectionSeconds for a
// connection to send its head; anything else is closed unanswered.
#pragma once

#include "OAuthLogOn.h"

#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class QTcpSocket;

namespace kontoblick {

class LoopbackRedirectListener final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<RedirectPage(const QString& target)>;
    static constexpr int kMaxConnections = 8;
    static constexpr qsizetype kMaxRequestBytes = 16 * 1024;
    static constexpr int kConnectionSeconds = 10;

    explicit LoopbackRedirectListener(QObject* parent = nullptr);
    ~LoopbackRedirectListener() override;

    // Listens; the port, or 0 with `failure` (German) set.
    quint16 Listen(Handler handler, int waitSeconds, QString* failure);
    void Stop();
    [[nodiscard]] bool IsListening() const { return server_.isListening(); }
    [[nodiscard]] int OpenConnections() const { return connections_; }

signals:
    void timedOut();

private:
    void Accept();
    void Serve(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, int status, const QByteArray& html);

    QTcpServer server_;
    QTimer wait_;
    Handler handler_;
    int connections_ = 0;
};

} // namespace kontoblick
