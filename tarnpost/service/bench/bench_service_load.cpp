// Load on the real tarnpost-dienst program over loopback. Each client keeps
// one connection alive (from a loopback address of its own) and sends its
// next request as soon as the answer is in; the attacker holds 64 further
// connections and sends a request on each every second. The clients share
// this machine's cores with the service: the figures are lower bounds.
#include "dienst/testing/PostgresCluster.h"
#include "dienst/testing/ServiceProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

using tarnpost::service::DatabaseSettings;
using tarnpost::service::testing::PostgresCluster;
using tarnpost::service::testing::ServiceProcess;

namespace {

const QString kMain = QStringLiteral("max@example.org");

QByteArray Request(const QByteArray& query) {
    return "GET /?tpq-a7c3k9x2&" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// One keep-alive client: request, wait for the whole answer, again.
class Client {
public:
    Client(QString source, quint16 port, std::function<QByteArray()> next,
           std::vector<qint64>* latenciesUs)
        : source_(std::move(source))
        , port_(port)
        , next_(std::move(next))
        , latencies_(latenciesUs) {}

    void Start() { Connect(); }
    void Stop() {
        stopped_ = true;
        socket_.reset();
    }
    [[nodiscard]] int Failures() const { return failures_; }

private:
    void Connect() {
        socket_ = std::make_unique<QTcpSocket>();
        socket_->bind(QHostAddress(source_), 0);
        QObject::connect(socket_.get(), &QTcpSocket::connected, [this] { Send(); });
        QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] { Read(); });
        QObject::connect(socket_.get(), &QTcpSocket::disconnected, [this] {
            // The server ends a connection after its share of requests.
            if (!stopped_) {
                QTimer::singleShot(0, [this] {
                    if (!stopped_) {
                        Connect();
                    }
                });
            }
        });
        socket_->connectToHost(QHostAddress::LocalHost, port_);
    }

    void Send() {
        buffer_.clear();
        clock_.start();
        socket_->write(next_());
    }

    void Read() {
        buffer_ += socket_->readAll();
        const qsizetype headEnd = buffer_.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        static const QRegularExpression kLength(QStringLiteral("Content-Length: (\\d+)"));
        const QRegularExpressionMatch match =
            kLength.match(QString::fromLatin1(buffer_.first(headEnd)));
        const qsizetype length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        if (buffer_.size() < headEnd + 4 + length) {
            return;
        }
        if (!buffer_.startsWith("HTTP/1.1 200")) {
            ++failures_;
        } else {
            latencies_->push_back(clock_.nsecsElapsed() / 1000);
        }
        if (buffer_.contains("Connection: close")) {
            return; // a new connection follows
        }
        Send();
    }

    QString source_;
    quint16 port_;
    std::function<QByteArray()> next_;
    std::vector<qint64>* latencies_;
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray buffer_;
    QElapsedTimer clock_;
    int failures_ = 0;
    bool stopped_ = false;
};

// 64 connections that each send a request for another path every second.
class Attacker {
public:
    explicit Attacker(quint16 port) {
        for (int i = 0; i < 64; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->bind(
                QHostAddress(QStringLiteral("127.0.%1.%2").arg(100 + i / 200).arg(i % 200 + 2)), 0);
            socket->connectToHost(QHostAddress::LocalHost, port);
            sockets_.push_back(std::move(socket));
        }
        QObject::connect(&timer_, &QTimer::timeout, [this, port] {
            for (auto& socket : sockets_) {
                if (socket->state() == QAbstractSocket::UnconnectedState) {
                    socket->connectToHost(QHostAddress::LocalHost, port); // back at once
                } else if (socket->state() == QAbstractSocket::ConnectedState) {
                    socket->readAll();
                    socket->write("GET /nichts HTTP/1.1\r\nHost: x\r\n\r\n");
                }
            }
        });
        timer_.start(1'000);
    }

private:
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
    QTimer timer_;
};

// CPU time the process used so far, user and system, in milliseconds.
double CpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray text = stat.readAll();
    // The fields after the command name (in parentheses): utime is the 12th, stime the 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct Figures {
    double perSecond = 0;
    double cpuMsPerRequest = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    int failures = 0;
};

Figures Measure(quint16 port, qint64 pid, int clients, int seconds,
                const std::function<QByteArray()>& next) {
    const double cpuBefore = CpuMs(pid);
    std::vector<qint64> latencies;
    std::vector<std::unique_ptr<Client>> running;
    for (int i = 0; i < clients; ++i) {
        running.push_back(std::make_unique<Client>(
            QStringLiteral("127.0.%1.%2").arg(i / 200).arg(i % 200 + 2), port, next, &latencies));
    }
    QElapsedTimer elapsed;
    elapsed.start();
    for (auto& client : running) {
        client->Start();
    }
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double took = double(elapsed.nsecsElapsed()) / 1e9;
    Figures figures;
    for (auto& client : running) {
        client->Stop();
        figures.failures += client->Failures();
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        figures.perSecond = double(latencies.size()) / took;
        figures.p50Ms = double(latencies[latencies.size() / 2]) / 1000;
        figures.p99Ms = double(latencies[latencies.size() * 99 / 100]) / 1000;
        figures.cpuMsPerRequest = (CpuMs(pid) - cpuBefore) / double(latencies.size());
    }
    return figures;
}

void Run(const char* databaseName, const QStringList& databaseArguments, int seconds) {
    ServiceProcess service;
    QString error;
    const QString outbox = service.Path(QStringLiteral("postausgang"));
    const QStringList arguments =
        databaseArguments + QStringList{QStringLiteral("--outbox"),
                                        outbox,
                                        QStringLiteral("--new-account-free"),
                                        QStringLiteral("1000000"),
                                        QStringLiteral("--logon-free-client-failures"),
                                        QStringLiteral("1000000")};
    if (!service.Start(arguments, &error)) {
        std::printf("%s: Dienst startet nicht: %s\n", databaseName, qPrintable(error));
        return;
    }
    std::vector<qint64> ignored;
    Client opener(
        QStringLiteral("127.0.0.1"), service.Port(),
        [] { return Request("reqpw&max@example.org"); }, &ignored);
    opener.Start();
    QEventLoop wait;
    QTimer::singleShot(1'000, &wait, &QEventLoop::quit);
    wait.exec();
    opener.Stop();
    const QByteArray password = tarnpost::service::testing::LatestMailedPassword({outbox}).toUtf8();
    if (password.isEmpty()) {
        std::printf("%s: kein Passwort im Postausgang\n", databaseName);
        return;
    }
    int added = 0;
    const std::function<QByteArray()> kinds[] = {
        [&] { return Request("auth&max@example.org&" + password); },
        [&] {
            return Request("add&max@example.org&" + password + "&b" + QByteArray::number(++added) +
                           "&tarnpost.example&max@example.org");
        },
        [] { return Request("auth&niemand@example.org&x"); },
    };
    const char* kindNames[] = {"auth", "add", "unbekannt"};
    for (const bool attacked : {false, true}) {
        std::unique_ptr<Attacker> attacker;
        if (attacked) {
            attacker = std::make_unique<Attacker>(service.Port());
        }
        for (const int clients : {1, 8, 64, 256}) {
            Figures byKind[3];
            for (int kind = 0; kind < 3; ++kind) {
                byKind[kind] =
                    Measure(service.Port(), service.ProcessId(), clients, seconds, kinds[kind]);
                std::printf("%-10s %-7s %-9s %4d Clients: %7.0f/s  p50 %7.1f ms  p99 %7.1f ms  "
                            "CPU %.2f ms/Anfrage  Fehler %d\n",
                            databaseName, attacked ? "Angriff" : "ruhig", kindNames[kind], clients,
                            byKind[kind].perSecond, byKind[kind].p50Ms, byKind[kind].p99Ms,
                            byKind[kind].cpuMsPerRequest, byKind[kind].failures);
                std::fflush(stdout);
            }
            if (byKind[2].perSecond > 0) {
                std::printf("%-10s %-7s angemeldet/unbekannt bei %d Clients: auth %.2f, add %.2f\n",
                            databaseName, attacked ? "Angriff" : "ruhig", clients,
                            byKind[0].perSecond / byKind[2].perSecond,
                            byKind[1].perSecond / byKind[2].perSecond);
            }
        }
    }
    service.Stop();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 2;
    QTemporaryDir dir;
    Run("SQLite", {QStringLiteral("--database"), dir.filePath(QStringLiteral("bench.sqlite"))},
        seconds);
    PostgresCluster postgres;
    DatabaseSettings database;
    if (!postgres.Start() || !postgres.CreateDatabase(QStringLiteral("bench"), &database)) {
        std::printf("PostgreSQL: übersprungen (%s)\n", qPrintable(postgres.SkipReason()));
        return 0;
    }
    Run("PostgreSQL",
        {QStringLiteral("--database-driver"), QStringLiteral("postgresql"),
         QStringLiteral("--pg-host"), database.host, QStringLiteral("--pg-port"),
         QString::number(database.port), QStringLiteral("--pg-name"), database.name,
         QStringLiteral("--pg-user"), database.user},
        seconds);
    return 0;
}
