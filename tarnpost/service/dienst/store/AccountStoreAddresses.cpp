/*
 * Runs the address operations on two tables: addresses holds the live ones, and retired_addresses
 * keeps deleted or expired ones reserved for their last owner. The reading queries share one
 * column list, read through AddressFrom, and one not-expired condition that is bound to today's
 * date in kStoreDateFormat. Operations that touch both tables, or that check before they write,
 * run inside InTransaction. AddAddress is the only place that spends an account's free count, and
 * it also drops the owner's own reservation for the address.
 */
#include "dienst/store/AccountStore.h"
#include "dienst/store/SqlStatement.h"

#include <QSqlQuery>

namespace tarnpost::service {
namespace {

// AddressFrom reads the columns by position, so their order here must stay address, account,
// expiry date, creation time.
const char* const kAddressColumns = "address, account, expiry_date, created_at";
// An address still forwarding on the day bound to it.
const char* const kNotExpired = "(expiry_date IS NULL OR expiry_date >= ?)";

AddressRecord AddressFrom(const QSqlQuery& query) {
    AddressRecord record;
    record.address = query.value(0).toString();
    record.account = query.value(1).toString();
    record.expiry = DateFrom(query.value(2));
    record.createdAt = query.value(3).toLongLong();
    return record;
}

// The addresses a SELECT of kAddressColumns answers.
bool ReadAddresses(const QSqlDatabase& database, const QString& statement,
                   std::initializer_list<QVariant> values, QList<AddressRecord>* addresses) {
    // The output list is cleared only after the statement has run, so on failure the caller's list
    // keeps its earlier contents.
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

StoreStatus AccountStore::CountAddresses(const QString& main, QDate today, int* count) {
    return Count(Database(),
                 QStringLiteral("SELECT COUNT(*) FROM addresses WHERE account = ? AND %1")
                     .arg(QLatin1String(kNotExpired)),
                 {main, today.toString(kStoreDateFormat)}, count)
               ? StoreStatus::kOk
               : StoreStatus::kFailed;
}

StoreStatus AccountStore::ListAddresses(const QString& main, QDate today,
                                        QList<AddressRecord>* addresses) {
    return ReadAddresses(Database(),
                         QStringLiteral("SELECT %1 FROM addresses WHERE account = ? AND %2 "
                                        "ORDER BY created_at, address")
                             .arg(QLatin1String(kAddressColumns), QLatin1String(kNotExpired)),
                         {main, today.toString(kStoreDateFormat)}, addresses)
               ? StoreStatus::kOk
               : StoreStatus::kFailed;
}

// The expired filter applies here as well, so an address that expired yesterday but is not purged
// yet reports kNotFound.
StoreStatus AccountStore::FindAddress(const QString& address, QDate today, AddressRecord* record) {
    const Statement query =
        Run(Database(),
            QStringLiteral("SELECT %1 FROM addresses WHERE address = ? AND %2")
                .arg(QLatin1String(kAddressColumns), QLatin1String(kNotExpired)),
            {address, today.toString(kStoreDateFormat)});
    if (!query) {
        return StoreStatus::kFailed;
    }
    if (!query->next()) {
        return StoreStatus::kNotFound;
    }
    *record = AddressFrom(*query);
    return StoreStatus::kOk;
}

StoreStatus AccountStore::AddAddress(const AddressRecord& record) {
    return InTransaction([&](const QSqlDatabase& database) {
        int existing = 0;
        int reserved = 0;
        // Both checks come before any write, so a kConflict leaves the free count and both tables
        // untouched. The reservation check ignores the account's own reservation, so an owner can
        // take back an address it deleted.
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
        // The `free_count > 0` guard keeps the count from going below zero. When no row matches,
        // either because the count is already zero or because the account does not exist, Change
        // reports kNotFound, which is turned into kExhausted.
        const StoreStatus taken =
            Change(database,
                   QStringLiteral("UPDATE accounts SET free_count = free_count - 1 "
                                  "WHERE main_address = ? AND free_count > 0"),
                   {record.account});
        if (taken != StoreStatus::kOk) {
            return taken == StoreStatus::kNotFound ? StoreStatus::kExhausted : taken;
        }
        // Any reservation left at this point belongs to the same account, because other owners'
        // reservations were refused above; it is removed once the address is live again.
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

StoreStatus AccountStore::SetExpiry(const QString& address, std::optional<QDate> expiry) {
    // Resetting `reminded` lets DueReminders offer the address again for its new date. The result
    // is kNotFound when no such address exists.
    return Change(Database(),
                  QStringLiteral("UPDATE addresses SET expiry_date = ?, reminded = 0 "
                                 "WHERE address = ?"),
                  {DateValue(expiry), address});
}

StoreStatus AccountStore::DeleteAddress(const QString& address) {
    return InTransaction([&](const QSqlDatabase& database) {
        // The old reservation is removed before the current owner is copied in, so the reservation
        // names the latest owner. The final DELETE decides the result: kNotFound when the address
        // was not stored.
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

StoreStatus AccountStore::PurgeExpired(QDate today, int* purged) {
    const QString day = today.toString(kStoreDateFormat);
    return InTransaction([&](const QSqlDatabase& database) {
        // The steps are the same as in DeleteAddress, applied to every address with `expiry_date <
        // day`. For example, with today being the 10th, an address expiring on the 9th is moved
        // here, while one expiring on the 10th stays until the next day's run.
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

StoreStatus AccountStore::DueReminders(QDate lastDay, QList<AddressRecord>* due) {
    // There is no lower bound, so an address already past its date but never reminded is still
    // returned. The order is earliest expiry first, then by address.
    return ReadAddresses(Database(),
                         QStringLiteral("SELECT %1 FROM addresses WHERE expiry_date <= ? AND "
                                        "reminded = 0 ORDER BY expiry_date, address")
                             .arg(QLatin1String(kAddressColumns)),
                         {lastDay.toString(kStoreDateFormat)}, due)
               ? StoreStatus::kOk
               : StoreStatus::kFailed;
}

StoreStatus AccountStore::MarkReminded(const QString& address) {
    // The `reminded = 0` condition turns the update into a claim. When two instances race, only
    // the first changes a row, and the second gets kNotFound from Change.
    return Change(Database(),
                  QStringLiteral("UPDATE addresses SET reminded = 1 WHERE address = ? "
                                 "AND reminded = 0"),
                  {address});
}

StoreStatus AccountStore::ReleaseReminder(const QString& address) {
    // This resets the flag without a condition, so the address shows up in DueReminders again.
    return Change(Database(), QStringLiteral("UPDATE addresses SET reminded = 0 WHERE address = ?"),
                  {address});
}

StoreStatus AccountStore::AllAddresses(QList<AddressRecord>* addresses) {
    // Unlike the other readers, this one has no date filter, so it also returns expired addresses
    // not purged yet.
    return ReadAddresses(Database(),
                         QStringLiteral("SELECT %1 FROM addresses ORDER BY address")
                             .arg(QLatin1String(kAddressColumns)),
                         {}, addresses)
               ? StoreStatus::kOk
               : StoreStatus::kFailed;
}

} // namespace tarnpost::service
