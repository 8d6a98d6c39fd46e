// Benchmark: reads Dovecot mailboxes of 1,000 and 10,000 messages to the end
// of the list, each client in a fresh process, and prints elapsed time, peak
// memory and CPU time (the whole process, start-up included) side by side;
// on a shared machine the CPU time is the steadier figure:
//   window   the whole program: main window (offscreen platform), engine,
//            socket, list and log view, started with a command line
//   engine   the engine, socket and message list with a do-nothing window
//   poplib   Python's poplib, LIST n / TOP n 0 one after the other
//   pipe     a raw client that pipelines LIST n / TOP n 0 (RFC 2449) in
//            windows of the engine's size
// at round-trip times of 0, 20 and 50 ms added by a relay on loopback
// (latency_relay.py) between the clients and Dovecot. A read that would take
// longer than kSlowBudgetSeconds at that latency (poplib, one command per
// round trip) is left out and shown as "-".
//
//   kontoblick_bench_mailbox_read [--rtt 0,20,50] [--runs N] [--stls] [sizes...]
//   kontoblick_bench_mailbox_read --client engine|window PORT USER PW [CAFILE]
//       one read, with STLS when the authority's certificate file is given
//   kontoblick_bench_mailbox_read --serve SIZE SECONDS
//       a Dovecot with SIZE messages and STLS for SECONDS, to watch the
//       program read it; prints "port user password authority-file"
#include "KontoblickIdentity.h"
#include "MainWindow.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "ServerTrust.h"
#include "TcpPop3Socket.h"
#include "kontoblick/testing/DovecotServer.h"
#include "kontoblick/testing/TrustedTestAuthority.h"
#include "marelkon/Dialogs.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/testing/TestCertificates.h"
#include "marelkon/testing/TestSandbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

using namespace kontoblick;

namespace {

constexpr double kSlowBudgetSeconds = 150;

// The window replaced by nothing: the engine's own log stays bounded.
class QuietHost final : public SessionHost {
public:
    void SetCaption(const QString&) override {}
    void SetLogOnEnabled(bool) override {}
    // The delete button is enabled when the walk has met its negative scan
    // listing: the list is complete.
    void SetDeleteEnabled(bool enabled) override {
        if (enabled) {
            QCoreApplication::exit(0);
        }
    }
    void SetListFrameCaption(const QString&) override {}
    void ShowPreview(const QString&, const QString&) override {}
    void SetStatusText(const QString&) override {}
    void ShowProgress(const QString&) override {}
    void ShowSecurity(ConnectionSecurity, const QString&, const QString&) override {}
    void AppendLogText(const QString&, LogColour) override {}
    void ReplaceLogStart(const QString&, const QString&) override {}
    void SetTickRunning(bool) override {}
    void SetTimeoutProgress(int) override {}
};

// The window's delete button turns on when the list is complete.
class ListCompleteWatch final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled()) {
            // Once the last rows have been painted.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
        return false;
    }
};

class StderrDialogs final : public marelkon::Dialogs {
public:
    int MessageBox(const QString& text, int) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        QCoreApplication::exit(2);
        return marelkon::MessageAnswer::kOk;
    }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    void Beep() override {}
};

rusage Usage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

double Milliseconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

// One read by the engine alone or by the whole window; prints
// "milliseconds peak-KiB rows CPU-milliseconds".
int RunClient(bool window, const QStringList& arguments) {
    // Settings of its own: the plain run has the user's consent there.
    const marelkon::testing::TestSandbox sandbox(KontoblickIdentity());
    const bool stls = arguments.size() > 3;
    const testing::TrustedTestAuthority trust(stls ? arguments.at(3) : QString());
    const QString host = QStringLiteral("127.0.0.1");
    const int port = arguments.at(0).toInt();
    if (!stls) {
        AllowPlainText(host, port);
    }
    StderrDialogs dialogs;
    marelkon::InstallService<marelkon::Dialogs>(&dialogs);

    QElapsedTimer clock;
    int rows = 0;
    int result = 0;
    if (window) {
        MainWindow main;
        ListCompleteWatch watch;
        main.Button(1)->installEventFilter(&watch);
        main.show();
        // The read is timed from the log-on, not from the program's start:
        // the window is up and painted first, as a user sees it.
        QCoreApplication::processEvents();
        main.repaint();
        clock.start();
        main.Load({host + u':' + QString::number(port), arguments.at(1), arguments.at(2)});
        result = QCoreApplication::exec();
        rows = main.List().rowCount();
    } else {
        QuietHost quiet;
        MessageList list;
        TcpPop3Socket socket;
        Pop3Engine engine(quiet, socket, list);
        socket.SetEngine(&engine);
        clock.start();
        engine.SetLogOn(host, port, arguments.at(1), arguments.at(2));
        engine.StartSession();
        result = QCoreApplication::exec();
        socket.SetEngine(nullptr);
        rows = list.RowCount();
    }
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const rusage usage = Usage();
    std::printf("%.1f %ld %d %.0f\n", elapsed, usage.ru_maxrss, rows,
                Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime));
    return result;
}

struct Figures {
    double ms = 0;
    long peakKb = 0;
    int rows = 0;
    double cpuMs = 0; // the whole process, start-up included
};

std::optional<Figures> RunChild(const QString& program, const QStringList& arguments) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    if (!child.waitForFinished(3600000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(program),
                     qPrintable(arguments.join(u' ')), child.readAllStandardError().constData());
        return std::nullopt;
    }
    const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).split(u' ');
    if (fields.size() < 4) {
        return std::nullopt;
    }
    return Figures{fields[0].toDouble(), fields[1].toLong(), fields[2].toInt(),
                   fields[3].trimmed().toDouble()};
}

// The run with the median time of `runs` runs; nothing when one failed.
std::optional<Figures> Median(int runs, int size, const QString& program,
                              const QStringList& arguments) {
    std::vector<Figures> all;
    for (int run = 0; run < runs; ++run) {
        const auto figures = RunChild(program, arguments);
        if (!figures || figures->rows != size) {
            std::fprintf(stderr, "%s did not reach the end of the list\n",
                         qPrintable(arguments.value(0)));
            return std::nullopt;
        }
        all.push_back(*figures);
    }
    std::sort(all.begin(), all.end(),
              [](const Figures& a, const Figures& b) { return a.ms < b.ms; });
    return all[all.size() / 2];
}

// The relay that adds `rtt` milliseconds to every round trip to `port`.
class Relay {
public:
    bool Start(quint16 port, int rtt) {
        process_.start(QStringLiteral("python3"), {QCoreApplication::applicationDirPath() +
                                                       QStringLiteral("/latency_relay.py"),
                                                   QString::number(port), QString::number(rtt)});
        if (!process_.waitForReadyRead(10000)) {
            return false;
        }
        port_ = static_cast<quint16>(process_.readLine().trimmed().toUInt());
        return port_ != 0;
    }
    ~Relay() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    [[nodiscard]] quint16 Port() const { return port_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};

QString Cell(const std::optional<Figures>& figures) {
    return figures ? QString::number(figures->ms, 'f', 0) : QStringLiteral("-");
}

QString CpuCell(const std::optional<Figures>& figures) {
    return figures ? QString::number(figures->cpuMs, 'f', 0) : QStringLiteral("-");
}

QString PeakCell(const std::optional<Figures>& figures) {
    return figures ? QString::number(figures->peakKb / 1024.0, 'f', 0) : QStringLiteral("-");
}

QString Ratio(const std::optional<Figures>& a, const std::optional<Figures>& b) {
    return a && b && b->ms > 0 ? QString::number(a->ms / b->ms, 'f', 2) : QStringLiteral("-");
}

struct Options {
    QList<int> sizes{1000, 10000};
    QList<int> rtts{0, 20, 50};
    int runs = 3;
    bool stls = false;
};

// A certificate for 127.0.0.1 from a throw-away authority.
std::optional<marelkon::testing::TestCertificates::Issued>
LoopbackCertificate(marelkon::testing::TestCertificates& certificates, QString* error) {
    if (!certificates.Create(error)) {
        return std::nullopt;
    }
    return certificates.Issue({QStringLiteral("IP:127.0.0.1")}, false, error);
}

void AddMessages(testing::DovecotServer& server, int size) {
    for (int n = 1; n <= size; ++n) {
        server.AddMessage(QByteArray("From: Absender ") + QByteArray::number(n) + " <absender" +
                          QByteArray::number(n) +
                          "@beispiel.example>\r\nTo: ziel@beispiel.example\r\n"
                          "Subject: Nachricht " +
                          QByteArray::number(n) +
                          "\r\nDate: Mon, 1 Jan 2024 10:00:00 +0100\r\n\r\nText\r\n");
    }
}

// One mailbox of `size` messages read by every client at every latency.
bool CompareSize(int size, const Options& options,
                 const marelkon::testing::TestCertificates& certificates,
                 const marelkon::testing::TestCertificates::Issued& certificate) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString directory = QCoreApplication::applicationDirPath();
    const QString python = QStringLiteral("python3");
    testing::DovecotServer server;
    if (options.stls) {
        server.SetCertificate(certificate.certificateFile, certificate.keyFile);
    }
    AddMessages(server, size);
    QString error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const QString window = QString::number(ScanPipeline::kDefaultWindow);
    const auto logOn = [&](quint16 port) {
        QStringList arguments{QString::number(port), server.User(), server.Password()};
        return arguments;
    };
    const QStringList authority =
        options.stls ? QStringList{certificates.AuthorityFile()} : QStringList{};
    const QString pipe = directory + QStringLiteral("/raw_pipelining_client.py");
    const QString poplib = directory + QStringLiteral("/raw_pop3_client.py");
    // One untimed read lets Dovecot build its index first.
    if (!RunChild(python, QStringList{pipe} + logOn(server.Port()) + QStringList{window})) {
        return false;
    }
    for (const int rtt : options.rtts) {
        Relay relay;
        quint16 port = server.Port();
        if (rtt > 0) {
            if (!relay.Start(server.Port(), rtt)) {
                std::fprintf(stderr, "the latency relay did not start\n");
                return false;
            }
            port = relay.Port();
        }
        const int runs = rtt == 0 ? options.runs : 1;
        const auto windowRun =
            Median(runs, size, self,
                   QStringList{QStringLiteral("--client"), QStringLiteral("window")} + logOn(port) +
                       authority);
        const auto engineRun =
            Median(runs, size, self,
                   QStringList{QStringLiteral("--client"), QStringLiteral("engine")} + logOn(port) +
                       authority);
        const auto pipeRun = Median(
            runs, size, python, QStringList{pipe} + logOn(port) + QStringList{window} + authority);
        std::optional<Figures> poplibRun;
        if (2.0 * size * rtt / 1000.0 < kSlowBudgetSeconds) {
            poplibRun = Median(runs, size, python, QStringList{poplib} + logOn(port) + authority);
        }
        std::printf("%8d %4d %-5s %9s %9s %9s %9s %8s %8s %8s %6s %6s %6s %6s %6s %6s %6s\n", size,
                    rtt, options.stls ? "STLS" : "plain", qPrintable(Cell(windowRun)),
                    qPrintable(Cell(engineRun)), qPrintable(Cell(pipeRun)),
                    qPrintable(Cell(poplibRun)), qPrintable(Ratio(windowRun, engineRun)),
                    qPrintable(Ratio(engineRun, pipeRun)), qPrintable(Ratio(engineRun, poplibRun)),
                    qPrintable(PeakCell(windowRun)), qPrintable(PeakCell(engineRun)),
                    qPrintable(PeakCell(pipeRun)), qPrintable(PeakCell(poplibRun)),
                    qPrintable(CpuCell(windowRun)), qPrintable(CpuCell(engineRun)),
                    qPrintable(CpuCell(pipeRun)));
        std::fflush(stdout);
    }
    return true;
}

int Serve(int size, int seconds) {
    marelkon::testing::TestCertificates certificates;
    QString error;
    const auto certificate = LoopbackCertificate(certificates, &error);
    testing::DovecotServer server;
    if (certificate) {
        server.SetCertificate(certificate->certificateFile, certificate->keyFile);
        AddMessages(server, size);
    }
    if (!certificate || !server.Start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d %s %s %s\n", server.Port(), qPrintable(server.User()),
                qPrintable(server.Password()), qPrintable(certificates.AuthorityFile()));
    std::fflush(stdout);
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
    return QCoreApplication::exec();
}

QList<int> Numbers(const QString& list) {
    QList<int> numbers;
    for (const QString& item : list.split(u',', Qt::SkipEmptyParts)) {
        numbers.append(item.toInt());
    }
    return numbers;
}

int Compare(const QStringList& arguments) {
    Options options;
    QList<int> sizes;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        if (arguments[at] == u"--rtt" && at + 1 < arguments.size()) {
            options.rtts = Numbers(arguments[++at]);
        } else if (arguments[at] == u"--runs" && at + 1 < arguments.size()) {
            options.runs = std::max(1, arguments[++at].toInt());
        } else if (arguments[at] == u"--stls") {
            options.stls = true;
        } else {
            sizes.append(arguments[at].toInt());
        }
    }
    if (!sizes.isEmpty()) {
        options.sizes = sizes;
    }
    marelkon::testing::TestCertificates certificates;
    QString error;
    const auto certificate = LoopbackCertificate(certificates, &error);
    if (!certificate) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%8s %4s %-5s %9s %9s %9s %9s %8s %8s %8s %6s %6s %6s %6s %6s %6s %6s\n",
                "messages", "rtt", "mode", "window", "engine", "pipe", "poplib", "win/eng",
                "eng/pipe", "eng/pop", "winMB", "engMB", "pipeMB", "popMB", "winCPU", "engCPU",
                "pipCPU");
    std::printf("%8s %4s %-5s %9s %9s %9s %9s %8s %8s %8s %6s %6s %6s %6s %6s %6s %6s\n", "", "ms",
                "", "ms", "ms", "ms", "ms", "", "", "", "", "", "", "", "ms", "ms", "ms");
    for (const int size : options.sizes) {
        if (!CompareSize(size, options, certificates, *certificate)) {
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool client = argc >= 6 && qstrcmp(argv[1], "--client") == 0;
    const bool window = client && qstrcmp(argv[2], "window") == 0;
    std::unique_ptr<QCoreApplication> app;
    if (window) {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    marelkon::SetProgramIdentity(KontoblickIdentity());
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (client && (arguments.size() == 5 || arguments.size() == 6)) {
        return RunClient(window, arguments.mid(2));
    }
    if (arguments.size() == 3 && arguments[0] == u"--serve") {
        return Serve(arguments[1].toInt(), arguments[2].toInt());
    }
    return Compare(arguments);
}
