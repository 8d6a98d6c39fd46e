/*
 * Keeps the shared counters that guard password mail and log-ons: password_requests for the mail
 * limits and logon_failures for the back-off. Each operation is a few single statements rather
 * than one transaction. Writes come before reads, so instances racing on the same database see
 * each other's rows. PurgeStale clears out old rows from these tables, along with stale mailed
 * passwords and accounts never used.
 */
#include "dienst/store/AccountStore.h"
#include "dienst/store/SqlStatement.h"

#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace tarnpost::service {

StoreStatus AccountStore::RecordPasswordRequest(const QString& main, const QString& client,
                                                qint64 now, qint64 since, int limitAddress,
                                                int limitClient, RequestLimit* refusedBy) {
    // Recorded first, counted after: of requests racing on several instances
    // none gets past the limit unseen.
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    // The random token marks this request's row, so a refusal can delete exactly that row and no
    // other request with the same account, client and time.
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
    // Both counts include the row just inserted, which is why the test below is `>`. For example,
    // with limitAddress 3 and three earlier requests in the window, byAddress is 4, and the
    // request is refused as kAddress.
    if (!count("account", main, &byAddress) || !count("client", client, &byClient)) {
        return StoreStatus::kFailed;
    }
    *refusedBy = byAddress > limitAddress ? RequestLimit::kAddress
                 : byClient > limitClient ? RequestLimit::kClient
                                          : RequestLimit::kNone;
    // The address limit is tested first, so when both limits are exceeded, refusedBy is kAddress.
    // A refused request is deleted, so refusals do not count against later requests.
    if (*refusedBy != RequestLimit::kNone &&
        !Run(database, QStringLiteral("DELETE FROM password_requests WHERE token = ?"), {token})) {
        return StoreStatus::kFailed;
    }
    return StoreStatus::kOk;
}

StoreStatus AccountStore::FindLogonFailures(const QString& account, const QString& client,
                                            qint64* blockedUntil, QStringList* known) {
    // The block that applies is the later of the account's and the client's. Both values stay at
    // zero and empty when neither subject has a row.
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

StoreStatus AccountStore::CountLogonFailure(const QString& subject, qint64 now, qint64 forgetBefore,
                                            int* failures) {
    const QSqlDatabase database = Database();
    // The upsert starts a subject at 1, or restarts it at 1 when its last failure came before
    // forgetBefore; otherwise it adds one. The SELECT afterwards reads back the count as it now
    // stands.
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

StoreStatus AccountStore::BlockLogons(const QString& subject, qint64 until) {
    // The `blocked_until < ?` condition only ever moves a block later, never earlier. A kNotFound
    // (no row, or already blocked longer) counts as success.
    return Change(Database(),
                  QStringLiteral("UPDATE logon_failures SET blocked_until = ? "
                                 "WHERE subject = ? AND blocked_until < ?"),
                  {until, subject, until}) == StoreStatus::kFailed
               ? StoreStatus::kFailed
               : StoreStatus::kOk;
}

StoreStatus AccountStore::ClearLogonFailures(const QString& subject) {
    // Clearing a subject that has no failures on record counts as success.
    return Change(Database(), QStringLiteral("DELETE FROM logon_failures WHERE subject = ?"),
                  {subject}) == StoreStatus::kFailed
               ? StoreStatus::kFailed
               : StoreStatus::kOk;
}

StoreStatus AccountStore::PurgeStale(qint64 pendingSince, qint64 unusedSince, qint64 requestsSince,
                                     qint64 failuresSince, int* removedAccounts) {
    return InTransaction([&](const QSqlDatabase& database) {
        // Mailed passwords are removed first, so an account whose only mailed passwords just aged
        // out can be removed in the same run.
        if (!Run(database, QStringLiteral("DELETE FROM pending_passwords WHERE created_at < ?"),
                 {pendingSince})) {
            return StoreStatus::kFailed;
        }
        {
            // An account counts as unused when it has no accepted password hash, was opened before
            // unusedSince and still has no mailed password waiting.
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
