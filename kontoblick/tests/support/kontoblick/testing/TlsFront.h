// TLS in front of a plain loopback HTTP server, as a real provider's
// endpoints are https: socat terminates TLS on a free loopback port with a
// test certificate and passes each connection on. Stopped with the object.
#pragma once

#include <QProcess>
#include <QString>

namespace kontoblick::testing {

class TlsFront {
public:
    TlsFront() = default;
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    // Waits (at most ~10 s) until the port takes connections.
    [[nodiscard]] bool Start(quint16 backendPort, const QString& certificateFile,
                             const QString& keyFile, QString* error);
    [[nodiscard]] quint16 Port() const { return port_; }
    // "https://127.0.0.1:<port>"
    [[nodiscard]] QString BaseUrl() const;

private:
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace kontoblick::testing
