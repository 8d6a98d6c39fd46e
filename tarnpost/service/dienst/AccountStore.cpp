#include "dienst/AccountStore.h"

#include "dienst/Log.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>

namespace tarnpost::service {
namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QVariant DateValue(std::optional<QDate> date) {
    return date ? QVariant(date->toString(kDateFormat)) : QVariant(QMetaType::fromType<QString>());
}

// SQL NULL for the empty text.
QVariant NullableText(const QString& text) {
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

std::optional<QDate> DateFrom(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(value.toString(), kDateFormat);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QString NextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("tarnpost-dienst-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Prepares and runs one statement; logs the error when it fails.
bool Run(QSqlQuery& query, const QString& statement, std::initializer_list<QVariant> values = {}) {
    if (!query.prepare(statement)) {
        qCWarning(lcDienst).noquote() << "Datenbankfehler:" << query.lastError().text();
        return false;
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        qCWarning(lcDienst).noquote() << "Datenbankfehler:" << query.lastError().text();
        return false;
    }
    return true;
}

const char* const kAddressColumns = "address, account, expiry_date, created_at";

AddressRecord AddressFrom(const QSqlQuery& query) {
    AddressRecord record;
    record.address = query.value(0).toString();
    record.account = query.value(1).toString();
    record.expiry = DateFrom(query.value(2));
    record.createdAt = query.value(3).toLongLong();
    return record;
}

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
    : connectionName_(NextConnectionName()) {}

AccountStore::~AccountStore() {
    {
        QSqlDatabase database = Database();
        if (database.isValid()) {
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase AccountStore::Database() const {
    return QSqlDatabase::database(connectionName_, false);
}

bool AccountStore::Open(const DatabaseSettings& settings, QString* error) {
    const bool sqlite = settings.driver == DatabaseSettings::Driver::Sqlite;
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
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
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
    if (!database.open()) {
        *error = QStringLiteral("Die Datenbank kann nicht geöffnet werden: %1")
                     .arg(database.lastError().text());
        return false;
    }
    if (sqlite) {
        QSqlQuery pragma(database);
        if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON")) ||
            !pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
            *error = QStringLiteral("Die SQLite-Datenbank lässt sich nicht einrichten: %1")
                         .arg(pragma.lastError().text());
            return false;
        }
    }
    if (!CreateTables()) {
        *error = QStringLiteral("Die Tabellen der Datenbank können nicht angelegt werden: %1")
                     .arg(database.lastError().text());
        return false;
    }
    return true;
}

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
    };
    // Definitions are not prepared: PostgreSQL prepares only queries and changes.
    QSqlQuery query(Database());
    for (const char* statement : kStatements) {
        if (!query.exec(QString::fromLatin1(statement))) {
            qCWarning(lcDienst).noquote() << "Datenbankfehler:" << query.lastError().text();
            return false;
        }
    }
    return true;
}

template <class Body>
StoreStatus AccountStore::InTransaction(Body&& body) {
    QSqlDatabase database = Database();
    if (!database.transaction()) {
        qCWarning(lcDienst).noquote() << "Datenbankfehler:" << database.lastError().text();
        return StoreStatus::kFailed;
    }
    const StoreStatus status = body(database);
    if (status == StoreStatus::kOk) {
        if (database.commit()) {
            return status;
        }
        qCWarning(lcDienst).noquote() << "Datenbankfehler:" << database.lastError().text();
        database.rollback();
        return StoreStatus::kFailed;
    }
    database.rollback();
    return status;
}

StoreStatus AccountStore::FindAccount(const QString& main, Account* account) {
    QSqlQuery query(Database());
    if (!Run(query,
             QStringLiteral("SELECT main_address, password_hash, pending_hash, level, free_count "
                            "FROM accounts WHERE main_address = ?"),
             {main})) {
        return StoreStatus::kFailed;
    }
    if (!query.next()) {
        return StoreStatus::kNotFound;
    }
    account->mainAddress = query.value(0).toString();
    account->passwordHash = query.value(1).toString();
    account->pendingHash = query.value(2).toString();
    account->level = query.value(3).toInt();
    account->freeCount = query.value(4).toInt();
    return StoreStatus::kOk;
}

StoreStatus AccountStore::CreateAccount(const Account& account, qint64 now) {
    QSqlQuery query(Database());
    Account existing;
    const StoreStatus found = FindAccount(account.mainAddress, &existing);
    if (found != StoreStatus::kNotFound) {
        return found == StoreStatus::kOk ? StoreStatus::kConflict : found;
    }
    return Run(query,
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
    QSqlQuery query(database);
    if (!Run(query, statement, values)) {
        return StoreStatus::kFailed;
    }
    return query.numRowsAffected() > 0 ? StoreStatus::kOk : StoreStatus::kNotFound;
}

} // namespace

StoreStatus AccountStore::DeleteAccount(const QString& main) {
    return Change(Database(), QStringLiteral("DELETE FROM accounts WHERE main_address = ?"),
                  {main});
}

StoreStatus AccountStore::SetPendingHash(const QString& main, const QString& hash) {
    return Change(Database(),
                  QStringLiteral("UPDATE accounts SET pending_hash = ? WHERE main_address = ?"),
                  {NullableText(hash), main});
}

StoreStatus AccountStore::PromotePendingHash(const QString& main) {
    return Change(Database(),
                  QStringLiteral("UPDATE accounts SET password_hash = pending_hash, "
                                 "pending_hash = NULL WHERE main_address = ? "
                                 "AND pending_hash IS NOT NULL"),
                  {main});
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

StoreStatus AccountStore::CountAddresses(const QString& main, int* count) {
    QSqlQuery query(Database());
    if (!Run(query, QStringLiteral("SELECT COUNT(*) FROM addresses WHERE account = ?"), {main}) ||
        !query.next()) {
        return StoreStatus::kFailed;
    }
    *count = query.value(0).toInt();
    return StoreStatus::kOk;
}

StoreStatus AccountStore::ListAddresses(const QString& main, QList<AddressRecord>* addresses) {
    QSqlQuery query(Database());
    if (!Run(query,
             QStringLiteral("SELECT %1 FROM addresses WHERE account = ? "
                            "ORDER BY created_at, address")
                 .arg(QLatin1String(kAddressColumns)),
             {main})) {
        return StoreStatus::kFailed;
    }
    addresses->clear();
    while (query.next()) {
        addresses->append(AddressFrom(query));
    }
    return StoreStatus::kOk;
}

StoreStatus AccountStore::FindAddress(const QString& address, AddressRecord* record) {
    QSqlQuery query(Database());
    if (!Run(query,
             QStringLiteral("SELECT %1 FROM addresses WHERE address = ?")
                 .arg(QLatin1String(kAddressColumns)),
             {address})) {
        return StoreStatus::kFailed;
    }
    if (!query.next()) {
        return StoreStatus::kNotFound;
    }
    *record = AddressFrom(query);
    return StoreStatus::kOk;
}

StoreStatus AccountStore::AddAddress(const AddressRecord& record) {
    return InTransaction([&](const QSqlDatabase& database) {
        QSqlQuery query(database);
        if (!Run(query, QStringLiteral("SELECT COUNT(*) FROM addresses WHERE address = ?"),
                 {record.address}) ||
            !query.next()) {
            return StoreStatus::kFailed;
        }
        const bool exists = query.value(0).toInt() > 0;
        if (!Run(query,
                 QStringLiteral("SELECT COUNT(*) FROM retired_addresses "
                                "WHERE address = ? AND account <> ?"),
                 {record.address, record.account}) ||
            !query.next()) {
            return StoreStatus::kFailed;
        }
        if (exists || query.value(0).toInt() > 0) {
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
        if (!Run(query, QStringLiteral("DELETE FROM retired_addresses WHERE address = ?"),
                 {record.address}) ||
            !Run(query,
                 QStringLiteral("INSERT INTO addresses (address, account, expiry_date, "
                                "created_at, reminded) VALUES (?, ?, ?, ?, 0)"),
                 {record.address, record.account, DateValue(record.expiry), record.createdAt})) {
            return StoreStatus::kFailed;
        }
        return StoreStatus::kOk;
    });
}

StoreStatus AccountStore::SetExpiry(const QString& address, std::optional<QDate> expiry) {
    return Change(Database(),
                  QStringLiteral("UPDATE addresses SET expiry_date = ?, reminded = 0 "
                                 "WHERE address = ?"),
                  {DateValue(expiry), address});
}

StoreStatus AccountStore::DeleteAddress(const QString& address) {
    return InTransaction([&](const QSqlDatabase& database) {
        QSqlQuery query(database);
        if (!Run(query, QStringLiteral("DELETE FROM retired_addresses WHERE address = ?"),
                 {address}) ||
            !Run(query,
                 QStringLiteral("INSERT INTO retired_addresses (address, account) "
                                "SELECT address, account FROM addresses WHERE address = ?"),
                 {address})) {
            return StoreStatus::kFailed;
        }
        return Change(database, QStringLiteral("DELETE FROM addresses WHERE address = ?"),
                      {address});
    });
}

StoreStatus AccountStore::PurgeExpired(QDate today, int* purged) {
    const QString day = today.toString(kDateFormat);
    return InTransaction([&](const QSqlDatabase& database) {
        QSqlQuery query(database);
        if (!Run(query,
                 QStringLiteral("DELETE FROM retired_addresses WHERE address IN "
                                "(SELECT address FROM addresses WHERE expiry_date < ?)"),
                 {day}) ||
            !Run(query,
                 QStringLiteral("INSERT INTO retired_addresses (address, account) "
                                "SELECT address, account FROM addresses WHERE expiry_date < ?"),
                 {day}) ||
            !Run(query, QStringLiteral("DELETE FROM addresses WHERE expiry_date < ?"), {day})) {
            return StoreStatus::kFailed;
        }
        *purged = query.numRowsAffected();
        return StoreStatus::kOk;
    });
}

StoreStatus AccountStore::DueReminders(QDate lastDay, QList<AddressRecord>* due) {
    QSqlQuery query(Database());
    if (!Run(query,
             QStringLiteral("SELECT %1 FROM addresses WHERE expiry_date <= ? AND reminded = 0 "
                            "ORDER BY expiry_date, address")
                 .arg(QLatin1String(kAddressColumns)),
             {lastDay.toString(kDateFormat)})) {
        return StoreStatus::kFailed;
    }
    due->clear();
    while (query.next()) {
        due->append(AddressFrom(query));
    }
    return StoreStatus::kOk;
}

StoreStatus AccountStore::MarkReminded(const QString& address) {
    return Change(Database(), QStringLiteral("UPDATE addresses SET reminded = 1 WHERE address = ?"),
                  {address});
}

StoreStatus AccountStore::AllAddresses(QList<AddressRecord>* addresses) {
    QSqlQuery query(Database());
    if (!Run(query, QStringLiteral("SELECT %1 FROM addresses ORDER BY address")
                        .arg(QLatin1String(kAddressColumns)))) {
        return StoreStatus::kFailed;
    }
    addresses->clear();
    while (query.next()) {
        addresses->append(AddressFrom(query));
    }
    return StoreStatus::kOk;
}

} // namespace tarnpost::service
