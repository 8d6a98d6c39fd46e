#include "dienst/store/AccountStore.h"

#include "dienst/Log.h"
#include "dienst/store/MailLookup.h"
#include "dienst/store/SqlStatement.h"
#include "dienst/store/StoreSchema.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

namespace tarnpost::service {
namespace {

constexpr qint64 kReopenIntervalMs = 1'000;
// How long SQLite waits for another writer's lock before it reports busy.
constexpr int kBusyTimeoutMs = 5'000;
// A write transaction that lost a race runs again, within these bounds.
constexpr int kTransactionAttempts = 12;
constexpr qint64 kTransactionRetryMs = 10'000;

int NextConnectionNumber() {
    static QAtomicInt counter;
    return counter.fetchAndAddRelaxed(1);
}

// This thread's connection to each store, by the store's connection name.
struct ThreadConnection {
    QString name;
    qint64 lastOpenMs = 0; // when it was last opened or tried (monotonic clock)
    bool tried = false;
};
thread_local QHash<QString, ThreadConnection> tConnections;

bool PrepareSqliteFile(const QString& file, QString* error) {
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("Der Ordner der Datenbank \"%1\" kann nicht angelegt werden.")
                     .arg(info.absolutePath());
        return false;
    }
    if (!info.exists()) {
        // Create it empty and private before SQLite opens it: it holds password hashes.
        QFile created(file);
        if (!created.open(QIODevice::WriteOnly) ||
            !created.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
            *error = QStringLiteral("Die Datenbank \"%1\" kann nicht angelegt werden.").arg(file);
            return false;
        }
    }
    return true;
}

} // namespace

AccountStore::AccountStore()
    : connectionName_(QStringLiteral("tarnpost-dienst-%1").arg(NextConnectionNumber())) {}

AccountStore::~AccountStore() {
    // The worker threads have ended by now; their connections close here.
    const QMutexLocker lock(&mutex_);
    for (const QString& name : std::as_const(threadConnections_)) {
        ForgetStatements(name);
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase AccountStore::Database() const {
    ThreadConnection& connection = tConnections[connectionName_];
    if (connection.name.isEmpty()) {
        connection.name = QStringLiteral("%1-%2").arg(connectionName_).arg(NextConnectionNumber());
        {
            const QMutexLocker lock(&mutex_);
            threadConnections_.append(connection.name);
        }
        QSqlDatabase::cloneDatabase(connectionName_, connection.name);
    }
    QSqlDatabase database = QSqlDatabase::database(connection.name, false);
    if (database.isOpen() && TakeStatementFailure()) {
        QSqlQuery probe(database);
        if (!probe.exec(QStringLiteral("SELECT 1"))) {
            ForgetStatements(connection.name);
            database.close(); // the server went away
        }
    }
    if (!database.isOpen()) {
        ForgetStatements(connection.name);
        const qint64 nowMs = QDeadlineTimer::current().deadline();
        if (connection.tried && nowMs - connection.lastOpenMs < kReopenIntervalMs) {
            return database; // closed: every statement fails at once
        }
        connection.tried = true;
        connection.lastOpenMs = nowMs;
        QString error;
        if (!OpenConnection(database, &error)) {
            ThrottledWarning("database", error);
        }
    }
    return database;
}

bool AccountStore::OpenConnection(QSqlDatabase& database, QString* error) const {
    if (!database.open()) {
        *error = QStringLiteral("Die Datenbank kann nicht geöffnet werden: %1")
                     .arg(database.lastError().text());
        return false;
    }
    if (sqlite_) {
        // In WAL mode a commit with synchronous NORMAL is in the log file
        // (the kernel's cache) when it returns: it survives a crash of the
        // service, and only a power cut or a crash of the system may take
        // back the last commits before the next checkpoint, never corrupt
        // the file. FULL would wait for the disk on every commit.
        QSqlQuery pragma(database);
        if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON")) ||
            !pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL")) ||
            !pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"))) {
            *error = QStringLiteral("Die SQLite-Datenbank lässt sich nicht einrichten: %1")
                         .arg(pragma.lastError().text());
            database.close();
            return false;
        }
    }
    return true;
}

bool AccountStore::Open(const DatabaseSettings& settings, QString* error) {
    const bool sqlite = settings.driver == DatabaseSettings::Driver::Sqlite;
    sqlite_ = sqlite;
    const QString driver = sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        *error = QStringLiteral("Der Qt-Datenbanktreiber %1 fehlt (Debian-Paket %2).")
                     .arg(driver, sqlite ? QStringLiteral("libqt6sql6-sqlite")
                                         : QStringLiteral("libqt6sql6-psql"));
        return false;
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(driver, connectionName_);
    if (sqlite) {
        if (!PrepareSqliteFile(settings.file, error)) {
            return false;
        }
        database.setDatabaseName(settings.file);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    } else {
        database.setHostName(settings.host);
        database.setPort(settings.port);
        database.setDatabaseName(settings.name);
        database.setUserName(settings.user);
        QString options = settings.options;
        if (!options.contains(QStringLiteral("connect_timeout"))) {
            options += (options.isEmpty() ? QString() : QStringLiteral(";")) +
                       QStringLiteral("connect_timeout=10");
        }
        database.setConnectOptions(options);
    }
    // `database` stays unopened: each thread opens its own copy of it.
    ThreadConnection& connection = tConnections[connectionName_];
    connection.name = QStringLiteral("%1-%2").arg(connectionName_).arg(NextConnectionNumber());
    connection.tried = true;
    connection.lastOpenMs = QDeadlineTimer::current().deadline();
    {
        const QMutexLocker lock(&mutex_);
        threadConnections_.append(connection.name);
    }
    QSqlDatabase own = QSqlDatabase::cloneDatabase(connectionName_, connection.name);
    if (!OpenConnection(own, error)) {
        return false;
    }
    if (!CreateStoreTables(own)) {
        *error = QStringLiteral("Die Tabellen der Datenbank können nicht angelegt werden: %1")
                     .arg(own.lastError().text());
        return false;
    }
    QSqlQuery view(own);
    if (!view.exec(ForwardingViewStatement(sqlite))) {
        *error = QStringLiteral("Die Sicht \"forwarding\" lässt sich nicht anlegen: %1")
                     .arg(view.lastError().text());
        return false;
    }
    return !sqlite || settings.lookupGroup.isEmpty() ||
           ShareDatabaseWithGroup(settings.file, settings.lookupGroup, error);
}

namespace {

// Starts a write transaction that holds the write lock from its first
// statement: SQLite's deferred BEGIN would take it only at the first write
// and then fail at once, without waiting, when another writer came between.
// On PostgreSQL every statement sees what others committed before it (READ
// COMMITTED); rows and unique keys are locked as they are written, and a
// race lost on a unique key ends in a conflict that the caller retries.
bool Begin(QSqlDatabase& database, bool sqlite) {
    if (!sqlite) {
        if (!database.transaction()) {
            ReportFailure(database.lastError());
            return false;
        }
        return true;
    }
    QSqlQuery begin(database);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        ReportFailure(begin.lastError());
        return false;
    }
    return true;
}

// A short random pause before the next try, longer with every try, so that
// writers that collided do not collide again in step.
void PauseBeforeRetry(int attempt) {
    const int ceilingMs = std::min(1 << std::min(attempt, 6), 50);
    QThread::msleep(
        static_cast<unsigned long>(QRandomGenerator::global()->bounded(1, ceilingMs + 1)));
}

// Clears the retry flag however the transaction ends.
struct RetriedConflicts {
    RetriedConflicts() { SetConflictsRetried(true); }
    ~RetriedConflicts() { SetConflictsRetried(false); }
    RetriedConflicts(const RetriedConflicts&) = delete;
    RetriedConflicts& operator=(const RetriedConflicts&) = delete;
};

} // namespace

StoreStatus AccountStore::InTransaction(const TransactionBody& body) {
    const QDeadlineTimer deadline(kTransactionRetryMs);
    for (int attempt = 1;; ++attempt) {
        QSqlDatabase database = Database();
        StoreStatus status = StoreStatus::kFailed;
        {
            const RetriedConflicts retried;
            if (Begin(database, sqlite_)) {
                status = body(database);
                if (status == StoreStatus::kOk) {
                    if (database.commit()) {
                        return status;
                    }
                    ReportFailure(database.lastError());
                    status = StoreStatus::kFailed;
                }
                database.rollback();
            }
        }
        if (status != StoreStatus::kFailed) {
            return status; // an answer: not found, taken, exhausted
        }
        const QSqlError failure = LastFailure();
        if (!IsWriteConflict(failure)) {
            return status; // logged where it happened
        }
        if (attempt >= kTransactionAttempts || deadline.hasExpired()) {
            ReportFailure(failure);
            return status;
        }
        PauseBeforeRetry(attempt);
    }
}

StoreStatus AccountStore::FindAccount(const QString& main, Account* account) {
    const Statement query =
        Run(Database(),
            QStringLiteral("SELECT main_address, password_hash, pending_hash, level, free_count "
                           "FROM accounts WHERE main_address = ?"),
            {main});
    if (!query) {
        return StoreStatus::kFailed;
    }
    if (!query->next()) {
        return StoreStatus::kNotFound;
    }
    account->mainAddress = query->value(0).toString();
    account->passwordHash = query->value(1).toString();
    account->pendingHash = query->value(2).toString();
    account->level = query->value(3).toInt();
    account->freeCount = query->value(4).toInt();
    return StoreStatus::kOk;
}

StoreStatus AccountStore::CreateAccount(const Account& account, qint64 now) {
    // Opened at the same moment by another request: taken, not an error.
    const Statement inserted =
        Run(Database(),
            QStringLiteral("INSERT INTO accounts (main_address, password_hash, pending_hash, "
                           "level, free_count, created_at) VALUES (?, ?, ?, ?, ?, ?) "
                           "ON CONFLICT (main_address) DO NOTHING"),
            {account.mainAddress, NullableText(account.passwordHash),
             NullableText(account.pendingHash), account.level, account.freeCount, now});
    if (!inserted) {
        return StoreStatus::kFailed;
    }
    return inserted->numRowsAffected() > 0 ? StoreStatus::kOk : StoreStatus::kConflict;
}

StoreStatus AccountStore::DeleteAccount(const QString& main) {
    return Change(Database(), QStringLiteral("DELETE FROM accounts WHERE main_address = ?"),
                  {main});
}

StoreStatus AccountStore::AddPendingHash(const QString& main, const QString& hash, qint64 now) {
    return Run(Database(),
               QStringLiteral("INSERT INTO pending_passwords (account, hash, created_at) "
                              "VALUES (?, ?, ?)"),
               {main, hash, now})
               ? StoreStatus::kOk
               : StoreStatus::kFailed;
}

StoreStatus AccountStore::RemovePendingHash(const QString& main, const QString& hash) {
    return Change(Database(),
                  QStringLiteral("DELETE FROM pending_passwords WHERE account = ? AND hash = ?"),
                  {main, hash});
}

StoreStatus AccountStore::PendingHashes(const QString& main, qint64 since, QStringList* hashes) {
    const Statement query =
        Run(Database(),
            QStringLiteral("SELECT hash FROM pending_passwords WHERE account = ? "
                           "AND created_at >= ? ORDER BY created_at DESC"),
            {main, since});
    if (!query) {
        return StoreStatus::kFailed;
    }
    hashes->clear();
    while (query->next()) {
        hashes->append(query->value(0).toString());
    }
    return StoreStatus::kOk;
}

StoreStatus AccountStore::AcceptPassword(const QString& main, const QString& hash) {
    return InTransaction([&](const QSqlDatabase& database) {
        if (!Run(database, QStringLiteral("DELETE FROM pending_passwords WHERE account = ?"),
                 {main})) {
            return StoreStatus::kFailed;
        }
        return Change(database,
                      QStringLiteral("UPDATE accounts SET password_hash = ?, pending_hash = NULL "
                                     "WHERE main_address = ?"),
                      {hash, main});
    });
}

StoreStatus AccountStore::ReplacePasswordHash(const QString& main, const QString& oldHash,
                                              const QString& newHash) {
    return Change(Database(),
                  QStringLiteral("UPDATE accounts SET password_hash = ? "
                                 "WHERE main_address = ? AND password_hash = ?"),
                  {newHash, main, oldHash});
}

StoreStatus AccountStore::SetLevel(const QString& main, int level) {
    return Change(Database(),
                  QStringLiteral("UPDATE accounts SET level = ? WHERE main_address = ?"),
                  {level, main});
}

StoreStatus AccountStore::SetFreeCount(const QString& main, int freeCount) {
    return Change(Database(),
                  QStringLiteral("UPDATE accounts SET free_count = ? WHERE main_address = ?"),
                  {freeCount, main});
}

StoreStatus AccountStore::RenameAccount(const QString& main, const QString& newMain) {
    return InTransaction([&](const QSqlDatabase& database) {
        Account existing;
        const StoreStatus taken = FindAccount(newMain, &existing);
        if (taken != StoreStatus::kNotFound) {
            return taken == StoreStatus::kOk ? StoreStatus::kConflict : taken;
        }
        return Change(database,
                      QStringLiteral("UPDATE accounts SET main_address = ? WHERE main_address = ?"),
                      {newMain, main});
    });
}

} // namespace tarnpost::service
