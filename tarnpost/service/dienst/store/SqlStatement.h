// The store's statements: each prepared once per connection and kept for its
// next run, values always bound, and the few shapes the tables need (a
// change that must touch a row, a single count). Everything here runs on
// the connection's own thread.
#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

class QSqlError;

namespace tarnpost::service {

enum class StoreStatus;

// Dates are kept as "yyyy-MM-dd" text, which sorts like the dates.
extern const QString kStoreDateFormat;
[[nodiscard]] QVariant DateValue(std::optional<QDate> date);
[[nodiscard]] std::optional<QDate> DateFrom(const QVariant& value);
// SQL NULL for the empty text.
[[nodiscard]] QVariant NullableText(const QString& text);

// Logs a database error (at most once a second) and marks this thread's
// connection to be checked before its next use.
void ReportFailure(const QSqlError& error);
// True (once) when a statement on this thread failed since the last call.
[[nodiscard]] bool TakeStatementFailure();
// Releases the statements kept on `connection` before it closes.
void ForgetStatements(const QString& connection);

// One run of a kept statement. Resets it when done with, so that SQLite ends
// its read and the next run of the same text starts afresh. While one run of
// a text is alive, the same text must not run again on this thread.
class Statement {
public:
    explicit Statement(QSqlQuery* query = nullptr)
        : query_(query) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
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
[[nodiscard]] Statement Run(const QSqlDatabase& database, const QString& statement,
                            std::initializer_list<QVariant> values = {});
// Runs an UPDATE or DELETE: kNotFound when it touched no row.
[[nodiscard]] StoreStatus Change(const QSqlDatabase& database, const QString& statement,
                                 std::initializer_list<QVariant> values);
// Reads the one number a SELECT COUNT(*) answers; false when it fails.
[[nodiscard]] bool Count(const QSqlDatabase& database, const QString& statement,
                         std::initializer_list<QVariant> values, int* count);

} // namespace tarnpost::service
