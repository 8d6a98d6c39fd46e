// What a mail server reads of the service's database to forward mail live:
// the view "forwarding" (address, target) holds every address that forwards
// today, with its owner's main address. Deleted addresses are not in it,
// nor are expired ones, even before the housekeeping purges them.
//
// Postfix asks it with
//   SELECT target FROM forwarding WHERE address = '%s'
// through its sqlite: or pgsql: tables (tarnpost-mail-setup writes them).
#pragma once

#include <QString>

namespace tarnpost::service {

// The statement that creates the view when it is missing; "today" is the
// database's current date: local time for SQLite, the session's time zone
// for PostgreSQL.
[[nodiscard]] QString ForwardingViewStatement(bool sqlite);

// Lets the members of `group` read the SQLite database `file` and its WAL
// companions ("-wal", "-shm", present while the database is open), so that
// the mail server's lookups (running as user and group postfix) can read it.
// The files get mode 0640 and that group; the folder must let the group
// through. On failure `error` holds a German description.
[[nodiscard]] bool ShareDatabaseWithGroup(const QString& file, const QString& group,
                                          QString* error);

} // namespace tarnpost::service
