// The service's tables in a SQL database through Qt SQL: SQLite by default,
// PostgreSQL for an installation that outgrows one machine. Every statement
// is prepared with bound values; the same statements run on both.
//
// Tables: accounts (keyed by the normalised main address), addresses (each
// owned by an account; renaming an account carries them along) and
// retired_addresses (deleted or expired addresses stay reserved for their
// former owner, so nobody else receives mail meant for them).
//
// Further tables keep what several instances on one database must agree
// on: pending_passwords (mailed passwords not used yet), password_requests
// (for the limits on password mail) and logon_failures (the back-off).
//
// Every thread that uses the store gets its own connection, which keeps its
// statements prepared for their next run. A connection whose statement
// failed is checked before its next use and opened anew (its statements
// prepared anew) when the server went away (PostgreSQL restarted), at most
// once a second; in between every operation fails at once.
//
// Every operation returns kFailed when the database reports an error; the
// error goes to the log (at most once a second), never to the client.
#pragma once

#include "dienst/Records.h"
#include "dienst/ServiceSettings.h"

#include <QList>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace tarnpost::service {

enum class StoreStatus {
    kOk,
    kNotFound,  // no such account or address
    kConflict,  // the address or main address is taken
    kExhausted, // the account has no free addresses left
    kFailed,    // database error (logged)
};

class AccountStore {
public:
    AccountStore();
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Connects and creates the tables that are missing. On failure `error`
    // holds a German description.
    [[nodiscard]] bool Open(const DatabaseSettings& settings, QString* error);

    StoreStatus FindAccount(const QString& main, Account* account);
    StoreStatus CreateAccount(const Account& account, qint64 now);
    StoreStatus DeleteAccount(const QString& main);
    // A mailed password, valid beside the current one and other mailed ones.
    StoreStatus AddPendingHash(const QString& main, const QString& hash, qint64 now);
    StoreStatus RemovePendingHash(const QString& main, const QString& hash);
    // The hashes of the passwords mailed since `since`.
    StoreStatus PendingHashes(const QString& main, qint64 since, QStringList* hashes);
    // `hash` becomes the password; every mailed one goes (one of them was used).
    StoreStatus AcceptPassword(const QString& main, const QString& hash);
    // Replaces the password's hash by an equivalent one, unless it changed meanwhile.
    StoreStatus ReplacePasswordHash(const QString& main, const QString& oldHash,
                                    const QString& newHash);
    StoreStatus SetLevel(const QString& main, int level);
    StoreStatus SetFreeCount(const QString& main, int freeCount);
    // kConflict when `newMain` has an account already.
    StoreStatus RenameAccount(const QString& main, const QString& newMain);

    // These three leave out addresses whose expiry day lies before `today`:
    // the housekeeping deletes them soon.
    StoreStatus CountAddresses(const QString& main, QDate today, int* count);
    // The account's addresses in the order they were created.
    StoreStatus ListAddresses(const QString& main, QDate today, QList<AddressRecord>* addresses);
    StoreStatus FindAddress(const QString& address, QDate today, AddressRecord* record);
    // Takes one of the account's free addresses and stores the address:
    // kExhausted without a free one, kConflict when the address exists or is
    // reserved for another account; nothing changes then.
    StoreStatus AddAddress(const AddressRecord& record);
    // Sets or (nullopt) clears the expiry date; a new date earns a new reminder.
    StoreStatus SetExpiry(const QString& address, std::optional<QDate> expiry);
    // Deletes the address and keeps it reserved for its owner.
    StoreStatus DeleteAddress(const QString& address);

    // Deletes (and reserves) every address whose expiry date lies before `today`.
    StoreStatus PurgeExpired(QDate today, int* purged);
    // Addresses that expire on or before `lastDay` and got no reminder yet.
    StoreStatus DueReminders(QDate lastDay, QList<AddressRecord>* due);
    // kNotFound when the reminder was marked already (by another instance).
    StoreStatus MarkReminded(const QString& address);
    StoreStatus ReleaseReminder(const QString& address);
    // Every stored address with its owner, by address.
    StoreStatus AllAddresses(QList<AddressRecord>* addresses);

    // Records a password request for `main` from `client` at `now`, unless
    // either already made `limit...` requests since `since`: then nothing is
    // recorded and `refusedBy` says which limit was reached (0 = none).
    enum class RequestLimit { kNone, kAddress, kClient };
    StoreStatus RecordPasswordRequest(const QString& main, const QString& client, qint64 now,
                                      qint64 since, int limitAddress, int limitClient,
                                      RequestLimit* refusedBy);

    // Failed log-ons per subject ("konto:<main>", "ip:<address>").
    // `blockedUntil`: the latest time until which the account or the client
    // may not log on; `known`: the subjects with failures on record.
    StoreStatus FindLogonFailures(const QString& account, const QString& client,
                                  qint64* blockedUntil, QStringList* known);
    // Counts one more failure (starting from 1 when the last one came before
    // `forgetBefore`); `failures` is the new count.
    StoreStatus CountLogonFailure(const QString& subject, qint64 now, qint64 forgetBefore,
                                  int* failures);
    StoreStatus BlockLogons(const QString& subject, qint64 until);
    StoreStatus ClearLogonFailures(const QString& subject);

    // Removes what has had its time: mailed passwords older than
    // `pendingSince`, accounts opened before `unusedSince` and never logged
    // on to, password requests before `requestsSince`, log-on failures last
    // seen before `failuresSince`. `removedAccounts` counts the accounts.
    StoreStatus PurgeStale(qint64 pendingSince, qint64 unusedSince, qint64 requestsSince,
                           qint64 failuresSince, int* removedAccounts);

private:
    // This thread's connection: opened on first use, checked after a failed
    // statement and opened anew when the server went away.
    QSqlDatabase Database() const;
    bool OpenConnection(QSqlDatabase& database, QString* error) const;
    using TransactionBody = std::function<StoreStatus(const QSqlDatabase&)>;
    StoreStatus InTransaction(const TransactionBody& body);

    QString connectionName_;
    bool sqlite_ = true;
    mutable QMutex mutex_;
    mutable QStringList threadConnections_; // every thread's connection name
};

} // namespace tarnpost::service
