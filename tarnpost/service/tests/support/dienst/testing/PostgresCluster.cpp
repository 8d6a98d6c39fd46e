/*
 * Sets up a throw-away PostgreSQL server for tests in a few steps, each running an installed tool
 * under a time limit. Start() finds the newest server tools, checks that the Qt driver QPSQL
 * exists, creates the data folder with initdb and launches the server with pg_ctl on a free
 * loopback port. Every tool runs through RunTool, which also records why a step failed in
 * skipReason_. StopServer() and StartServer() restart the server on the same port and data.
 * CreateDatabase() opens a short admin connection to the "postgres" database and fills
 * DatabaseSettings for the service.
 */
#include "dienst/testing/PostgresCluster.h"

#include <QCollator>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>

#include <pwd.h>
#include <unistd.h>

namespace tarnpost::service::testing {
namespace {

// Applies to the start, the wait and any kill of each tool run, so no single step of a test can
// hang for longer than this.
constexpr int kToolTimeoutMs = 90'000;
const QString kUser = QStringLiteral("tarnpost");

// The newest installed server's bin folder (Debian: /usr/lib/postgresql/<n>/bin).
QString FindBinDir() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Numeric collation sorts "9.6" before "16", where plain string order would put "16" first and
    // pick an older server.
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    // Walks from the highest version down and takes the first folder that holds both initdb and
    // pg_ctl, so a newer folder without those tools is skipped.
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) &&
            QFile::exists(bin + QStringLiteral("/pg_ctl"))) {
            return bin;
        }
    }
    return {};
}

quint16 FreePort() {
    QTcpServer probe;
    // Port 0 makes the system pick a free port; the probe closes when it goes out of scope, which
    // frees the port for the server. Returns 0 when listening fails.
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

PostgresCluster::~PostgresCluster() {
    // Immediate mode skips a clean shutdown, which a throw-away cluster does not need. The member
    // dir_ is destroyed only after this body, so the server has stopped before its folder is
    // removed.
    if (running_) {
        RunTool(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                 QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("-t"),
                 QStringLiteral("30"), QStringLiteral("stop")},
                kToolTimeoutMs);
    }
}

bool PostgresCluster::RunTool(const QString& tool, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    QString program = binDir_ + u'/' + tool;
    QStringList allArguments = arguments;
    // Under root the tool is started through setpriv as nobody/nogroup with no extra groups;
    // asNobody_ is set only after the folder was handed to nobody, so the tool can write there.
    if (asNobody_) {
        allArguments =
            QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                        QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
            arguments;
        program = QStringLiteral("setpriv");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME points into the temporary folder and the locale is fixed, so tools neither read nor
    // write the real home and their output does not depend on the host's locale.
    environment.insert(QStringLiteral("HOME"), dir_.path());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir_.path());
    // Merged channels make readAll() below return stderr too, so the skip reason carries the
    // tool's error message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, allArguments);
    if (!process.waitForStarted(timeoutMs)) {
        skipReason_ = QStringLiteral("%1 startet nicht: %2").arg(tool, process.errorString());
        return false;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // A tool that overruns is killed and reaped before returning, so no child process outlives
        // the call.
        process.kill();
        process.waitForFinished();
        skipReason_ = QStringLiteral("%1 endet nicht rechtzeitig").arg(tool);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        skipReason_ = QStringLiteral("%1 scheitert: %2")
                          .arg(tool, QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

bool PostgresCluster::Start() {
    binDir_ = FindBinDir();
    if (binDir_.isEmpty()) {
        skipReason_ = QStringLiteral("Kein PostgreSQL-Server installiert (Paket postgresql).");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        skipReason_ = QStringLiteral("Der Qt-Treiber QPSQL fehlt (Paket libqt6sql6-psql).");
        return false;
    }
    if (!dir_.isValid()) {
        skipReason_ = QStringLiteral("Kein temporärer Ordner.");
        return false;
    }
    // PostgreSQL refuses to run as root, so the folder is handed to nobody and every later tool
    // runs as that user.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr || ::chown(QFile::encodeName(dir_.path()).constData(), nobody->pw_uid,
                                         nobody->pw_gid) != 0) {
            skipReason_ = QStringLiteral("Der Ordner kann nicht an \"nobody\" übergeben werden.");
            return false;
        }
        asNobody_ = true;
    }
    const QString data = dir_.filePath(QStringLiteral("data"));
    if (!RunTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), kUser,
                  QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--no-locale"), QStringLiteral("--no-sync")},
                 kToolTimeoutMs)) {
        return false;
    }
    // Another program may take the free port before the server does: try a few.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
        port_ = FreePort();
        running_ = port_ != 0 && RunServer();
    }
    return running_;
}

bool PostgresCluster::RunServer() {
    // -k puts the server's Unix socket into the temporary folder instead of the system socket
    // folder; the fsync and commit settings trade durability for speed.
    const QString serverOptions =
        QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                       "-c synchronous_commit=off -c full_page_writes=off")
            .arg(port_)
            .arg(dir_.path());
    return RunTool(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")),
                    QStringLiteral("-l"), dir_.filePath(QStringLiteral("server.log")),
                    QStringLiteral("-o"), serverOptions, QStringLiteral("-w"), QStringLiteral("-t"),
                    QStringLiteral("60"), QStringLiteral("start")},
                   kToolTimeoutMs);
}

bool PostgresCluster::StopServer() {
    if (!running_) {
        return false;
    }
    // running_ becomes false only when pg_ctl succeeds, so a failed stop still counts as running
    // and the destructor will try again.
    running_ = !RunTool(QStringLiteral("pg_ctl"),
                        {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")),
                         QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                         QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("stop")},
                        kToolTimeoutMs);
    return !running_;
}

bool PostgresCluster::StartServer() {
    // Reuses port_ from Start(), so clients keep their address; when the server is already running
    // it returns true without calling pg_ctl.
    running_ = running_ || RunServer();
    return running_;
}

bool PostgresCluster::CreateDatabase(const QString& name, DatabaseSettings* settings) {
    // A connection name per database name keeps admin connections for different databases apart.
    const QString connection = QStringLiteral("postgres-cluster-admin-") + name;
    bool created = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(port_);
        admin.setUserName(kUser);
        admin.setDatabaseName(QStringLiteral("postgres"));
        admin.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (admin.open()) {
            QSqlQuery query(admin);
            // `name` comes from the test itself; quoted as an identifier all the same.
            created = query.exec(
                QStringLiteral("CREATE DATABASE \"%1\"").arg(QString(name).remove(u'"')));
            if (!created) {
                skipReason_ = query.lastError().text();
            }
            admin.close();
        } else {
            skipReason_ = admin.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!created) {
        return false;
    }
    // `settings` is written only after the database exists; on failure it stays untouched and
    // SkipReason() holds the server's error.
    settings->driver = DatabaseSettings::Driver::Postgresql;
    settings->host = QStringLiteral("127.0.0.1");
    settings->port = port_;
    settings->name = name;
    settings->user = kUser;
    settings->options.clear();
    return true;
}

} // namespace tarnpost::service::testing
