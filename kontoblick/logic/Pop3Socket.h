// Seam: the one TCP connection to the POP3 server.
//
// Connect is asynchronous: nothing waits for it; the server's greeting is the
// first thing that arrives. The backend reports what happens on the line to
// its owner (data, a close by the server, a failure); a Close() by the caller
// never reports anything. The real backend is a QTcpSocket; tests record.
#pragma once

#include <QByteArray>
#include <QString>

namespace kontoblick {

// Why a connection ended without the caller closing it.
enum class SocketFailure {
    Refused,      // nothing listens on that port
    HostNotFound, // the name does not resolve
    Network,      // any other network error
};

class Pop3Socket {
public:
    virtual ~Pop3Socket() = default;
    Pop3Socket() = default;
    Pop3Socket(const Pop3Socket&) = delete;
    Pop3Socket& operator=(const Pop3Socket&) = delete;

    // Closes whatever was open, then starts connecting.
    virtual void Connect(const QString& host, quint16 port) = 0;
    // Queues bytes for sending; ignored when nothing is open.
    virtual void Send(const QByteArray& bytes) = 0;
    // Closes the connection at once, whatever its state; reports nothing.
    virtual void Close() = 0;
    // True while connecting or connected.
    [[nodiscard]] virtual bool IsOpen() const = 0;
};

} // namespace kontoblick
