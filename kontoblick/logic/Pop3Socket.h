// Seam: the one connection to the POP3 server, plain TCP or TLS.
//
// Connect is asynchronous: nothing waits for it; the server's greeting is the
// first thing that arrives. With implicit TLS the connection is encrypted
// before anything else, and the greeting arrives after the backend reported
// the encryption. StartTls begins TLS on an open plain connection (after the
// server's "+OK" to STLS). Either way the backend checks the certificate
// against the system's trust store and the host name given to Connect; a
// certificate that fails the check is reported, and the handshake waits until
// the caller goes on with ContinueWithCertificate or closes the connection.
//
// The backend reports what happens on the line to its owner (data, the
// encryption, a certificate that failed the check, a close by the server, a
// failure), one event at a time; a Close() by the caller never reports
// anything. The real backend is a QSslSocket; tests record.
#pragma once

#include <QByteArray>
#include <QString>

namespace kontoblick {

// Why a connection ended without the caller closing it.
enum class SocketFailure {
    Refused,      // nothing listens on that port
    HostNotFound, // the name does not resolve
    Tls,          // the TLS handshake failed for another reason than the certificate
    Network,      // any other network error
};

class Pop3Socket {
public:
    virtual ~Pop3Socket() = default;
    Pop3Socket() = default;
    Pop3Socket(const Pop3Socket&) = delete;
    Pop3Socket& operator=(const Pop3Socket&) = delete;

    // Closes whatever was open, then starts connecting; with `implicitTls`
    // the handshake follows at once.
    virtual void Connect(const QString& host, quint16 port, bool implicitTls) = 0;
    // Begins the TLS handshake on the open plain connection.
    virtual void StartTls() = 0;
    // Goes on with a handshake whose certificate failed the check.
    virtual void ContinueWithCertificate() = 0;
    // Queues bytes for sending; ignored when nothing is open.
    virtual void Send(const QByteArray& bytes) = 0;
    // Closes the connection at once, whatever its state; reports nothing.
    virtual void Close() = 0;
    // True while connecting or connected.
    [[nodiscard]] virtual bool IsOpen() const = 0;
};

} // namespace kontoblick
