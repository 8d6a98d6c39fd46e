// Where the address service lives and the tokens it speaks, with compiled
// defaults under reserved ".example" names and an environment variable for
// each value. The defaults are the build's, shared with the self-hosted
// service (tarnpost/shared/ServiceDefaults.h.in); the service address
// defaults to TLS, since the password travels in the query.
//
//   TARNPOST_SERVICE_URL         service base address (scheme, host, optional port)
//   TARNPOST_WEBSITE             the service's web site (top-up page, version text)
//   TARNPOST_DOMAIN1             first mail domain
//   TARNPOST_DOMAIN2             second mail domain
//   TARNPOST_QUERY_SIGNATURE     token every request carries
//   TARNPOST_RESPONSE_SIGNATURE  token every valid reply begins with
//   TARNPOST_SUPPORT             support e-mail address
//
// An unset or empty variable keeps the default. A signature token must have
// the form of three lower-case letters, "-", eight lower-case letters or
// digits; a variable that breaks the form is ignored with a warning, since a
// wrong token would make every exchange fail.
#pragma once

#include <QString>

namespace tarnpost {

struct ServiceSettings {
    QString serviceUrl;
    QString website;
    QString domain1;
    QString domain2;
    QString querySignature;
    QString responseSignature;
    QString supportAddress;

    // The compiled defaults.
    [[nodiscard]] static ServiceSettings Defaults();
    // The defaults, each overridden by its environment variable when set.
    [[nodiscard]] static ServiceSettings FromEnvironment();

    bool operator==(const ServiceSettings&) const = default;
};

// Three lower-case letters, "-", eight lower-case letters or digits.
[[nodiscard]] bool IsValidSignatureToken(const QString& token);

} // namespace tarnpost
