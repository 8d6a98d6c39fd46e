#include "TcpPop3Socket.h"

#include "Pop3Engine.h"
#include "marelkon/Windows1252.h"

#include <QTcpSocket>

namespace kontoblick {

TcpPop3Socket::TcpPop3Socket(QObject* parent)
    : QObject(parent)
    , socket_(new QTcpSocket(this)) {
    connect(socket_, &QTcpSocket::readyRead, this, &TcpPop3Socket::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &TcpPop3Socket::OnDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TcpPop3Socket::OnError);
}

void TcpPop3Socket::Connect(const QString& host, quint16 port) {
    Close();
    socket_->connectToHost(host, port);
}

void TcpPop3Socket::Send(const QByteArray& bytes) {
    if (IsOpen()) {
        socket_->write(bytes);
    }
}

void TcpPop3Socket::Close() {
    closing_ = true;
    socket_->abort();
    closing_ = false;
}

bool TcpPop3Socket::IsOpen() const {
    return socket_->state() != QAbstractSocket::UnconnectedState &&
           socket_->state() != QAbstractSocket::ClosingState;
}

SocketFailure TcpPop3Socket::FailureKind(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return SocketFailure::Refused;
    case QAbstractSocket::HostNotFoundError:
        return SocketFailure::HostNotFound;
    default:
        return SocketFailure::Network;
    }
}

void TcpPop3Socket::OnReadyRead() {
    const QByteArray bytes = socket_->readAll();
    if (engine_ != nullptr && !bytes.isEmpty()) {
        engine_->HandleReply(marelkon::FromWindows1252(bytes));
    }
}

void TcpPop3Socket::OnDisconnected() {
    if (!closing_ && engine_ != nullptr) {
        engine_->HandleConnectionClosed();
    }
}

void TcpPop3Socket::OnError(QAbstractSocket::SocketError error) {
    // A close by the server also arrives as disconnected(), handled there.
    if (closing_ || engine_ == nullptr || error == QAbstractSocket::RemoteHostClosedError) {
        return;
    }
    engine_->HandleConnectionFailure(FailureKind(error), socket_->errorString());
}

} // namespace kontoblick
