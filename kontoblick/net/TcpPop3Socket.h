// Pop3Socket over a QTcpSocket, with its events delivered to a Pop3Engine on
// the thread of the event loop: arrived bytes (all that is pending) as
// Windows-1252 text to HandleReply, a close by the server to
// HandleConnectionClosed, a failure to HandleConnectionFailure.
#pragma once

#include "Pop3Socket.h"

#include <QAbstractSocket>
#include <QObject>

class QTcpSocket;

namespace kontoblick {

class Pop3Engine;

class TcpPop3Socket final : public QObject, public Pop3Socket {
    Q_OBJECT
public:
    explicit TcpPop3Socket(QObject* parent = nullptr);

    // Where the events go; set once, before the first Connect.
    void SetEngine(Pop3Engine* engine) { engine_ = engine; }

    void Connect(const QString& host, quint16 port) override;
    void Send(const QByteArray& bytes) override;
    void Close() override;
    [[nodiscard]] bool IsOpen() const override;

    [[nodiscard]] static SocketFailure FailureKind(QAbstractSocket::SocketError error);

private:
    void OnReadyRead();
    void OnDisconnected();
    void OnError(QAbstractSocket::SocketError error);

    QTcpSocket* socket_;
    Pop3Engine* engine_ = nullptr;
    // Set while this side closes, so its own close is not reported.
    bool closing_ = false;
};

} // namespace kontoblick
