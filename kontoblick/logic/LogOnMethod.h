// How the user proves who they are to the POP3 server.
//
// Password: the engine picks the strongest way the server offers (SASL
// SCRAM-SHA-256; APOP when the greeting has a timestamp and the user allowed
// it; PLAIN; USER/PASS; see LogOnChoice.h). OAuth2: the secret is an
// access token, sent with AUTH XOAUTH2 or AUTH OAUTHBEARER; a token the server
// refuses is reported through SessionHost::AccessTokenRefused so that the
// window can refresh it or ask the user to log on in the browser again.
#pragma once

namespace kontoblick {

enum class LogOnMethod {
    Password,
    OAuth2,
};

struct LogOnOptions {
    LogOnMethod method = LogOnMethod::Password;
    // APOP (RFC 1939) with an MD5 digest of the password: only when the user
    // allowed it for this account, since MD5 is weak.
    bool allowApop = false;
};

} // namespace kontoblick
