// The service's log category ("tarnpost.dienst"): one line per request with
// command, client and reply code, plus errors. Passwords, hashes and request
// values never go to the log.
#pragma once

#include <QLoggingCategory>

namespace tarnpost::service {
Q_DECLARE_LOGGING_CATEGORY(lcDienst)

// A warning that may repeat with every request (the database is down): at
// most one line per second for each `kind`, the next one telling how many
// were left out. Safe from any thread.
void ThrottledWarning(const char* kind, const QString& text);
} // namespace tarnpost::service
