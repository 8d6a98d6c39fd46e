// Pop3Socket over a QSslSocket, plain TCP or TLS, with its events delivered
// to a Pop3Engine on the thread of the event loop: arrived bytes (all that is
// pending) as Windows-1252 text to HandleReply, the end of the handshake to
// HandleEncrypted, a certificate that failed the check to
// HandleCertificateProblem, a close by the server to HandleConnectionClosed,
// a failure to HandleConnectionFailure.
//
// Events reach the engine one at a time: one that comes while the engine is
// still busy with the previous one (a question box is open) waits its turn,
// and Close() drops the events of the connection it ends. Every connection
// gets a fresh QSslSocket, so nothing of an earlier one (an accepted
// certificate above all) carries over.
//
// Certificates are checked against the system's trust store and the host
// name given to Connect. For tests only, the environment variable
// KONTOBLICK_TEST_CA_FILE names a PEM file whose certificates are trusted in
// addition; the checks themselves stay as they are.
#pragma once

#include "Pop3Socket.h"
#include "TlsDetails.h"
#include "VerifyingTlsConfiguration.h"

#include <QAbstractSocket>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>

#include <deque>
#include <functional>

class QSslCertificate;
class QSslSocket;

namespace kontoblick {

class Pop3Engine;

class TcpPop3Socket final : public QObject, public Pop3Socket {
    Q_OBJECT
public:
    static constexpr const char* kTestCaVariable = kontoblick::kTestCaVariable;

    explicit TcpPop3Socket(QObject* parent = nullptr);
    ~TcpPop3Socket() override;
    TcpPop3Socket(const TcpPop3Socket&) = delete;
    TcpPop3Socket& operator=(const TcpPop3Socket&) = delete;

    // Where the events go; set once, before the first Connect.
    void SetEngine(Pop3Engine* engine) { engine_ = engine; }

    void Connect(const QString& host, quint16 port, bool implicitTls) override;
    void StartTls() override;
    void ContinueWithCertificate() override;
    void Send(const QByteArray& bytes) override;
    void Close() override;
    [[nodiscard]] bool IsOpen() const override;

    [[nodiscard]] static SocketFailure FailureKind(QAbstractSocket::SocketError error);
    // The certificate and the problems the check found with it.
    [[nodiscard]] static ServerCertificate DescribeCertificate(const QSslCertificate& certificate,
                                                               const QList<QSslError>& errors);

private:
    void OnReadyRead();
    void OnEncrypted();
    void OnSslErrors(const QList<QSslError>& errors);
    void OnDisconnected();
    void OnError(QAbstractSocket::SocketError error);
    // Hands `event` to the engine now, or after the event it is busy with.
    void Deliver(std::function<void(Pop3Engine&)> event);

    QSslConfiguration configuration_;
    QSslSocket* socket_ = nullptr;
    Pop3Engine* engine_ = nullptr;
    std::deque<std::function<void(Pop3Engine&)>> pending_;
    bool delivering_ = false;
    // Counts connections, so that a late call for an earlier one is dropped.
    quint64 connection_ = 0;
    // The handshake is paused on a certificate that failed the check.
    bool certificatePaused_ = false;
};

} // namespace kontoblick
