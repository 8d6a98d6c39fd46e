/*
 * Creates the store's tables and indexes when they are missing. It runs each definition in turn
 * through one unprepared query and stops at the first one that fails. The failure goes through
 * ReportFailure, which logs it and marks this thread's connection to be checked before its next
 * use. Because every definition uses IF NOT EXISTS, running this on a database that already has
 * the tables changes nothing.
 */
#include "dienst/store/StoreSchema.h"

#include "dienst/store/SqlStatement.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tarnpost::service {

bool CreateStoreTables(const QSqlDatabase& database) {
    // Order matters: accounts comes before the three tables whose account column references
    // accounts(main_address). Those references cascade, so renaming a main address carries over to
    // its addresses, retired addresses and pending passwords, and deleting the account removes
    // them. password_requests and logon_failures declare no reference, so their rows are not tied
    // to an account. expiry_date is CHAR(10) because dates are stored as "yyyy-MM-dd" text.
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
    QSqlQuery query(database);
    // Each text is Latin-1 SQL run as it stands. A failure partway through leaves the earlier
    // definitions in place, and a later run skips them because of IF NOT EXISTS.
    for (const char* statement : kStatements) {
        if (!query.exec(QString::fromLatin1(statement))) {
            ReportFailure(query.lastError());
            return false;
        }
    }
    // Reached only when every definition succeeded.
    return true;
}

} // namespace tarnpost::service
