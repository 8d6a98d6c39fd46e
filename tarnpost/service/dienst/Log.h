// The service's log category ("tarnpost.dienst"): one line per request with
// command, peer and reply code, plus errors. Passwords, hashes and request
// values never go to the log.
#pragma once

#include <QLoggingCategory>

namespace tarnpost::service {
Q_DECLARE_LOGGING_CATEGORY(lcDienst)
} // namespace tarnpost::service
