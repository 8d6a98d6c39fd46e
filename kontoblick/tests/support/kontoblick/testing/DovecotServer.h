// A throw-away Dovecot POP3 server on a free loopback port, for tests and
// benchmarks: its own configuration, one passwd-file user with a Maildir the
// caller fills, started with "dovecot -F -c <conf>" and stopped again.
//
// Run as root, Dovecot's own unprivileged users serve: "dovenull" for the
// login processes, "dovecot" for the internal ones, and the mail belongs to
// "nobody". Run as another user, that user serves for all three.
//
// Without a certificate the server speaks plain POP3 only. With one it
// offers STLS on Port() and TLS from the first byte (POP3S) on TlsPort().
// A restart keeps both ports where it can, as a real server would.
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
        // PEM files; TLS is on when both are given.
        QString certificateFile;
        QString keyFile;
        // Dovecot's "auth_mechanisms": the SASL mechanisms it offers, from
        // "plain login scram-sha-256 apop xoauth2 oauthbearer" (APOP is not
        // named in the SASL line; it puts a timestamp into the greeting).
        // USER/PASS needs "plain".
        QString mechanisms = QStringLiteral("plain");
        // The settings file of a passdb oauth2 (OAuthTestProvider::
        // DovecotSettings): XOAUTH2 and OAUTHBEARER are checked there, the
        // other mechanisms against the passwd-file.
        QString oauth2Settings;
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

    // Serves this certificate from the next Start on.
    void SetCertificate(const QString& certificateFile, const QString& keyFile);

    [[nodiscard]] quint16 Port() const { return port_; }
    // The POP3S port; 0 without TLS.
    [[nodiscard]] quint16 TlsPort() const { return tlsPort_; }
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
    bool StartOnce(bool samePorts, QString* error);
    [[nodiscard]] bool HasTls() const;
    bool WaitForGreeting();
    void GiveToMailUser(const QString& path) const;
    void Signal(int signal);

    Options options_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    quint16 tlsPort_ = 0;
    int messageCount_ = 0;
    bool prepared_ = false;
};

} // namespace kontoblick::testing
