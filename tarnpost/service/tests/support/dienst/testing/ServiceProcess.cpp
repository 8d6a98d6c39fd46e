/*
 * Launches the service binary for tests in two ways: as a one-shot run that collects the exit code
 * and both output streams, or as a long-running ServiceProcess. The long-running process listens
 * on a port it picks itself and writes that port into a file in a temporary folder. Start sets the
 * environment and an optional open-file limit, launches the program with port 0 and the port file,
 * then polls until the file appears or the process ends. Stop and Crash end the process, and
 * Output keeps adding the merged stream so earlier text survives later reads. LatestMailedPassword
 * scans outbox folders and takes a password from the newest mail file that carries one.
 */
#include "dienst/testing/ServiceProcess.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <sys/resource.h>

namespace tarnpost::service::testing {
namespace {

// This bound applies twice in Start: once to launching the program and once to waiting for the
// port file.
constexpr int kStartTimeoutMs = 30'000;
// This bound applies to each wait in Stop (after terminate, and again after kill) and to the wait
// in Crash.
constexpr int kStopTimeoutMs = 15'000;

} // namespace

QString ServiceBinary() {
    return QStringLiteral(TARNPOST_DIENST_BINARY);
}

ProgramRun RunServiceProgram(const QStringList& arguments, const QProcessEnvironment& environment,
                             int timeoutMs) {
    ProgramRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(ServiceBinary(), arguments);
    // A program that never starts leaves run at its defaults: exitCode -1 and empty output.
    if (!process.waitForStarted(timeoutMs)) {
        return run;
    }
    // A run that goes past timeoutMs is killed and returns the same -1 and empty output as one
    // that never started, so callers cannot tell the two apart.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash or signal gives -1 rather than the meaningless exit code of an abnormal exit.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

QString LatestMailedPassword(const QStringList& outboxes) {
    static const QRegularExpression kPassword(QStringLiteral("Passwort lautet: (\\S+)"));
    QMap<QString, QString> files; // name -> path, by name: by time
    for (const QString& outbox : outboxes) {
        const QDir dir(outbox);
        for (const QString& name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files)) {
            // When the same file name exists in two outboxes, the later outbox's path replaces the
            // earlier one.
            files.insert(name, dir.filePath(name));
        }
    }
    // QMap keeps its keys ascending, so this list is in file-name order. Walking it backwards
    // reaches the highest-sorting name first, and the walk stops at the first file whose text
    // matches.
    const QStringList paths = files.values();
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        QFile file(*it);
        // A file that cannot be opened, or that has no password line, is skipped, and the walk
        // moves on to an older one.
        if (file.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch match =
                kPassword.match(QString::fromUtf8(file.readAll()));
            if (match.hasMatch()) {
                return match.captured(1);
            }
        }
    }
    return {};
}

ServiceProcess::ServiceProcess() {
    // Merging the two channels lets one readAll in Output return standard output and standard
    // error together.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

ServiceProcess::~ServiceProcess() {
    Stop();
}

QStringList ServiceProcess::DataArguments() const {
    return {QStringLiteral("--database"), dir_.filePath(QStringLiteral("tarnpost.sqlite")),
            QStringLiteral("--outbox"), dir_.filePath(QStringLiteral("postausgang"))};
}

bool ServiceProcess::Start(const QStringList& arguments, QString* error) {
    const QString portFile = dir_.filePath(QStringLiteral("port"));
    // Removing a port file left by an earlier Start keeps the wait below from seeing it at once
    // and reading an old port.
    QFile::remove(portFile);
    port_ = 0;
    process_.setProcessEnvironment(environment_);
    if (openFiles_ > 0) {
        // The modifier runs in the child before the program is executed. It sets both the soft and
        // the hard limit to openFiles_.
        process_.setChildProcessModifier([files = rlim_t(openFiles_)] {
            const rlimit limit{files, files};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    }
    process_.start(ServiceBinary(), QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                QStringLiteral("--port-file"), portFile} +
                                        arguments);
    if (!process_.waitForStarted(kStartTimeoutMs)) {
        *error = process_.errorString();
        return false;
    }
    // This wait keeps the event loop running. It also ends as soon as the process exits, so a
    // program that fails at once does not hold the test for the full 30 s.
    const bool listening = QTest::qWaitFor(
        [&] { return QFile::exists(portFile) || process_.state() == QProcess::NotRunning; },
        kStartTimeoutMs);
    QFile file(portFile);
    // A timeout gives listening == false. A program that exited without writing the port makes the
    // open fail.
    if (!listening || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Der Dienst lauscht nicht: ") + QString::fromUtf8(Output());
        Stop();
        return false;
    }
    // File text such as "43127\n" trims to 43127. Text that does not parse gives 0, and then Start
    // returns false.
    port_ = static_cast<quint16>(file.readAll().trimmed().toUInt());
    return port_ != 0;
}

int ServiceProcess::Stop() {
    if (process_.state() == QProcess::NotRunning) {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    // SIGTERM lets the program shut down on its own. Only if that runs past the bound is it
    // killed, and the result is then -1.
    process_.terminate();
    if (!process_.waitForFinished(kStopTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(kStopTimeoutMs);
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void ServiceProcess::Crash() {
    process_.kill();
    process_.waitForFinished(kStopTimeoutMs);
}

QUrl ServiceProcess::BaseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
}

QByteArray ServiceProcess::Output() {
    // readAll empties the channel, so the output is appended to output_ to keep everything written
    // since the start.
    output_ += process_.readAll();
    return output_;
}

} // namespace tarnpost::service::testing
