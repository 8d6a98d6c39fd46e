// One Tarnpost per user session. The first start holds a lock file and
// listens on a local socket, both in the user's runtime folder (only the user
// can enter it); a later start hands its command line to the running one and
// ends.
//
//   InstanceGuard guard;
//   if (guard.Claim(commandLine, true) == InstanceGuard::Role::kHandedOver)
//       return 0;                          // the running Tarnpost took over
//   connect(&guard, &InstanceGuard::commandLineReceived, ...);
//
// The exchange: the later start writes its activation token (may be empty),
// a tab, its command line in UTF-8 and a LF; the running one answers "OK"
// and a LF and hangs up. What the running one
// accepts is bounded: a line of at most 4 KiB, within two seconds, from at
// most a few connections at a time; anything else is cut off unread.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace tarnpost {

class InstanceGuard final : public QObject {
    Q_OBJECT
public:
    enum class Role {
        kFirst,      // this is the running instance now
        kHandedOver, // another one runs and has the command line: end
        kAlone,      // neither could be settled: run without the guard
    };

    // `folder` holds the lock and the socket; by default the user's runtime
    // folder (XDG_RUNTIME_DIR).
    explicit InstanceGuard(QString folder = {}, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // `mayHandOver` false: wait (up to `waitMilliseconds`) for the running
    // instance to end instead, as a restart of the program itself does.
    Role Claim(const QString& commandLine, bool mayHandOver, int waitMilliseconds = 5000);
    // The later start's leave to take the focus, which a Wayland compositor
    // with xdg-activation gave it (XDG_ACTIVATION_TOKEN): handed over with
    // the command line, so the running one may come to the front.
    void SetActivationToken(const QString& token);

    static constexpr qsizetype kMaxLineBytes = 4096;
    static constexpr int kMaxPendingConnections = 8;
    static constexpr int kReadMilliseconds = 2000;

signals:
    // The command line of a later start and its activation token, if any
    // (running instance only).
    void commandLineReceived(const QString& commandLine, const QString& activationToken);

private:
    bool Listen();
    bool HandOver(const QString& commandLine);
    void OnNewConnection();

    QString socketPath_;
    QString activationToken_;
    QLockFile lock_;
    QLocalServer server_;
    int pending_ = 0;
};

} // namespace tarnpost
