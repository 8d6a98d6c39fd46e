/*
 * Keeps accounts, forwarding addresses, retired addresses, pending passwords, password requests
 * and logon failures in SQLite or PostgreSQL through Qt SQL. Open registers a template connection
 * under the store's name, which is never opened itself; each thread calling Database() gets its
 * own clone, opened on first use, probed with SELECT 1 after a failed statement and reopened at
 * most once a second. Every statement goes through Run, which prepares each text once per
 * connection and keeps it until that connection is dropped; a Statement wraps one run and finishes
 * it when it goes out of scope. Changes of several steps run in InTransaction, which commits only
 * when the body returns kOk. Open must succeed before any other call.
 */
#include "dienst/AccountStore.h"

#include "dienst/Log.h"
#include "dienst/MailLookup.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <initializer_list>
#include <map>
#include <utility>

namespace tarnpost::service {
namespace {

// Dates are stored as this text so that the string comparisons in the SQL (expiry_date >= ?, < ?)
// order days correctly and fit the CHAR(10) column.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QVariant DateValue(std::optional<QDate> date) {
    // No date becomes a typed SQL NULL, which kNotExpired treats as never expiring.
    return date ? QVariant(date->toString(kDateFormat)) : QVariant(QMetaType::fromType<QString>());
}

// SQL NULL for the empty text.
QVariant NullableText(const QString& text) {
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Text that does not parse as a date reads as no date, the same as NULL.
std::optional<QDate> DateFrom(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(value.toString(), kDateFormat);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

constexpr qint64 kReopenIntervalMs = 1'000;

// One counter for all stores and threads, so both store names and per-thread clone names are
// unique within the process.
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
// Keyed by the store's connection name, so a thread using several stores holds one clone of each.
thread_local QHash<QString, ThreadConnection> tConnections;
// A statement on this thread failed: check the connection before its next use.
thread_local bool tStatementFailed = false;

void ReportFailure(const QSqlError& error) {
    tStatementFailed = true;
    ThrottledWarning("database", QStringLiteral("Datenbankfehler: ") + error.text());
}

// Statements prepared on each connection, by connection name and statement
// text. A kept statement runs in one round trip to PostgreSQL, where
// preparing it anew costs three (prepare, run, release). Only the
// connection's own thread uses them; they go before their connection closes,
// which may be after that thread has ended.
using KeptStatements = std::map<QString, QSqlQuery>;
QMutex gKeptMutex;
std::map<QString, KeptStatements> gKept;

// The mutex guards only the outer map; the returned inner map is used unlocked, under the rule
// that only its connection's thread touches it. std::map references stay valid while other keys
// are inserted.
KeptStatements& KeptOn(const QString& connection) {
    const QMutexLocker lock(&gKeptMutex);
    return gKept[connection];
}

void ForgetStatements(const QString& connection) {
    QMutexLocker lock(&gKeptMutex);
    // The node is taken out under the lock, and its statements are destroyed when `dropped` leaves
    // scope after the unlock. Their release round trips therefore do not hold the mutex.
    const auto dropped = gKept.extract(connection);
    lock.unlock(); // releasing them asks the server
}

// One run of a kept statement. Resets it when done with, so that SQLite ends
// its read and the next run of the same text starts afresh. While one run of
// a text is alive, the same text must not run again on this thread.
class Statement {
public:
    // Holds a non-owning pointer into the kept map. A move empties the source, so finish() runs
    // once per run; an empty Statement means the run failed.
    explicit Statement(QSqlQuery* query = nullptr)
        : query_(query) {}
    ~Statement() {
        if (query_ != nullptr) {
            // finish() drops the result set but keeps the statement prepared for its next run.
            query_->finish();
        }
    }
    Statement(Statement&& other) noexcept
        : query_(std::exchange(other.query_, nullptr)) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    explicit operator bool() const { return query_ != nullptr; }
    QSqlQuery* operator->() const { return query_; }
    QSqlQuery& operator*() const { return *query_; }

private:
    QSqlQuery* query_;
};

// Runs one statement, prepared on its first use on this connection; logs the
// error and returns an empty Statement when it fails.
Statement Run(const QSqlDatabase& database, const QString& statement,
              std::initializer_list<QVariant> values = {}) {
    // Reached when Database() could not reopen within its interval. Reporting also sets
    // tStatementFailed, so the next Database() call checks again.
    if (!database.isOpen()) {
        ReportFailure(QSqlError(QStringLiteral("Keine Verbindung zur Datenbank"), QString(),
                                QSqlError::ConnectionError));
        return Statement();
    }
    KeptStatements& kept = KeptOn(database.connectionName());
    auto found = kept.find(statement);
    if (found == kept.end()) {
        QSqlQuery query(database);
        if (!query.prepare(statement)) {
            ReportFailure(query.lastError());
            return Statement();
        }
        found = kept.emplace(statement, std::move(query)).first;
    }
    QSqlQuery& query = found->second;
    int position = 0;
    for (const QVariant& value : values) {
        query.bindValue(position++, value);
    }
    if (!query.exec()) {
        ReportFailure(query.lastError());
        // Finished at once after a failed run so that SQLite does not keep the read open.
        query.finish();
        return Statement();
    }
    return Statement(&query);
}

const char* const kAddressColumns = "address, account, expiry_date, created_at";
// An address still forwarding on the day bound to it.
const char* const kNotExpired = "(expiry_date IS NULL OR expiry_date >= ?)";

// Column order must match kAddressColumns.
AddressRecord AddressFrom(const QSqlQuery& query) {
    AddressRecord record;
    record.address = query.value(0).toString();
    record.account = query.value(1).toString();
    record.expiry = DateFrom(query.value(2));
    record.createdAt = query.value(3).toLongLong();
    return record;
}

// Creates the parent folders. A missing file is created empty with owner read and write only; an
// existing file keeps its permissions.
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

// Each store gets its own name, so several stores in one process never share connections.
AccountStore::AccountStore()
    : connectionName_(QStringLiteral("tarnpost-dienst-%1").arg(NextConnectionNumber())) {}

// Every clone any thread made is listed in threadConnections_. Each clone's statements are
// released before the connection is removed, and the template goes last.
AccountStore::~AccountStore() {
    // The worker threads have ended by now; their connections close here.
    const QMutexLocker lock(&mutex_);
    for (const QString& name : std::as_const(threadConnections_)) {
        ForgetStatements(name);
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

// Example: an open fails at t = 5000 ms. Calls before 6000 ms return the closed connection
// unchanged, so Run fails at once; the first call at or after 6000 ms tries again. A failed open
// is only warned about, and the caller still gets the closed connection.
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
    // After any failed statement, SELECT 1 checks whether the server is still there. If it fails,
    // the kept statements are dropped and the connection is closed, which leads into the reopen
    // below.
    if (database.isOpen() && std::exchange(tStatementFailed, false)) {
        QSqlQuery probe(database);
        if (!probe.exec(QStringLiteral("SELECT 1"))) {
            ForgetStatements(connection.name);
            database.close(); // the server went away
        }
    }
    if (!database.isOpen()) {
        // Kept statements belong to the old session, so they are dropped before any reopen.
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
        QSqlQuery pragma(database);
        if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON")) ||
            !pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
            *error = QStringLiteral("Die SQLite-Datenbank lässt sich nicht einrichten: %1")
                         .arg(pragma.lastError().text());
            database.close();
            return false;
        }
    }
    return true;
}

// `sqlite_` is set first because OpenConnection and CreateTables read it.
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
        // SQLite waits up to 5000 ms for a lock held by another connection before failing.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        database.setHostName(settings.host);
        database.setPort(settings.port);
        database.setDatabaseName(settings.name);
        database.setUserName(settings.user);
        QString options = settings.options;
        // connect_timeout=10 is added unless the options already name it, joined with ';'. For
        // example, "sslmode=require" becomes "sslmode=require;connect_timeout=10".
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
    // Besides this message, ReportFailure has already logged the failing statement's own error.
    if (!CreateTables()) {
        *error = QStringLiteral("Die Tabellen der Datenbank können nicht angelegt werden: %1")
                     .arg(own.lastError().text());
        return false;
    }
    // Sharing with a group applies only to an SQLite file, and only when a group is set.
    return !sqlite || settings.lookupGroup.isEmpty() ||
           ShareDatabaseWithGroup(settings.file, settings.lookupGroup, error);
}

// Every statement uses IF NOT EXISTS, so opening an existing database leaves its tables and rows
// as they are. Addresses, retired addresses and pending passwords follow their account on rename
// and delete through CASCADE. password_requests and logon_failures have no reference, so they hold
// rows for any text.
bool AccountStore::CreateTables() {
    static const char* const kStatements[] = {
        "CREATE TABLE IF NOT EXISTS accounts ("
        " main_address VARCHAR(254) PRIMARY KEY,"
        " password_hash VARCHAR(255),"
        " pending_hash VARCHAR(255),"
        " level INTEGER NOT NULL,"
        " free_count INTEGER NOT NULL,"
        " created_at BIGINT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS addresses ("
        " address VARCHAR(320) PRIMARY KEY,"
        " account VARCHAR(254) NOT NULL REFERENCES accounts(main_address)"
        "  ON UPDATE CASCADE ON DELETE CASCADE,"
        " expiry_date CHAR(10),"
        " created_at BIGINT NOT NULL,"
        " reminded INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS addresses_by_account ON addresses(account)",
        "CREATE INDEX IF NOT EXISTS addresses_by_expiry ON addresses(expiry_date)",
        "CREATE TABLE IF NOT EXISTS retired_addresses ("
        " address VARCHAR(320) PRIMARY KEY,"
        " account VARCHAR(254) NOT NULL REFERENCES accounts(main_address)"
        "  ON UPDATE CASCADE ON DELETE CASCADE)",
        "CREATE TABLE IF NOT EXISTS pending_passwords ("
        " account VARCHAR(254) NOT NULL REFERENCES accounts(main_address)"
        "  ON UPDATE CASCADE ON DELETE CASCADE,"
        " hash VARCHAR(255) NOT NULL,"
        " created_at BIGINT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS pending_by_account ON pending_passwords(account)",
        "CREATE TABLE IF NOT EXISTS password_requests ("
        " account VARCHAR(254) NOT NULL,"
        " client VARCHAR(64) NOT NULL,"
        " token VARCHAR(32) NOT NULL,"
        " requested_at BIGINT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS requests_by_account ON password_requests(account, "
        "requested_at)",
        "CREATE INDEX IF NOT EXISTS requests_by_client ON password_requests(client, requested_at)",
        "CREATE TABLE IF NOT EXISTS logon_failures ("
        " subject VARCHAR(330) PRIMARY KEY,"
        " failures INTEGER NOT NULL,"
        " last_at BIGINT NOT NULL,"
        " blocked_until BIGINT NOT NULL)",
    };
    // Definitions are not prepared: PostgreSQL prepares only queries and changes.
    QSqlQuery query(Database());
    // Stops at the first failing statement; no transaction surrounds these, so earlier ones stay
    // applied.
    for (const char* statement : kStatements) {
        if (!query.exec(QString::fromLatin1(statement))) {
            ReportFailure(query.lastError());
            return false;
        }
    }
    if (!query.exec(ForwardingViewStatement(sqlite_))) {
        ReportFailure(query.lastError());
        return false;
    }
    return true;
}

// The body gets this thread's connection. Any status other than kOk rolls back and is passed
// through unchanged; a failed commit rolls back and becomes kFailed.
template <class Body>
StoreStatus AccountStore::InTransaction(Body&& body) {
    QSqlDatabase database = Database();
    if (!database.transaction()) {
        ReportFailure(database.lastError());
        return StoreStatus::kFailed;
    }
    const StoreStatus status = body(database);
    if (status == StoreStatus::kOk) {
        if (database.commit()) {
            return status;
        }
        ReportFailure(database.lastError());
        database.rollback();
        return StoreStatus::kFailed;
    }
    database.rollback();
    return status;
}

// A NULL hash reads as the empty string. `account` is left untouched on kNotFound and kFailed.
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

// Lookup and insert are two statements, not one transaction. A duplicate inserted between them is
// refused by the primary key, and that refusal comes back as kFailed.
StoreStatus AccountStore::CreateAccount(const Account& account, qint64 now) {
    Account existing;
    const StoreStatus found = FindAccount(account.mainAddress, &existing);
    if (found != StoreStatus::kNotFound) {
        return found == StoreStatus::kOk ? StoreStatus::kConflict : found;
    }
    return Run(Database(),
               QStringLiteral("INSERT INTO accounts (main_address, password_hash, pending_hash, "
                              "level, free_count, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
               {account.mainAddress, NullableText(account.passwordHash),
                NullableText(account.pendingHash), account.level, account.freeCount, now})
               ? StoreStatus::kOk
               : StoreStatus::kFailed;
}

namespace {

// Runs an UPDATE or DELETE: kNotFound when it touched no row.
StoreStatus Change(const QSqlDatabase& database, const QString& statement,
                   std::initializer_list<QVariant> values) {
    const Statement query = Run(database, statement, values);
    if (!query) {
        return StoreStatus::kFailed;
    }
    return query->numRowsAffected() > 0 ? StoreStatus::kOk : StoreStatus::kNotFound;
}

// Reads the one number a SELECT COUNT(*) answers; false when it fails.
bool Count(const QSqlDatabase& database, const QString& statement,
           std::initializer_list<QVariant> values, int* count) {
    const Statement query = Run(database, statement, values);
    if (!query || !query->next()) {
        return false;
    }
    *count = query->value(0).toInt();
    return true;
}

} // namespace

StoreStatus AccountStore::DeleteAccount(const QString& main) {
    return Change(Database(), QStringLiteral("DELETE FROM accounts WHERE main_address = ?"),
                  {main});
}

// Several pending hashes may exist for one account; each call adds a row.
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

// Includes hashes created exactly at `since`, newest first. The list is cleared only after the
// query succeeded.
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

// Drops every pending hash of the account, sets the password and clears pending_hash. When the
// account is missing, Change gives kNotFound and the rollback restores the deleted rows.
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

// Changes the hash only if it still equals oldHash. Otherwise, or when the account is missing, the
// result is kNotFound.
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

// FindAccount calls Database(), which on this thread returns the same connection, so the check
// runs inside the transaction. CASCADE carries the account's addresses and pending rows to the new
// name; a missing old name gives kNotFound.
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

// Expired rows not yet purged are left out of the count.
StoreStatus AccountStore::CountAddresses(const QString& main, QDate today, int* count) {
    return Count(Database(),
                 QStringLiteral("SELECT COUNT(*) FROM addresses WHERE account = ? AND %1")
                     .arg(QLatin1String(kNotExpired)),
                 {main, today.toString(kDateFormat)}, count)
               ? StoreStatus::kOk
               : StoreStatus::kFailed;
}

namespace {

// The addresses a SELECT of kAddressColumns answers.
bool ReadAddresses(const QSqlDatabase& database, const QString& statement,
                   std::initializer_list<QVariant> values, QList<AddressRecord>* addresses) {
    const Statement query = Run(database, statement, values);
    if (!query) {
        return false;
    }
    addresses->clear();
    while (query->next()) {
        addresses->append(AddressFrom(*query));
    }
    return true;
}

} // namespace

// Oldest first; the address breaks ties between equal creation times.
StoreStatus AccountStore::ListAddresses(const QString& main, QDate today,
                                        QList<AddressRecord>* addresses) {
    return ReadAddresses(Database(),
                         QStringLiteral("SELECT %1 FROM addresses WHERE account = ? AND %2 "
                                        "ORDER BY created_at, address")
                             .arg(QLatin1String(kAddressColumns), QLatin1String(kNotExpired)),
                         {main, today.toString(kDateFormat)}, addresses)
               ? StoreStatus::kOk
               : StoreStatus::kFailed;
}

StoreStatus AccountStore::FindAddress(const QString& address, QDate today, AddressRecord* record) {
    const Statement query =
        Run(Database(),
            QStringLiteral("SELECT %1 FROM addresses WHERE address = ? AND %2")
                .arg(QLatin1String(kAddressColumns), QLatin1String(kNotExpired)),
            {address, today.toString(kDateFormat)});
    if (!query) {
        return StoreStatus::kFailed;
    }
    if (!query->next()) {
        return StoreStatus::kNotFound;
    }
    *record = AddressFrom(*query);
    return StoreStatus::kOk;
}

// An address that exists at all, even expired, is a conflict, as is one retired by another
// account; only its former account may take a retired address back. The account then spends one
// free address. No free address left, or no such account, gives kExhausted and rolls back. The
// retired entry is removed and the address inserted unreminded.
StoreStatus AccountStore::AddAddress(const AddressRecord& record) {
    return InTransaction([&](const QSqlDatabase& database) {
        int existing = 0;
        int reserved = 0;
        if (!Count(database, QStringLiteral("SELECT COUNT(*) FROM addresses WHERE address = ?"),
                   {record.address}, &existing) ||
            !Count(database,
                   QStringLiteral("SELECT COUNT(*) FROM retired_addresses "
                                  "WHERE address = ? AND account <> ?"),
                   {record.address, record.account}, &reserved)) {
            return StoreStatus::kFailed;
        }
        if (existing > 0 || reserved > 0) {
            return StoreStatus::kConflict;
        }
        const StoreStatus taken =
            Change(database,
                   QStringLiteral("UPDATE accounts SET free_count = free_count - 1 "
                                  "WHERE main_address = ? AND free_count > 0"),
                   {record.account});
        if (taken != StoreStatus::kOk) {
            return taken == StoreStatus::kNotFound ? StoreStatus::kExhausted : taken;
        }
        if (!Run(database, QStringLiteral("DELETE FROM retired_addresses WHERE address = ?"),
                 {record.address}) ||
            !Run(database,
                 QStringLiteral("INSERT INTO addresses (address, account, expiry_date, "
                                "created_at, reminded) VALUES (?, ?, ?, ?, 0)"),
                 {record.address, record.account, DateValue(record.expiry), record.createdAt})) {
            return StoreStatus::kFailed;
        }
        return StoreStatus::kOk;
    });
}

// Clears `reminded`, so the new expiry can get its own reminder.
StoreStatus AccountStore::SetExpiry(const QString& address, std::optional<QDate> expiry) {
    return Change(Database(),
                  QStringLiteral("UPDATE addresses SET expiry_date = ?, reminded = 0 "
                                 "WHERE address = ?"),
                  {DateValue(expiry), address});
}

// The address is copied to retired_addresses before it is deleted, so only its former account can
// add it again. A missing address gives kNotFound and rolls back.
StoreStatus AccountStore::DeleteAddress(const QString& address) {
    return InTransaction([&](const QSqlDatabase& database) {
        if (!Run(database, QStringLiteral("DELETE FROM retired_addresses WHERE address = ?"),
                 {address}) ||
            !Run(database,
                 QStringLiteral("INSERT INTO retired_addresses (address, account) "
                                "SELECT address, account FROM addresses WHERE address = ?"),
                 {address})) {
            return StoreStatus::kFailed;
        }
        return Change(database, QStringLiteral("DELETE FROM addresses WHERE address = ?"),
                      {address});
    });
}

// Only expiry days strictly before today go; an address expiring today still forwards. They are
// retired first, like DeleteAddress. `purged` counts the deleted addresses and is written only on
// success.
StoreStatus AccountStore::PurgeExpired(QDate today, int* purged) {
    const QString day = today.toString(kDateFormat);
    return InTransaction([&](const QSqlDatabase& database) {
        if (!Run(database,
                 QStringLiteral("DELETE FROM retired_addresses WHERE address IN "
                                "(SELECT address FROM addresses WHERE expiry_date < ?)"),
                 {day}) ||
            !Run(database,
                 QStringLiteral("INSERT INTO retired_addresses (address, account) "
                                "SELECT address, account FROM addresses WHERE expiry_date < ?"),
                 {day})) {
            return StoreStatus::kFailed;
        }
        const Statement deleted =
            Run(database, QStringLiteral("DELETE FROM addresses WHERE expiry_date < ?"), {day});
        if (!deleted) {
            return StoreStatus::kFailed;
        }
        *purged = deleted->numRowsAffected();
        return StoreStatus::kOk;
    });
}

// Addresses without expiry never match, since a comparison with NULL is not true. Results are
// ordered by expiry day, then address.
StoreStatus AccountStore::DueReminders(QDate lastDay, QList<AddressRecord>* due) {
    return ReadAddresses(Database(),
                         QStringLiteral("SELECT %1 FROM addresses WHERE expiry_date <= ? AND "
                                        "reminded = 0 ORDER BY expiry_date, address")
                             .arg(QLatin1String(kAddressColumns)),
                         {lastDay.toString(kDateFormat)}, due)
               ? StoreStatus::kOk
               : StoreStatus::kFailed;
}

// Only a change from 0 to 1 counts. Of two callers racing on one address, only one gets kOk and
// the other gets kNotFound.
StoreStatus AccountStore::MarkReminded(const QString& address) {
    return Change(Database(),
                  QStringLiteral("UPDATE addresses SET reminded = 1 WHERE address = ? "
                                 "AND reminded = 0"),
                  {address});
}

// Resets the flag whatever its value; kNotFound only when the address is missing.
StoreStatus AccountStore::ReleaseReminder(const QString& address) {
    return Change(Database(), QStringLiteral("UPDATE addresses SET reminded = 0 WHERE address = ?"),
                  {address});
}

StoreStatus AccountStore::AllAddresses(QList<AddressRecord>* addresses) {
    return ReadAddresses(Database(),
                         QStringLiteral("SELECT %1 FROM addresses ORDER BY address")
                             .arg(QLatin1String(kAddressColumns)),
                         {}, addresses)
               ? StoreStatus::kOk
               : StoreStatus::kFailed;
}

// Counts include the new row and every row at or after `since`, compared with >. With limitAddress
// 3, the fourth request in the window counts 4 > 3 and is refused. A refused request deletes its
// own row by token, so it does not count against later ones. The address limit is checked before
// the client limit.
StoreStatus AccountStore::RecordPasswordRequest(const QString& main, const QString& client,
                                                qint64 now, qint64 since, int limitAddress,
                                                int limitClient, RequestLimit* refusedBy) {
    // Recorded first, counted after: of requests racing on several instances
    // none gets past the limit unseen.
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    const QSqlDatabase database = Database();
    if (!Run(database,
             QStringLiteral("INSERT INTO password_requests (account, client, token, requested_at) "
                            "VALUES (?, ?, ?, ?)"),
             {main, client, token, now})) {
        return StoreStatus::kFailed;
    }
    const auto count = [&](const char* column, const QString& value, int* counted) {
        return Count(database,
                     QStringLiteral("SELECT COUNT(*) FROM password_requests "
                                    "WHERE %1 = ? AND requested_at >= ?")
                         .arg(QLatin1String(column)),
                     {value, since}, counted);
    };
    int byAddress = 0;
    int byClient = 0;
    if (!count("account", main, &byAddress) || !count("client", client, &byClient)) {
        return StoreStatus::kFailed;
    }
    *refusedBy = byAddress > limitAddress ? RequestLimit::kAddress
                 : byClient > limitClient ? RequestLimit::kClient
                                          : RequestLimit::kNone;
    if (*refusedBy != RequestLimit::kNone &&
        !Run(database, QStringLiteral("DELETE FROM password_requests WHERE token = ?"), {token})) {
        return StoreStatus::kFailed;
    }
    return StoreStatus::kOk;
}

// Reads at most the two rows for the account and the client. blockedUntil is the later block of
// the two, 0 when neither exists; `known` lists the subjects that have rows.
StoreStatus AccountStore::FindLogonFailures(const QString& account, const QString& client,
                                            qint64* blockedUntil, QStringList* known) {
    const Statement query = Run(Database(),
                                QStringLiteral("SELECT subject, blocked_until FROM logon_failures "
                                               "WHERE subject = ? OR subject = ?"),
                                {account, client});
    if (!query) {
        return StoreStatus::kFailed;
    }
    *blockedUntil = 0;
    known->clear();
    while (query->next()) {
        known->append(query->value(0).toString());
        *blockedUntil = std::max(*blockedUntil, query->value(1).toLongLong());
    }
    return StoreStatus::kOk;
}

// Upsert: a new subject starts at 1. An existing row whose last failure came before forgetBefore
// restarts at 1 instead of adding one; for example, last_at 100 with forgetBefore 200 gives 1. The
// resulting count is then read back.
StoreStatus AccountStore::CountLogonFailure(const QString& subject, qint64 now, qint64 forgetBefore,
                                            int* failures) {
    const QSqlDatabase database = Database();
    return Run(database,
               QStringLiteral(
                   "INSERT INTO logon_failures (subject, failures, last_at, blocked_until) "
                   "VALUES (?, 1, ?, 0) ON CONFLICT (subject) DO UPDATE SET "
                   "failures = CASE WHEN logon_failures.last_at < ? THEN 1 "
                   "ELSE logon_failures.failures + 1 END, last_at = excluded.last_at"),
               {subject, now, forgetBefore}) &&
                   Count(database,
                         QStringLiteral("SELECT failures FROM logon_failures WHERE subject = ?"),
                         {subject}, failures)
               ? StoreStatus::kOk
               : StoreStatus::kFailed;
}

// Only moves a block later. A missing row or a later block already set affects nothing and still
// counts as kOk.
StoreStatus AccountStore::BlockLogons(const QString& subject, qint64 until) {
    return Change(Database(),
                  QStringLiteral("UPDATE logon_failures SET blocked_until = ? "
                                 "WHERE subject = ? AND blocked_until < ?"),
                  {until, subject, until}) == StoreStatus::kFailed
               ? StoreStatus::kFailed
               : StoreStatus::kOk;
}

// Deleting a subject without a row is also kOk.
StoreStatus AccountStore::ClearLogonFailures(const QString& subject) {
    return Change(Database(), QStringLiteral("DELETE FROM logon_failures WHERE subject = ?"),
                  {subject}) == StoreStatus::kFailed
               ? StoreStatus::kFailed
               : StoreStatus::kOk;
}

// Old pending passwords go first, so an account whose only pending passwords were old becomes
// removable in the same run. Accounts are removed when they never got a password, were created
// before unusedSince and have no pending password left; removedAccounts counts them. Old requests
// and failures go last.
StoreStatus AccountStore::PurgeStale(qint64 pendingSince, qint64 unusedSince, qint64 requestsSince,
                                     qint64 failuresSince, int* removedAccounts) {
    return InTransaction([&](const QSqlDatabase& database) {
        if (!Run(database, QStringLiteral("DELETE FROM pending_passwords WHERE created_at < ?"),
                 {pendingSince})) {
            return StoreStatus::kFailed;
        }
        {
            const Statement removed =
                Run(database,
                    QStringLiteral("DELETE FROM accounts WHERE password_hash IS NULL "
                                   "AND created_at < ? AND NOT EXISTS (SELECT 1 FROM "
                                   "pending_passwords WHERE account = accounts.main_address)"),
                    {unusedSince});
            if (!removed) {
                return StoreStatus::kFailed;
            }
            *removedAccounts = removed->numRowsAffected();
        }
        if (!Run(database, QStringLiteral("DELETE FROM password_requests WHERE requested_at < ?"),
                 {requestsSince}) ||
            !Run(database, QStringLiteral("DELETE FROM logon_failures WHERE last_at < ?"),
                 {failuresSince})) {
            return StoreStatus::kFailed;
        }
        return StoreStatus::kOk;
    });
}

} // namespace tarnpost::service
