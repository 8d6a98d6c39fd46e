// nginx terminating TLS in front of a plain local server, as a deployment of
// the service runs it, for tests: a throw-away configuration in a temporary
// folder, one process (no master, no daemon), stopped when the fixture goes.
//
//   NginxTlsFront front;
//   QVERIFY2(front.Start({.certificateFile = ..., .keyFile = ...,
//                         .port = 443, .upstreamPort = server.Port()}),
//            qPrintable(front.Log()));
//
// Http mode is the deployment: nginx speaks HTTP to the service
// (proxy_pass) and logs each request with its TLS protocol, without the
// query (which holds the password). Stream mode only takes the TLS off and
// passes the bytes through unchanged, so the test sees exactly what the
// client sent and a server that hangs up reaches the client as a hang-up.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tarnpost::testing {

class NginxTlsFront {
public:
    enum class Mode { Http, Stream };
    struct Options {
        QString certificateFile;
        QString keyFile;
        quint16 port = 443;
        quint16 upstreamPort = 0;
        Mode mode = Mode::Http;
    };

    NginxTlsFront();
    ~NginxTlsFront();
    NginxTlsFront(const NginxTlsFront&) = delete;
    NginxTlsFront& operator=(const NginxTlsFront&) = delete;

    [[nodiscard]] static QString Executable(); // empty when not installed

    // Starts nginx and waits (at most about ten seconds) until it accepts
    // connections; false when it did not come up (see Log()).
    bool Start(const Options& options);
    void Stop();

    // One line per request in Http mode: "<TLS protocol> <method> <path>".
    [[nodiscard]] QStringList AccessLog() const;
    [[nodiscard]] QString Log();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString log_;
};

} // namespace tarnpost::testing
