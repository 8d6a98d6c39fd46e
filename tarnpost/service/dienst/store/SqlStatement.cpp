#include "dienst/store/SqlStatement.h"

#include "dienst/Log.h"
#include "dienst/store/AccountStore.h"

#include <QMutex>
#include <QSqlError>

#include <map>
#include <utility>

namespace tarnpost::service {
namespace {

// A statement on this thread failed: check the connection before its next use.
thread_local bool tStatementFailed = false;

// Statements prepared on each connection, by connection name and statement
// text. A kept statement runs in one round trip to PostgreSQL, where
// preparing it anew costs three (prepare, run, release). Only the
// connection's own thread uses them; they go before their connection closes,
// which may be after that thread has ended.
using KeptStatements = std::map<QString, QSqlQuery>;
QMutex gKeptMutex;
std::map<QString, KeptStatements> gKept;

KeptStatements& KeptOn(const QString& connection) {
    const QMutexLocker lock(&gKeptMutex);
    return gKept[connection];
}

} // namespace

const QString kStoreDateFormat = QStringLiteral("yyyy-MM-dd");

QVariant DateValue(std::optional<QDate> date) {
    return date ? QVariant(date->toString(kStoreDateFormat))
                : QVariant(QMetaType::fromType<QString>());
}

QVariant NullableText(const QString& text) {
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

std::optional<QDate> DateFrom(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(value.toString(), kStoreDateFormat);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

void ReportFailure(const QSqlError& error) {
    tStatementFailed = true;
    ThrottledWarning("database", QStringLiteral("Datenbankfehler: ") + error.text());
}

bool TakeStatementFailure() {
    return std::exchange(tStatementFailed, false);
}

void ForgetStatements(const QString& connection) {
    QMutexLocker lock(&gKeptMutex);
    const auto dropped = gKept.extract(connection);
    lock.unlock(); // releasing them asks the server
}

Statement::~Statement() {
    if (query_ != nullptr) {
        query_->finish();
    }
}

Statement::Statement(Statement&& other) noexcept
    : query_(std::exchange(other.query_, nullptr)) {}

Statement Run(const QSqlDatabase& database, const QString& statement,
              std::initializer_list<QVariant> values) {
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
        query.finish();
        return Statement();
    }
    return Statement(&query);
}

StoreStatus Change(const QSqlDatabase& database, const QString& statement,
                   std::initializer_list<QVariant> values) {
    const Statement query = Run(database, statement, values);
    if (!query) {
        return StoreStatus::kFailed;
    }
    return query->numRowsAffected() > 0 ? StoreStatus::kOk : StoreStatus::kNotFound;
}

bool Count(const QSqlDatabase& database, const QString& statement,
           std::initializer_list<QVariant> values, int* count) {
    const Statement query = Run(database, statement, values);
    if (!query || !query->next()) {
        return false;
    }
    *count = query->value(0).toInt();
    return true;
}

} // namespace tarnpost::service
