// A throw-away Dovecot POP3 server on a free loopback port, for tests and
// benchmarks: its own configuration, one passwd-file user with a Maildir the
// caller fills, started with "dovecot -F -c <conf>" and stopped again.
//
// Run as root, Dovecot's own unprivileged users serve: "dovenull" for the
// login processes, "dovecot" for the internal ones, and the mail belongs to
// "nobody". Run as another user, that user serves for all three.
//
// The listener is plain POP3; Listener() is the one place a later TLS
// listener (POP3S, STLS) hooks into.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kontoblick::testing {

class DovecotServer {
public:
    struct Options {
        QString user = QStringLiteral("kontoblick");
        QString password = QStringLiteral("geheim");
    };

    DovecotServer();
    explicit DovecotServer(Options options);
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // Starts the server and waits (at most ~15 s) for its greeting. On
    // failure `error` says why, with the end of the server's log.
    [[nodiscard]] bool Start(QString* error = nullptr);
    // Shuts the server down as an administrator would: open sessions get
    // "-ERR [SYS/TEMP] Server shutting down." and are closed.
    void Stop();
    // Ends the server and its sessions at once, as a crash would.
    void Kill();
    [[nodiscard]] bool IsRunning() const;

    [[nodiscard]] quint16 Port() const { return port_; }
    [[nodiscard]] const QString& User() const { return options_.user; }
    [[nodiscard]] const QString& Password() const { return options_.password; }

    // Adds a message (CR LF line ends expected) to the Maildir; messages are
    // numbered in the order they were added. Returns the file's name.
    QString AddMessage(const QByteArray& message);
    // The message files now in the Maildir (cur and new), by name.
    [[nodiscard]] QStringList MessageFiles() const;
    [[nodiscard]] QString MaildirPath() const;
    [[nodiscard]] QString LogText() const;

private:
    [[nodiscard]] QString Path(const QString& relative) const;
    [[nodiscard]] QString Configuration() const;
    [[nodiscard]] QString Listener() const;
    bool PrepareFolders(QString* error);
    bool StartOnce(QString* error);
    bool WaitForGreeting();
    void GiveToMailUser(const QString& path) const;
    void Signal(int signal);

    Options options_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    int messageCount_ = 0;
    bool prepared_ = false;
};

} // namespace kontoblick::testing
