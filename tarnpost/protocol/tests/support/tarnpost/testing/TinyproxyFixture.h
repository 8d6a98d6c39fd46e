// A real HTTP proxy for tests: tinyproxy (Debian package "tinyproxy") on
// 127.0.0.1 at a free port, with BasicAuth, a throw-away configuration in a
// temporary folder, stopped when the fixture goes.
//
//   tarnpost::testing::TinyproxyFixture proxy("nutzer", "geheim");
//   if (!TinyproxyFixture::IsInstalled()) QSKIP(...);   // or fail: see below
//   QVERIFY2(proxy.Start(), qPrintable(proxy.Log()));
//   host.proxy = {.useProxy = true, .proxyName = "127.0.0.1",
//                 .proxyPort = QString::number(proxy.Port()), ...};
//
// Forwarded requests carry tinyproxy's "Via" header, so the origin server
// can tell a proxied request from a direct one. Log() has tinyproxy's own
// output (its connection and authentication lines).
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tarnpost::testing {

class TinyproxyFixture {
public:
    TinyproxyFixture(QString user, QString password);
    ~TinyproxyFixture();
    TinyproxyFixture(const TinyproxyFixture&) = delete;
    TinyproxyFixture& operator=(const TinyproxyFixture&) = delete;

    [[nodiscard]] static QString Executable(); // empty when not installed
    [[nodiscard]] static bool IsInstalled() { return !Executable().isEmpty(); }

    // Starts tinyproxy and waits (at most about ten seconds) until it accepts
    // connections; false when it did not come up.
    bool Start();
    void Stop();

    [[nodiscard]] quint16 Port() const { return port_; }
    [[nodiscard]] QString Log();

private:
    bool StartOnce();

    QString user_;
    QString password_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString log_;
};

} // namespace tarnpost::testing
