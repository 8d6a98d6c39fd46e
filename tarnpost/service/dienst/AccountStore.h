// The service's tables in a SQL database through Qt SQL: SQLite by default,
// PostgreSQL for an installation that outgrows one machine. Every statement
// is prepared with bound values; the same statements run on both.
//
// Tables: accounts (keyed by the normalised main address), addresses (each
// owned by an account; renaming an account carries them along) and
// retired_addresses (deleted or expired addresses stay reserved for their
// former owner, so nobody else receives mail meant for them).
//
// Every operation returns kFailed when the database reports an error; the
// error goes to the log, never to the client.
#pragma once

#include "dienst/Records.h"
#include "dienst/ServiceSettings.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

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
    // The empty text removes the pending password.
    StoreStatus SetPendingHash(const QString& main, const QString& hash);
    // The pending password becomes the password (it was used to log on).
    StoreStatus PromotePendingHash(const QString& main);
    StoreStatus SetLevel(const QString& main, int level);
    StoreStatus SetFreeCount(const QString& main, int freeCount);
    // kConflict when `newMain` has an account already.
    StoreStatus RenameAccount(const QString& main, const QString& newMain);

    StoreStatus CountAddresses(const QString& main, int* count);
    // The account's addresses in the order they were created.
    StoreStatus ListAddresses(const QString& main, QList<AddressRecord>* addresses);
    StoreStatus FindAddress(const QString& address, AddressRecord* record);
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
    StoreStatus MarkReminded(const QString& address);
    // Every stored address with its owner, by address.
    StoreStatus AllAddresses(QList<AddressRecord>* addresses);

private:
    QSqlDatabase Database() const;
    bool CreateTables();
    template <class Body>
    StoreStatus InTransaction(Body&& body);

    QString connectionName_;
};

} // namespace tarnpost::service
