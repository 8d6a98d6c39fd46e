/*
 * Runs a local nginx as a TLS front for tests. Start writes a configuration into a temporary
 * folder, launches nginx in the foreground with that folder as its prefix, and waits until the
 * port accepts connections. In HTTP mode nginx ends TLS, forwards requests to an upstream HTTP
 * port and logs one line per request for AccessLog. In stream mode it passes the decrypted bytes
 * to the upstream port. Stop is called before every start and by the destructor.
 */
#include "tarnpost/testing/NginxTlsFront.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

namespace tarnpost::testing {

namespace {

// All temporary paths point into the folder, so nginx writes nothing outside it. arg(a, b) fills
// %1 and %2, and each later arg fills the lowest marker left: %3, then %4 and %5, then %6.
QString HttpConfiguration(const NginxTlsFront::Options& options, const QTemporaryDir& dir) {
    return QStringLiteral("http {\n"
                          "    log_format tls '$ssl_protocol $request_method $uri';\n"
                          "    access_log \"%1\" tls;\n"
                          "    client_body_temp_path \"%2\";\n"
                          "    proxy_temp_path \"%2\";\n"
                          "    fastcgi_temp_path \"%2\";\n"
                          "    uwsgi_temp_path \"%2\";\n"
                          "    scgi_temp_path \"%2\";\n"
                          "    server {\n"
                          "        listen 127.0.0.1:%3 ssl;\n"
                          "        ssl_certificate \"%4\";\n"
                          "        ssl_certificate_key \"%5\";\n"
                          "        location / {\n"
                          "            proxy_pass http://127.0.0.1:%6;\n"
                          "            proxy_set_header Host $host;\n"
                          "            proxy_set_header X-Forwarded-Proto https;\n"
                          "        }\n"
                          "    }\n"
                          "}\n")
        .arg(dir.filePath(QStringLiteral("access.log")), dir.path())
        .arg(options.port)
        .arg(options.certificateFile, options.keyFile)
        .arg(options.upstreamPort);
}

QString StreamConfiguration(const NginxTlsFront::Options& options) {
    return QStringLiteral("stream {\n"
                          "    server {\n"
                          "        listen 127.0.0.1:%1 ssl;\n"
                          "        ssl_certificate \"%2\";\n"
                          "        ssl_certificate_key \"%3\";\n"
                          "        proxy_pass 127.0.0.1:%4;\n"
                          "    }\n"
                          "}\n")
        .arg(options.port)
        .arg(options.certificateFile, options.keyFile)
        .arg(options.upstreamPort);
}

// One connection attempt to localhost, waiting up to 200 ms.
bool Accepts(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

} // namespace

NginxTlsFront::NginxTlsFront() {
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

NginxTlsFront::~NginxTlsFront() {
    Stop();
}

QString NginxTlsFront::Executable() {
    QString path = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (path.isEmpty()) {
        path =
            QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
    }
    return path;
}

bool NginxTlsFront::Start(const Options& options) {
    // Stopping first lets a second Start replace a running instance.
    Stop();
    if (Executable().isEmpty()) {
        log_ = QStringLiteral("nginx is missing (Debian package nginx)");
        return false;
    }
    if (!dir_.isValid()) {
        log_ = QStringLiteral("no temporary folder");
        return false;
    }
    // Without daemon and master process, nginx stays the single child that QProcess watches and
    // terminates. Its pid file and error log go into the temporary folder.
    QString text = QStringLiteral("daemon off;\n"
                                  "master_process off;\n"
                                  "worker_processes 1;\n"
                                  "pid \"%1\";\n"
                                  "error_log \"%2\" info;\n"
                                  "events { worker_connections 64; }\n")
                       .arg(dir_.filePath(QStringLiteral("nginx.pid")),
                            dir_.filePath(QStringLiteral("error.log")));
    if (options.mode == Mode::Stream) {
        // Prepended so the module is loaded before the stream block that needs it; the path is
        // fixed.
        text.prepend(QStringLiteral("load_module /usr/lib/nginx/modules/ngx_stream_module.so;\n"));
        text += StreamConfiguration(options);
    } else {
        text += HttpConfiguration(options, dir_);
    }
    const QString configPath = dir_.filePath(QStringLiteral("nginx.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        config.write(text.toUtf8()) != text.toUtf8().size()) {
        log_ = QStringLiteral("cannot write the configuration");
        return false;
    }
    config.close();

    process_.start(Executable(),
                   {QStringLiteral("-p"), dir_.path(), QStringLiteral("-c"), configPath,
                    QStringLiteral("-e"), dir_.filePath(QStringLiteral("error.log"))});
    if (!process_.waitForStarted(5000)) {
        log_ = process_.errorString();
        return false;
    }
    // Polls every 50 ms for up to 10 s. If nginx exits meanwhile, the wait ends with false and the
    // reason is left to Log().
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (process_.state() != QProcess::Running) {
            return false;
        }
        if (Accepts(options.port)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

void NginxTlsFront::Stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // terminate is tried first; after 5 s without exit the process is killed.
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

QStringList NginxTlsFront::AccessLog() const {
    QFile file(dir_.filePath(QStringLiteral("access.log")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A missing log gives an empty list; blank lines are skipped.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString NginxTlsFront::Log() {
    // New process output is added to log_ on each call. The error log is read afresh each time and
    // not stored.
    log_ += QString::fromUtf8(process_.readAll());
    QFile errors(dir_.filePath(QStringLiteral("error.log")));
    if (errors.open(QIODevice::ReadOnly)) {
        return log_ + QString::fromUtf8(errors.readAll());
    }
    return log_;
}

} // namespace tarnpost::testing
