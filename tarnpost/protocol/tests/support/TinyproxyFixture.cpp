/*
 * Runs tinyproxy as a child process for tests, on a loopback port found by binding a throw-away
 * listener. Its configuration and pid file are written into a temporary folder. StartOnce waits
 * until the proxy accepts connections or the process ends, and Start retries up to three times
 * because the chosen port can be taken in between. Output is merged into one channel and gathered
 * into log_ by Stop and Log.
 */
#include "tarnpost/testing/TinyproxyFixture.h"

#include "marelkon/testing/HelperProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace tarnpost::testing {

namespace {

// Returns 0 on failure; the probe closes when it goes out of scope, which frees the port again for
// tinyproxy.
quint16 FreeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

} // namespace

TinyproxyFixture::TinyproxyFixture(QString user, QString password)
    : user_(std::move(user))
    , password_(std::move(password)) {
    // Merges stderr into stdout so Log() holds all of the process's output.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

TinyproxyFixture::~TinyproxyFixture() {
    Stop();
}

QString TinyproxyFixture::Executable() {
    // Searches PATH first, then /usr/sbin and /usr/bin, which a user's PATH may lack.
    QString path = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
    if (path.isEmpty()) {
        path = QStandardPaths::findExecutable(
            QStringLiteral("tinyproxy"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    }
    return path;
}

bool TinyproxyFixture::Start() {
    // Another process may take the chosen port before tinyproxy binds it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartOnce()) {
            return true;
        }
        // Stops a child that failed to come up and saves its output before the next try.
        Stop();
    }
    return false;
}

bool TinyproxyFixture::StartOnce() {
    port_ = FreeLoopbackPort();
    // The temporary folder may have failed to be created, so it is checked before use.
    if (port_ == 0 || !dir_.isValid()) {
        return false;
    }
    const QString configPath = dir_.filePath(QStringLiteral("tinyproxy.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // The single .arg(port_) fills %1; the three-argument .arg fills %2, %3 and %4 in order.
    const QString text = QStringLiteral("Port %1\n"
                                        "Listen 127.0.0.1\n"
                                        "Timeout 30\n"
                                        "MaxClients 20\n"
                                        "Allow 127.0.0.1\n"
                                        "BasicAuth %2 %3\n"
                                        "LogLevel Info\n"
                                        "PidFile \"%4\"\n")
                             .arg(port_)
                             .arg(user_, password_, dir_.filePath(QStringLiteral("tinyproxy.pid")));
    config.write(text.toUtf8());
    config.close();

    // -d keeps tinyproxy in the foreground, so QProcess keeps track of it and reads its output.
    process_.start(Executable(), {QStringLiteral("-d"), QStringLiteral("-c"), configPath});
    if (!process_.waitForStarted(5000)) {
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // A process that has already exited, for example after failing to bind, ends this attempt
        // at once.
        if (process_.state() != QProcess::Running) {
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        // Up to 200 ms per probe; a successful connection shows the proxy is listening.
        if (probe.waitForConnected(200)) {
            probe.disconnectFromHost();
            return true;
        }
        // Paces the loop by about 50 ms and gives the process's output a chance to arrive.
        process_.waitForReadyRead(50);
    }
    return false;
}

void TinyproxyFixture::Stop() {
    marelkon::testing::StopProcess(process_);
    // Collects the output left after the process was stopped.
    log_ += QString::fromLocal8Bit(process_.readAll());
}

QString TinyproxyFixture::Log() {
    // readAll drains the buffer, so each piece of output is appended only once.
    log_ += QString::fromLocal8Bit(process_.readAll());
    return log_;
}

} // namespace tarnpost::testing
