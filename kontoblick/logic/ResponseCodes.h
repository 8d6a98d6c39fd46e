// Why a server refused a log-on, from the response code in brackets at the
// start of its "-ERR" text (RFC 2449 section 8, RFC 3206): "[IN-USE]",
// "[LOGIN-DELAY]", "[SYS/TEMP]", "[SYS/PERM]", "[AUTH]". Each has its own
// German text, so that a mailbox in use by another program is not reported
// as a wrong password.
#pragma once

#include <QString>

namespace kontoblick {

// The text for a refusal of USER (`afterPassword` false) or PASS; `general`
// when the reply carries no code that says more.
[[nodiscard]] QString LogOnRefusalText(const QString& reply, bool afterPassword,
                                       const QString& general);

// The refusal is about the credentials: no code, or "[AUTH]". The other
// codes say that the mailbox is busy or the server has trouble.
[[nodiscard]] bool RefusesCredentials(const QString& reply);

} // namespace kontoblick
