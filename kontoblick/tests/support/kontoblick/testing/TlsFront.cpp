/*
 * Runs socat as a child process that terminates TLS on a loopback port and passes each connection
 * on to a plain backend port. Start first picks a free port, then launches socat and polls until
 * that port accepts a connection. The destructor stops the process.
 */
#include "kontoblick/testing/TlsFront.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace kontoblick::testing {

TlsFront::~TlsFront() {
    // Asks socat to end and waits up to 3 s; only if it is still running is it killed, with one
    // more wait of up to 3 s.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

bool TlsFront::Start(quint16 backendPort, const QString& certificateFile, const QString& keyFile,
                     QString* error) {
    {
        // Listening on port 0 lets the system choose a free port. The probe closes at the end of
        // the block so that socat can bind the same port, which stays free only if nothing else
        // takes it in between.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            *error = probe.errorString();
            return false;
        }
        port_ = probe.serverPort();
    }
    // Merging stderr into stdout lets the failure message below include socat's own complaints.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // fork makes socat handle each connection in a child of its own, so it keeps listening;
    // reuseaddr lets it bind the port the probe has just released; verify=0 means it asks no
    // certificate of the client.
    process_.start(QStringLiteral("socat"),
                   {QStringLiteral("OPENSSL-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork,cert=%2,"
                                   "key=%3,verify=0")
                        .arg(port_)
                        .arg(certificateFile, keyFile),
                    QStringLiteral("TCP:127.0.0.1:%1").arg(backendPort)});
    if (!process_.waitForStarted(5000)) {
        *error = QStringLiteral("socat does not start: ") + process_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // Each attempt waits up to 500 ms, then sleeps 50 ms. The loop stops early once socat has
    // exited, since the port can then never open.
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port_);
        if (socket.waitForConnected(500)) {
            return true;
        }
        if (process_.state() == QProcess::NotRunning) {
            break;
        }
        QThread::msleep(50);
    }
    *error = QStringLiteral("socat does not listen: ") + QString::fromLocal8Bit(process_.readAll());
    return false;
}

QString TlsFront::BaseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(port_);
}

} // namespace kontoblick::testing
