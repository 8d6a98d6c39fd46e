// The tables of the store (see AccountStore.h), created when missing. The
// same definitions run on SQLite and PostgreSQL.
#pragma once

#include <QSqlDatabase>

namespace tarnpost::service {

// False when a definition fails (the error is logged).
[[nodiscard]] bool CreateStoreTables(const QSqlDatabase& database);

} // namespace tarnpost::service
