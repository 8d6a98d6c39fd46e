// Benchmark: reads Dovecot mailboxes of 1,000 and 10,000 messages to the end
// of the list through the real engine, socket and message list, and the same
// LIST n / TOP n 0 sequence with a minimal raw client (Python's poplib), each
// in a fresh process, once in plain text and once upgraded with STLS (a
// throw-away test authority). Prints elapsed time and peak memory side by side.
//
//   kontoblick_bench_mailbox_read [sizes...]                     the comparison
//   kontoblick_bench_mailbox_read --client PORT USER PW [CAFILE]  one engine
//       read, with STLS when the authority's certificate file is given
#include "KontoblickIdentity.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "ServerTrust.h"
#include "TcpPop3Socket.h"
#include "kontoblick/testing/DovecotServer.h"
#include "kontoblick/testing/TestCertificates.h"
#include "kontoblick/testing/TrustedTestAuthority.h"
#include "marelkon/Dialogs.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/testing/TestSandbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace kontoblick;

namespace {

constexpr int kRuns = 3;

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

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int RunClient(const QStringList& arguments) {
    // Settings of its own: the plain run has the user's consent there.
    const marelkon::testing::TestSandbox sandbox(KontoblickIdentity());
    const bool stls = arguments.size() > 3;
    const testing::TrustedTestAuthority trust(stls ? arguments.at(3) : QString());
    if (!stls) {
        AllowPlainText(QStringLiteral("127.0.0.1"), arguments.at(0).toInt());
    }
    StderrDialogs dialogs;
    marelkon::InstallService<marelkon::Dialogs>(&dialogs);
    QuietHost host;
    MessageList list;
    TcpPop3Socket socket;
    Pop3Engine engine(host, socket, list);
    socket.SetEngine(&engine);

    QElapsedTimer clock;
    clock.start();
    engine.SetLogOn(QStringLiteral("127.0.0.1"), arguments.at(0).toInt(), arguments.at(1),
                    arguments.at(2));
    engine.StartSession();
    const int result = QCoreApplication::exec();
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    socket.SetEngine(nullptr);
    std::printf("%.1f %ld %d\n", elapsed, PeakRssKb(), list.RowCount());
    return result;
}

struct Figures {
    double ms = 0;
    long peakKb = 0;
    int rows = 0;
};

std::optional<Figures> RunChild(const QString& program, const QStringList& arguments) {
    QProcess child;
    child.start(program, arguments);
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     child.readAllStandardError().constData());
        return std::nullopt;
    }
    const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).split(u' ');
    if (fields.size() < 3) {
        return std::nullopt;
    }
    return Figures{fields[0].toDouble(), fields[1].toLong(), fields[2].trimmed().toInt()};
}

Figures Median(std::vector<Figures> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Figures& a, const Figures& b) { return a.ms < b.ms; });
    return runs[runs.size() / 2];
}

// One mailbox of `size` messages, read `kRuns` times by each client; prints
// one row. `certificates` is given for the STLS run.
bool CompareOnce(int size, const testing::TestCertificates* certificates,
                 const testing::TestCertificates::Issued* certificate) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString python = QStringLiteral("python3");
    const QString script =
        QCoreApplication::applicationDirPath() + QStringLiteral("/raw_pop3_client.py");
    testing::DovecotServer server;
    if (certificate != nullptr) {
        server.SetCertificate(certificate->certificateFile, certificate->keyFile);
    }
    for (int n = 1; n <= size; ++n) {
        server.AddMessage(QByteArray("From: Absender ") + QByteArray::number(n) + " <absender" +
                          QByteArray::number(n) +
                          "@beispiel.example>\r\nTo: ziel@beispiel.example\r\n"
                          "Subject: Nachricht " +
                          QByteArray::number(n) +
                          "\r\nDate: Mon, 1 Jan 2024 10:00:00 +0100\r\n\r\nText\r\n");
    }
    QString error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    QStringList logOn{QString::number(server.Port()), server.User(), server.Password()};
    if (certificates != nullptr) {
        logOn.append(certificates->AuthorityFile());
    }
    // One untimed read lets Dovecot build its index first.
    if (!RunChild(python, QStringList{script} + logOn)) {
        return false;
    }
    std::vector<Figures> engineRuns;
    std::vector<Figures> rawRuns;
    for (int run = 0; run < kRuns; ++run) {
        const auto engine = RunChild(self, QStringList{QStringLiteral("--client")} + logOn);
        const auto raw = RunChild(python, QStringList{script} + logOn);
        if (!engine || !raw || engine->rows != size || raw->rows != size) {
            std::fprintf(stderr, "a read did not reach the end of the list\n");
            return false;
        }
        engineRuns.push_back(*engine);
        rawRuns.push_back(*raw);
    }
    const Figures engine = Median(engineRuns);
    const Figures raw = Median(rawRuns);
    std::printf("%-9d %-6s %12.1f %12.1f %7.2f %11ld KB %11ld KB\n", size,
                certificate != nullptr ? "STLS" : "plain", engine.ms, raw.ms, engine.ms / raw.ms,
                engine.peakKb, raw.peakKb);
    std::fflush(stdout);
    return true;
}

int Compare(const QList<int>& sizes) {
    testing::TestCertificates certificates;
    QString error;
    const auto certificate =
        certificates.Create(&error)
            ? certificates.Issue({QStringLiteral("IP:127.0.0.1")}, false, &error)
            : std::nullopt;
    if (!certificate) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%-9s %-6s %12s %12s %7s %14s %14s\n", "messages", "mode", "engine ms", "raw ms",
                "ratio", "engine peak", "raw peak");
    for (const int size : sizes) {
        if (!CompareOnce(size, nullptr, nullptr) ||
            !CompareOnce(size, &certificates, &*certificate)) {
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    marelkon::SetProgramIdentity(KontoblickIdentity());
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.value(0) == QStringLiteral("--client") &&
        (arguments.size() == 4 || arguments.size() == 5)) {
        return RunClient(arguments.mid(1));
    }
    QList<int> sizes;
    for (const QString& argument : arguments) {
        sizes.append(argument.toInt());
    }
    if (sizes.isEmpty()) {
        sizes = {1000, 10000};
    }
    return Compare(sizes);
}
