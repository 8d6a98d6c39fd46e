/*
 * Owns a fresh QSslSocket for each connection and turns its Qt signals into calls on the
 * Pop3Engine. Every call is queued through Deliver, so the engine handles them one after another.
 * Connect replaces any earlier socket, raises connection_ and wires five signals, while Close
 * disconnects and discards the socket together with the queue. A certificate failure sets
 * certificatePaused_ and reaches the engine one event-loop turn later, and the handshake goes on
 * only when ContinueWithCertificate is called. The static helpers map Qt's socket and certificate
 * errors to the engine's own enums.
 */
#include "TcpPop3Socket.h"

#include "Pop3Engine.h"
#include "VerifyingTlsConfiguration.h"
#include "marelkon/Windows1252.h"

#include <QSslCipher>
#include <QSslSocket>
#include <QTimer>

namespace kontoblick {

namespace {

// All chain and trust errors fold into UnknownIssuer, and any error not listed becomes Other.
CertificateProblem ProblemOf(QSslError::SslError error) {
    switch (error) {
    case QSslError::HostNameMismatch:
        return CertificateProblem::HostNameMismatch;
    case QSslError::SelfSignedCertificate:
        return CertificateProblem::SelfSigned;
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::InvalidCaCertificate:
        return CertificateProblem::UnknownIssuer;
    case QSslError::CertificateExpired:
        return CertificateProblem::Expired;
    case QSslError::CertificateNotYetValid:
        return CertificateProblem::NotYetValid;
    case QSslError::CertificateRevoked:
        return CertificateProblem::Revoked;
    case QSslError::NoPeerCertificate:
        return CertificateProblem::NoCertificate;
    default:
        return CertificateProblem::Other;
    }
}

} // namespace

TcpPop3Socket::TcpPop3Socket(QObject* parent)
    : QObject(parent)
    , configuration_(VerifyingTlsConfiguration()) {}

TcpPop3Socket::~TcpPop3Socket() {
    // With engine_ cleared first, Deliver stops calling the engine from here on.
    engine_ = nullptr;
    Close();
}

void TcpPop3Socket::Connect(const QString& host, quint16 port, bool implicitTls) {
    Close();
    // A deferred certificate event compares its captured number against this one.
    ++connection_;
    socket_ = new QSslSocket(this);
    socket_->setSslConfiguration(configuration_);
    // The certificate's name is checked against the host exactly as given here.
    socket_->setPeerVerifyName(host);
    // A certificate that fails the check halts the handshake until the
    // engine has decided, outside the socket's own signal.
    socket_->setPauseMode(QAbstractSocket::PauseOnSslErrors);
    connect(socket_, &QSslSocket::readyRead, this, &TcpPop3Socket::OnReadyRead);
    connect(socket_, &QSslSocket::encrypted, this, &TcpPop3Socket::OnEncrypted);
    connect(socket_, &QSslSocket::sslErrors, this, &TcpPop3Socket::OnSslErrors);
    connect(socket_, &QSslSocket::disconnected, this, &TcpPop3Socket::OnDisconnected);
    connect(socket_, &QSslSocket::errorOccurred, this, &TcpPop3Socket::OnError);
    // Implicit TLS handshakes right away; otherwise the connection starts plain and StartTls
    // upgrades it later.
    if (implicitTls) {
        socket_->connectToHostEncrypted(host, port);
    } else {
        socket_->connectToHost(host, port);
    }
}

void TcpPop3Socket::StartTls() {
    if (IsOpen()) {
        socket_->startClientEncryption();
    }
}

void TcpPop3Socket::ContinueWithCertificate() {
    // Only acts while the handshake is paused on errors; a second call, or one after Close, is
    // ignored.
    if (socket_ == nullptr || !certificatePaused_) {
        return;
    }
    certificatePaused_ = false;
    // Without arguments, ignoreSslErrors accepts every error reported for this handshake, and
    // resume lets the handshake go on.
    socket_->ignoreSslErrors();
    socket_->resume();
}

void TcpPop3Socket::Send(const QByteArray& bytes) {
    if (IsOpen()) {
        socket_->write(bytes);
    }
}

void TcpPop3Socket::Close() {
    // The queue is cleared even when there is no socket, so no event of the ended connection is
    // delivered.
    pending_.clear();
    certificatePaused_ = false;
    if (socket_ == nullptr) {
        return;
    }
    // Nothing of this connection reaches the engine any more; the socket may
    // be inside one of its own signals, so it goes later.
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
}

bool TcpPop3Socket::IsOpen() const {
    // Every state other than unconnected and closing counts as open, including host lookup and
    // connecting.
    return socket_ != nullptr && socket_->state() != QAbstractSocket::UnconnectedState &&
           socket_->state() != QAbstractSocket::ClosingState;
}

SocketFailure TcpPop3Socket::FailureKind(QAbstractSocket::SocketError error) {
    // Only refused, unknown host and the three TLS errors are told apart; everything else,
    // timeouts included, is Network.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return SocketFailure::Refused;
    case QAbstractSocket::HostNotFoundError:
        return SocketFailure::HostNotFound;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return SocketFailure::Tls;
    default:
        return SocketFailure::Network;
    }
}

ServerCertificate TcpPop3Socket::DescribeCertificate(const QSslCertificate& certificate,
                                                     const QList<QSslError>& errors) {
    ServerCertificate described;
    if (!certificate.isNull()) {
        // The SHA-256 digest as uppercase hex pairs joined by colons.
        described.fingerprint =
            QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':'))
                .toUpper();
        described.subject = certificate.subjectDisplayName();
        described.issuer = certificate.issuerDisplayName();
        described.expiry = certificate.expiryDate();
    }
    // Each problem is listed once however many errors map to it, while each unmapped error also
    // keeps its own Qt text.
    for (const QSslError& error : errors) {
        const CertificateProblem problem = ProblemOf(error.error());
        if (problem == CertificateProblem::Other) {
            described.otherDetails.append(error.errorString());
        }
        if (!described.problems.contains(problem)) {
            described.problems.append(problem);
        }
    }
    return described;
}

void TcpPop3Socket::Deliver(std::function<void(Pop3Engine&)> event) {
    pending_.push_back(std::move(event));
    // A call made from inside an engine handler only queues its event, and the outer loop below
    // delivers it after the current one, keeping the order.
    if (delivering_) {
        return;
    }
    delivering_ = true;
    // The loop stops while engine_ is null, leaving the events in the queue.
    while (!pending_.empty() && engine_ != nullptr) {
        // The event is taken out before it runs, so anything queued during the call goes behind
        // it.
        const auto next = std::move(pending_.front());
        pending_.pop_front();
        next(*engine_);
    }
    delivering_ = false;
}

void TcpPop3Socket::OnReadyRead() {
    // The bytes are read when the engine is ready for them, so that one
    // arrival carries all that is pending by then.
    Deliver([this](Pop3Engine& engine) {
        // Close may have run while this event waited.
        if (socket_ == nullptr) {
            return;
        }
        const QByteArray bytes = socket_->readAll();
        // An empty read means an earlier queued read already took the bytes.
        if (!bytes.isEmpty()) {
            engine.HandleReply(marelkon::FromWindows1252(bytes));
        }
    });
}

void TcpPop3Socket::OnEncrypted() {
    TlsDetails details;
    details.protocol = socket_->sessionCipher().protocolString();
    details.cipher = socket_->sessionCipher().name();
    // Described with no errors: once the handshake is done the certificate carries no problems
    // here, even one accepted earlier.
    details.certificate = DescribeCertificate(socket_->peerCertificate(), {});
    Deliver([details](Pop3Engine& engine) { engine.HandleEncrypted(details); });
}

void TcpPop3Socket::OnSslErrors(const QList<QSslError>& errors) {
    // Set at once, so ContinueWithCertificate works as soon as the engine hears of it.
    certificatePaused_ = true;
    const ServerCertificate certificate = DescribeCertificate(socket_->peerCertificate(), errors);
    // The socket pauses once this signal returns; the engine may ask the
    // user, so it hears of the certificate only then.
    const quint64 connection = connection_;
    QTimer::singleShot(0, this, [this, connection, certificate] {
        // The event is dropped if a new Connect came in between, or if Close or
        // ContinueWithCertificate cleared the pause.
        if (connection != connection_ || !certificatePaused_) {
            return;
        }
        Deliver(
            [certificate](Pop3Engine& engine) { engine.HandleCertificateProblem(certificate); });
    });
}

void TcpPop3Socket::OnDisconnected() {
    Deliver([](Pop3Engine& engine) { engine.HandleConnectionClosed(); });
}

void TcpPop3Socket::OnError(QAbstractSocket::SocketError error) {
    // A close by the server also arrives as disconnected(), handled there.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        return;
    }
    const SocketFailure failure = FailureKind(error);
    // The text is taken now, while socket_ still exists, because the event may run later.
    const QString detail = socket_->errorString();
    Deliver(
        [failure, detail](Pop3Engine& engine) { engine.HandleConnectionFailure(failure, detail); });
}

} // namespace kontoblick
