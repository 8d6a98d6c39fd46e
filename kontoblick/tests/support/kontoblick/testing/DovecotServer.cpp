/*
 * Runs a private Dovecot POP3 server inside a temporary folder for tests. Start prepares the
 * folder tree and passwd file once (PrepareFolders). StartOnce then picks loopback ports, writes
 * dovecot.conf from Configuration and Listener, launches dovecot in the foreground and polls until
 * a "+OK" greeting arrives, with up to three attempts. The process gets its own session, so Signal
 * reaches the whole process group when stopping or killing. AddMessage writes files straight into
 * the Maildir's cur folder, handed to "nobody" when running as root.
 */
#include "kontoblick/testing/DovecotServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace kontoblick::testing {

namespace {

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

QString CurrentUserName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// The account that owns the mail and runs the mail processes.
QString MailUser() {
    // Matches the userdb uid written by Configuration, so the files and the mail processes share
    // one owner.
    return RunningAsRoot() ? QStringLiteral("nobody") : CurrentUserName();
}

// Two distinct free ports.
std::pair<quint16, quint16> FreeLoopbackPorts() {
    // Both servers listen at the same time, so the system hands out two different ports. Both
    // close when the function returns, so the ports are only likely to stay free; Start retries
    // for that reason.
    QTcpServer first;
    QTcpServer second;
    if (!first.listen(QHostAddress::LocalHost, 0) || !second.listen(QHostAddress::LocalHost, 0)) {
        // {0, 0} signals failure; StartOnce treats port_ 0 as an error.
        return {0, 0};
    }
    return {first.serverPort(), second.serverPort()};
}

bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // True only when the whole content was written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

} // namespace

DovecotServer::DovecotServer()
    : DovecotServer(Options{}) {}

DovecotServer::DovecotServer(Options options)
    : options_(std::move(options))
    , dir_(QDir::tempPath() + QStringLiteral("/kb-dovecot-XXXXXX")) {
    // Merged channels let the failure message in StartOnce show stdout and stderr together.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so that stopping it reaches the processes that
    // serve the connections too, not only the master.
    process_.setChildProcessModifier([] { ::setsid(); });
}

DovecotServer::~DovecotServer() {
    // Runs before the members are destroyed, so the server is stopped before dir_ and its files go
    // away.
    Stop();
}

QString DovecotServer::Path(const QString& relative) const {
    return dir_.filePath(relative);
}

QString DovecotServer::MaildirPath() const {
    return Path(QStringLiteral("home/") + options_.user + QStringLiteral("/Maildir"));
}

void DovecotServer::GiveToMailUser(const QString& path) const {
    // Without root every file already belongs to the current user, who is also the mail user.
    if (!RunningAsRoot()) {
        return;
    }
    const passwd* entry = ::getpwnam("nobody");
    if (entry != nullptr) {
        const QByteArray native = QFile::encodeName(path);
        // A failed chown is ignored; Dovecot's own log will then show the access problem.
        [[maybe_unused]] const int result =
            ::chown(native.constData(), entry->pw_uid, entry->pw_gid);
    }
}

bool DovecotServer::PrepareFolders(QString* error) {
    // Runs only once per object: later Start and AddMessage calls reuse the tree and the passwd
    // file.
    if (prepared_) {
        return true;
    }
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // The login and mail processes run as other users and must reach in.
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    const QString home = Path(QStringLiteral("home/") + options_.user);
    for (const QString& sub :
         {QStringLiteral("cur"), QStringLiteral("new"), QStringLiteral("tmp")}) {
        // mkpath also creates home/<user> and Maildir on the way, so the cur, new and tmp folders
        // are all that need naming.
        if (!QDir().mkpath(MaildirPath() + u'/' + sub)) {
            *error = QStringLiteral("cannot create the Maildir");
            return false;
        }
    }
    // Ownership goes to every level from home down to the three Maildir folders, since mkpath
    // created them all as the running user.
    for (const QString& path :
         {Path(QStringLiteral("home")), home, MaildirPath(), MaildirPath() + QStringLiteral("/cur"),
          MaildirPath() + QStringLiteral("/new"), MaildirPath() + QStringLiteral("/tmp")}) {
        GiveToMailUser(path);
    }
    // One passwd-file line: name, "{PLAIN}" and the password, then six empty fields, e.g.
    // "kontoblick:{PLAIN}geheim::::::".
    const QByteArray passwd = (options_.user + QStringLiteral(":{PLAIN}") + options_.password +
                               QStringLiteral("::::::\n"))
                                  .toUtf8();
    if (!WriteFile(Path(QStringLiteral("passwd")), passwd)) {
        *error = QStringLiteral("cannot write the passwd file");
        return false;
    }
    prepared_ = true;
    return true;
}

void DovecotServer::SetCertificate(const QString& certificateFile, const QString& keyFile) {
    // Listener reads these when the configuration is written, so they take effect only at the next
    // Start.
    options_.certificateFile = certificateFile;
    options_.keyFile = keyFile;
}

bool DovecotServer::HasTls() const {
    // TLS needs both files; one alone leaves the server plain.
    return !options_.certificateFile.isEmpty() && !options_.keyFile.isEmpty();
}

QString DovecotServer::Listener() const {
    // The plain listener on port_ is always present; with TLS it also serves STLS.
    const QString plain = QStringLiteral("  inet_listener pop3 {\n"
                                         "    address = 127.0.0.1\n"
                                         "    port = %1\n"
                                         "  }\n")
                              .arg(port_);
    if (!HasTls()) {
        return QStringLiteral("service pop3-login {\n") + plain + QStringLiteral("}\nssl = no\n");
    }
    // "<" makes Dovecot read the file's content.
    return QStringLiteral("service pop3-login {\n") + plain +
           QStringLiteral("  inet_listener pop3s {\n"
                          "    address = 127.0.0.1\n"
                          "    port = %1\n"
                          "    ssl = yes\n"
                          "  }\n"
                          "}\n"
                          "ssl = yes\n"
                          "ssl_cert = <%2\n"
                          "ssl_key = <%3\n")
               .arg(tlsPort_)
               .arg(options_.certificateFile, options_.keyFile);
}

QString DovecotServer::Configuration() const {
    // As root, Dovecot's dedicated accounts serve; otherwise every role falls to the current user.
    const QString internalUser = RunningAsRoot() ? QStringLiteral("dovecot") : CurrentUserName();
    const QString loginUser = RunningAsRoot() ? QStringLiteral("dovenull") : CurrentUserName();
    // As root a fixed group id is looked up, otherwise the effective group; a failed lookup falls
    // back to the name "nogroup".
    const group* mailGroup = ::getgrgid(RunningAsRoot() ? 65534 : ::getegid());
    const QString groupName = mailGroup != nullptr ? QString::fromLocal8Bit(mailGroup->gr_name)
                                                   : QStringLiteral("nogroup");
    // Dovecot's own "%u" variables appear literally, so no QString::arg here.
    QString conf;
    // Appends one "key = value" line.
    const auto line = [&conf](const QString& key, const QString& value) {
        conf += key + QStringLiteral(" = ") + value + u'\n';
    };
    line(QStringLiteral("base_dir"), Path(QStringLiteral("run")));
    line(QStringLiteral("state_dir"), Path(QStringLiteral("state")));
    line(QStringLiteral("log_path"), Path(QStringLiteral("dovecot.log")));
    line(QStringLiteral("protocols"), QStringLiteral("pop3"));
    line(QStringLiteral("listen"), QStringLiteral("127.0.0.1"));
    line(QStringLiteral("disable_plaintext_auth"), QStringLiteral("no"));
    line(QStringLiteral("auth_mechanisms"), options_.mechanisms);
    // No delay after a failed login, so tests of wrong passwords answer at once.
    line(QStringLiteral("auth_failure_delay"), QStringLiteral("0"));
    line(QStringLiteral("default_internal_user"), internalUser);
    line(QStringLiteral("default_internal_group"), internalUser);
    line(QStringLiteral("default_login_user"), loginUser);
    line(QStringLiteral("first_valid_uid"), QStringLiteral("1"));
    line(QStringLiteral("mail_location"), QStringLiteral("maildir:~/Maildir"));
    // Dovecot's %u and %v are the message UID and the folder's UIDVALIDITY, each as 8 hex digits.
    line(QStringLiteral("pop3_uidl_format"), QStringLiteral("%08Xu%08Xv"));
    // The password is kept in plain text, so that every mechanism can check it
    // (SCRAM and APOP need more than a hash of it).
    conf += QStringLiteral("passdb {\n  driver = passwd-file\n  args = scheme=PLAIN "
                           "username_format=%u ") +
            Path(QStringLiteral("passwd")) + u'\n';
    // With OAuth2 settings the passwd-file passdb is limited to the other mechanisms and a second
    // passdb handles xoauth2 and oauthbearer. The closing brace appended next ends whichever
    // passdb block is open.
    if (!options_.oauth2Settings.isEmpty()) {
        // E.g. "plain XOAUTH2 oauthbearer" leaves "plain": the compare ignores case.
        QStringList others = options_.mechanisms.split(u' ', Qt::SkipEmptyParts);
        others.removeIf([](const QString& mechanism) {
            return mechanism.compare(u"xoauth2", Qt::CaseInsensitive) == 0 ||
                   mechanism.compare(u"oauthbearer", Qt::CaseInsensitive) == 0;
        });
        conf += QStringLiteral("  mechanisms = ") + others.join(u' ') +
                QStringLiteral("\n}\npassdb {\n  driver = oauth2\n"
                               "  mechanisms = xoauth2 oauthbearer\n  args = ") +
                Path(QStringLiteral("oauth2.conf")) + u'\n';
    }
    conf += QStringLiteral("}\n");
    // Static userdb: every login maps to the mail user and group, with home under home/<login
    // name> through %u.
    conf += QStringLiteral("userdb {\n  driver = static\n  args = uid=") + MailUser() +
            QStringLiteral(" gid=") + groupName + QStringLiteral(" home=") +
            Path(QStringLiteral("home")) + QStringLiteral("/%u\n}\n");
    return conf + Listener();
}

bool DovecotServer::Start(QString* error) {
    QString ignored;
    // Callers may pass nullptr; the steps below always write through why.
    QString* why = error != nullptr ? error : &ignored;
    if (!PrepareFolders(why)) {
        return false;
    }
    // A restart tries the ports of the last run first. A free port may be
    // taken by someone else before Dovecot binds it.
    const bool restart = port_ != 0;
    // Only the first attempt of a restart reuses the old ports; later attempts draw new ones.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartOnce(restart && attempt == 0, why)) {
            return true;
        }
    }
    return false;
}

bool DovecotServer::StartOnce(bool samePorts, QString* error) {
    // New ports unless reuse was asked for. A restart with TLS but no TLS port yet (the
    // certificate was set after a plain run) also draws a fresh pair, so both ports change.
    if (!samePorts || (HasTls() && tlsPort_ == 0)) {
        std::tie(port_, tlsPort_) = FreeLoopbackPorts();
    }
    if (!HasTls()) {
        // Keeps TlsPort() at 0 for a plain server.
        tlsPort_ = 0;
    }
    // Written on every attempt, before the configuration that points at it.
    if (!options_.oauth2Settings.isEmpty() &&
        !WriteFile(Path(QStringLiteral("oauth2.conf")), options_.oauth2Settings.toUtf8())) {
        *error = QStringLiteral("cannot write the oauth2 settings");
        return false;
    }
    const QString conf = Path(QStringLiteral("dovecot.conf"));
    // port_ 0 means FreeLoopbackPorts failed.
    if (port_ == 0 || !WriteFile(conf, Configuration().toUtf8())) {
        *error = QStringLiteral("cannot prepare the configuration");
        return false;
    }
    // Only these folders are searched, not PATH.
    const QString program = QStandardPaths::findExecutable(
        QStringLiteral("dovecot"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                    QStringLiteral("/sbin"), QStringLiteral("/usr/local/sbin")});
    if (program.isEmpty()) {
        *error = QStringLiteral("dovecot is not installed (Debian package dovecot-pop3d)");
        return false;
    }
    // -F keeps the master in the foreground so QProcess tracks it; -c points it at the generated
    // file.
    process_.start(program, {QStringLiteral("-F"), QStringLiteral("-c"), conf});
    if (!process_.waitForStarted(5000)) {
        *error = QStringLiteral("dovecot did not start: ") + process_.errorString();
        return false;
    }
    if (WaitForGreeting()) {
        return true;
    }
    *error = QStringLiteral("dovecot gave no greeting on port %1:\n%2\n%3")
                 .arg(port_)
                 .arg(QString::fromLocal8Bit(process_.readAll()), LogText().right(2000));
    Stop();
    return false;
}

bool DovecotServer::WaitForGreeting() {
    // One deadline for all probes together.
    const QDeadlineTimer deadline(15000);
    // Gives up early once dovecot has exited, e.g. on a bad configuration.
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        // Each probe gets 500 ms to connect and 2 s for the first data, which must begin with
        // "+OK".
        if (probe.waitForConnected(500) && probe.waitForReadyRead(2000) &&
            probe.readAll().startsWith("+OK")) {
            // Ends the probe session properly before the socket is dropped.
            probe.write("QUIT\r\n");
            probe.waitForBytesWritten(1000);
            return true;
        }
        // Short pause so a refused connection does not spin.
        QThread::msleep(50);
    }
    return false;
}

void DovecotServer::Stop() {
    Signal(SIGTERM);
}

void DovecotServer::Kill() {
    Signal(SIGKILL);
}

void DovecotServer::Signal(int signal) {
    // Nothing to do when not running, so the destructor's Stop after Kill is harmless.
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    // After setsid the child's pid is also its group id, so the negative pid signals every process
    // in the group.
    const auto group = static_cast<pid_t>(process_.processId());
    ::kill(-group, signal);
    // Escalates to SIGKILL if the group has not ended within 10 s.
    if (!process_.waitForFinished(10000)) {
        ::kill(-group, SIGKILL);
        process_.waitForFinished(5000);
    }
}

bool DovecotServer::IsRunning() const {
    return process_.state() == QProcess::Running;
}

QString DovecotServer::AddMessage(const QByteArray& message) {
    QString error;
    if (!PrepareFolders(&error)) {
        return {};
    }
    // Counted before naming, so a failed write still uses up its number.
    ++messageCount_;
    // Names that sort in the order of adding: Dovecot numbers them that way.
    const QString name = QStringLiteral("%1.M%2P1.kontoblick,S=%3:2,")
                             .arg(1'600'000'000 + messageCount_)
                             .arg(messageCount_)
                             .arg(message.size());
    const QString path = MaildirPath() + QStringLiteral("/cur/") + name;
    if (!WriteFile(path, message)) {
        return {};
    }
    GiveToMailUser(path);
    // An empty name means the folders or the file could not be written.
    return name;
}

QStringList DovecotServer::MessageFiles() const {
    QStringList files;
    // tmp is left out: it holds no finished messages.
    for (const QString& sub : {QStringLiteral("cur"), QStringLiteral("new")}) {
        files += QDir(MaildirPath() + u'/' + sub).entryList(QDir::Files, QDir::Name);
    }
    // Sorted again after joining, so cur and new files interleave by name.
    files.sort();
    return files;
}

QString DovecotServer::LogText() const {
    QFile log(Path(QStringLiteral("dovecot.log")));
    // Empty when Dovecot has not written the log yet.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

} // namespace kontoblick::testing
