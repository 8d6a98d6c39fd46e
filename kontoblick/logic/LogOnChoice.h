// Which way of logging on the engine takes, from what the server offers:
// the mechanisms of the "SASL" capability (RFC 2449, RFC 5034) and the
// timestamp of its greeting (APOP, RFC 1939).
//
// With a password: SCRAM-SHA-256, which never reveals the password; then
// APOP when the user allowed it and the greeting has a timestamp; then
// PLAIN; then USER and PASS. With an OAuth2 access token: OAUTHBEARER
// (the standard), then XOAUTH2; without either there is no way to log on.
//
// The choice is made once per log-on. A server that refuses the credentials
// of one mechanism is not tried with a weaker one: that would hand the
// password to whoever suppressed the stronger one, and count twice as a
// failed log-on.
#pragma once

#include "LogOnMethod.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kontoblick {

enum class LogOnMechanism {
    UserPass,
    Apop,
    Plain,
    ScramSha256,
    OAuthBearer,
    XOAuth2,
};

// The mechanisms of the "SASL" line in the capabilities, upper case.
[[nodiscard]] QStringList SaslMechanisms(const QStringList& capabilityLines);
// The timestamp ("<...@...>") of a greeting, empty without one.
[[nodiscard]] QString GreetingTimestamp(const QString& greeting);

[[nodiscard]] std::optional<LogOnMechanism> ChooseLogOnMechanism(const LogOnOptions& options,
                                                                 const QStringList& saslMechanisms,
                                                                 bool greetingHasTimestamp);
// "SCRAM-SHA-256", "APOP", "USER/PASS", ...
[[nodiscard]] QString MechanismName(LogOnMechanism mechanism);

} // namespace kontoblick
