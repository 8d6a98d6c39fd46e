// The real tarnpost-dienst program, started by a test: on a free loopback
// port (it writes the port into a file), with a temporary database and
// outbox unless the arguments say otherwise. Stop() ends it with SIGTERM;
// the destructor makes sure it is gone. Every wait is bounded.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

namespace tarnpost::service::testing {

// The path of the built program (set by the build).
[[nodiscard]] QString ServiceBinary();

// The password in the newest password mail of any of the outbox folders
// (mail files sort by the time they were written), or empty.
[[nodiscard]] QString LatestMailedPassword(const QStringList& outboxes);

struct ProgramRun {
    int exitCode = -1; // -1: did not start or end in time
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs the program once with `arguments` (administration, export, help).
[[nodiscard]] ProgramRun
RunServiceProgram(const QStringList& arguments,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                  int timeoutMs = 60'000);

class ServiceProcess {
public:
    ServiceProcess();
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // The arguments that put database and outbox into the temporary folder.
    [[nodiscard]] QStringList DataArguments() const;
    [[nodiscard]] QString Path(const QString& relative) const { return dir_.filePath(relative); }
    void SetEnvironment(const QProcessEnvironment& environment) { environment_ = environment; }
    // Starts the program with this limit of open files (soft and hard).
    void LimitOpenFiles(int files) { openFiles_ = files; }

    // Starts with --port 0, a port file and `arguments`; true once it listens.
    [[nodiscard]] bool Start(const QStringList& arguments, QString* error);
    // SIGTERM and wait; the exit code, or -1 when it had to be killed.
    int Stop();
    // SIGKILL, as a crash would end it: nothing is closed or flushed.
    void Crash();

    [[nodiscard]] quint16 Port() const { return port_; }
    [[nodiscard]] qint64 ProcessId() const { return process_.processId(); }
    [[nodiscard]] QUrl BaseUrl() const;
    // Everything the program wrote so far (standard output and error).
    [[nodiscard]] QByteArray Output();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    QByteArray output_;
    quint16 port_ = 0;
    int openFiles_ = 0;
};

} // namespace tarnpost::service::testing
