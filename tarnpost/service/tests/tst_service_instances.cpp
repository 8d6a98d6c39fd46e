// Two instances of the real program on one PostgreSQL server behind a real
// HAProxy, all on loopback: Tarnpost's protocol layer runs a session whose
// requests the proxy hands to one instance and then the other, and the
// limits on password mail hold across both.
#include "dienst/testing/PostgresCluster.h"
#include "dienst/testing/ServiceProcess.h"
#include "tarnpost/protocol/CurlHttpTransfer.h"
#include "tarnpost/protocol/ServiceClient.h"
#include "tarnpost/testing/FakeProtocolHost.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

using tarnpost::service::DatabaseSettings;
using tarnpost::service::testing::PostgresCluster;
using tarnpost::service::testing::ServiceProcess;

namespace {

// Runs two service processes against one PostgreSQL database behind an HAProxy on loopback, then
// drives a client session through the proxy so that consecutive requests land on alternating
// instances. Balancer writes an HAProxy configuration into its own temporary folder, starts the
// proxy and waits until its port accepts connections. The test gives it the ports of both
// instances once they have started. The session requests a password, logs on, adds and lists an
// address, uses up the shared password-mail limit and logs on again with the first password.
// Finally each instance's output is checked for its share of the requests.
const QString kMain = QStringLiteral("max@example.org");

// Binding to port 0 lets the system pick an unused port, and the probe closes on return, leaving
// that number for the caller; 0 is returned if binding fails.
quint16 FreePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// HAProxy in front of `backends`, one server connection per request, so
// that round robin alternates the requests of one client connection.
class Balancer {
public:
    // Asks the proxy to stop and allows ten seconds before killing it; a proxy that never started
    // is left alone.
    ~Balancer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10'000)) {
                process_.kill();
                process_.waitForFinished(10'000);
            }
        }
    }

    // Fails with a reason in error when HAProxy is not found in the two folders searched, when the
    // configuration cannot be written or when the process does not start. After starting, it
    // returns true only once a connection to the chosen port succeeds within fifteen seconds.
    bool Start(const QList<quint16>& backends, QString* error) {
        const QString haproxy = QStandardPaths::findExecutable(
            QStringLiteral("haproxy"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (haproxy.isEmpty()) {
            *error = QStringLiteral("HAProxy fehlt (Paket haproxy).");
            return false;
        }
        port_ = FreePort();
        // http-server-close ends each server connection after its response, so round robin chooses
        // again for every request even while the client keeps its connection open. forwardfor adds
        // the client address as X-Forwarded-For, which the instances are told to read from
        // 127.0.0.1.
        QString config = QStringLiteral("global\n  maxconn 256\n"
                                        "defaults\n  mode http\n  timeout connect 5s\n"
                                        "  timeout client 30s\n  timeout server 30s\n"
                                        "  option forwardfor\n  option http-server-close\n"
                                        "frontend tarnpost\n  bind 127.0.0.1:%1\n"
                                        "  default_backend dienst\n"
                                        "backend dienst\n  balance roundrobin\n")
                             .arg(port_);
        // Servers are named d0, d1 and so on in list order; for example, ports {5001, 5002} give
        // d0 at 5001 and d1 at 5002.
        for (qsizetype i = 0; i < backends.size(); ++i) {
            config += QStringLiteral("  server d%1 127.0.0.1:%2\n").arg(i).arg(backends[i]);
        }
        QFile file(dir_.filePath(QStringLiteral("haproxy.cfg")));
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
            *error = QStringLiteral("Die HAProxy-Einstellungen lassen sich nicht schreiben.");
            return false;
        }
        file.close();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // -db keeps HAProxy in the foreground, so this QProcess owns it and the destructor can
        // stop it.
        process_.start(haproxy, {QStringLiteral("-db"), QStringLiteral("-f"), file.fileName()});
        if (!process_.waitForStarted(10'000)) {
            *error = process_.errorString();
            return false;
        }
        // Each try opens a fresh connection and gives it 200 ms to succeed; the merged output
        // channel lets a failure report what HAProxy printed.
        const bool listening = QTest::qWaitFor(
            [this] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port_);
                return probe.waitForConnected(200);
            },
            15'000);
        if (!listening) {
            *error = QStringLiteral("HAProxy lauscht nicht: ") +
                     QString::fromLocal8Bit(process_.readAll());
        }
        return listening;
    }

    [[nodiscard]] quint16 Port() const { return port_; }

private:
    // Holds haproxy.cfg for as long as the Balancer lives and is removed with it.
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

// Counts the occurrences of " -> " in an instance's output and takes each one as one handled
// request line.
int CommandLines(const QByteArray& log) {
    return int(log.count(" -> "));
}

} // namespace

class ServiceInstancesTest : public QObject {
    Q_OBJECT

private slots:
    void runsASessionAcrossTwoInstances();
};

void ServiceInstancesTest::runsASessionAcrossTwoInstances() {
    // A missing PostgreSQL skips the test instead of failing it, but a database that cannot be
    // created fails it.
    PostgresCluster postgres;
    if (!postgres.Start()) {
        QSKIP(qPrintable(postgres.SkipReason()));
    }
    DatabaseSettings database;
    QVERIFY2(postgres.CreateDatabase(QStringLiteral("tarnpost"), &database),
             qPrintable(postgres.SkipReason()));

    std::array<ServiceProcess, 2> instances;
    QStringList outboxes;
    QList<quint16> ports;
    // Both instances share one database but each writes mail to its own outbox, so the limit of 2
    // password mails per address checked below holds across them only if it is kept in that
    // database.
    for (ServiceProcess& instance : instances) {
        outboxes.append(instance.Path(QStringLiteral("postausgang")));
        QString error;
        QVERIFY2(
            instance.Start({QStringLiteral("--database-driver"), QStringLiteral("postgresql"),
                            QStringLiteral("--pg-host"), database.host, QStringLiteral("--pg-port"),
                            QString::number(database.port), QStringLiteral("--pg-name"),
                            database.name, QStringLiteral("--pg-user"), database.user,
                            QStringLiteral("--outbox"), outboxes.last(),
                            QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--reqpw-per-address"), QStringLiteral("2")},
                           &error),
            qPrintable(error));
        ports.append(instance.Port());
    }
    // The balancer starts after both instances so that it can be given their ports.
    Balancer balancer;
    QString error;
    if (!balancer.Start(ports, &error)) {
        QSKIP(qPrintable(error));
    }

    // Set before the client is built, so the client talks to the proxy and not to either instance
    // directly.
    qputenv("TARNPOST_SERVICE_URL",
            QStringLiteral("http://127.0.0.1:%1").arg(balancer.Port()).toUtf8());
    tarnpost::CurlHttpTransfer http;
    tarnpost::testing::FakeProtocolHost host;
    tarnpost::ServiceClient client{http, host};
    host.AttachPageEntryActions(client.Commands());
    auto& commands = client.Commands();
    // Waits up to 30 s for the current transfer to finish; on a timeout the calling QVERIFY fails.
    const auto idle = [&] {
        return QTest::qWaitFor([&] { return !client.Transfer().IsActive(); }, 30'000);
    };

    host.mainAddress = kMain;
    commands.RequestNewPassword();
    QVERIFY(idle());
    // The mail may have been written by either instance, so both outboxes are searched.
    host.password = tarnpost::service::testing::LatestMailedPassword(outboxes);
    QVERIFY(!host.password.isEmpty());
    // Round robin spreads these four log-ons over both instances, and each one checks the password
    // against the shared database.
    for (int i = 0; i < 4; ++i) {
        commands.RequestAuth();
        QVERIFY(idle());
        QVERIFY(commands.ReportValid());
    }
    host.newAddress = {.localPart = QStringLiteral("shop"),
                       .domain = QStringLiteral("tarnpost.example"),
                       .purpose = {},
                       .expiryWireDate = {}};
    commands.RequestAdd();
    QVERIFY(idle());
    commands.RequestMenuList();
    QVERIFY(idle());
    QCOMPARE(host.savedMenuLists.last(), QStringLiteral("shop@tarnpost.example;"));

    // The second password mail goes out, the third is refused on whichever
    // instance gets it; the first password stays valid on both.
    const QString first = host.password;
    // The first password mail used one of the two allowed per address, so this second one reaches
    // the limit without raising a dialog.
    commands.RequestNewPassword();
    QVERIFY(idle());
    QVERIFY(host.dialogs.messages.isEmpty());
    host.mainAddress = kMain;
    commands.RequestNewPassword();
    QVERIFY(idle());
    QVERIFY(!host.dialogs.messages.isEmpty());
    QVERIFY2(host.dialogs.messages.last().text.contains(
                 QStringLiteral("zu viele Passwörter angefordert")),
             qPrintable(host.dialogs.messages.last().text));
    host.mainAddress = kMain;
    // Restores the first password so that the log-ons below show that the refused request left it
    // valid.
    host.password = first;
    for (int i = 0; i < 2; ++i) {
        commands.RequestAuth();
        QVERIFY(idle());
        QVERIFY(commands.ReportValid());
    }

    // Both instances answered their share.
    QVERIFY(CommandLines(instances[0].Output()) >= 4);
    QVERIFY(CommandLines(instances[1].Output()) >= 4);
    for (ServiceProcess& instance : instances) {
        // Each instance must exit with code 0.
        QCOMPARE(instance.Stop(), 0);
    }
}

QTEST_GUILESS_MAIN(ServiceInstancesTest)
#include "tst_service_instances.moc"
