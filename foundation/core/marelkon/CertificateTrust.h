// The certificates the user trusted although they failed the check: one
// SHA-256 fingerprint per server (host name in any case, and port), kept in
// the program's settings section as
//
//   "CERT_SHA256_<host>_<port>"   "AB:CD:..." (upper case, colons)
//
// <host> is the host name in lower case; characters other than letters,
// digits, "-" and "." are percent-encoded. Only exactly this fingerprint is
// accepted for that server; another certificate is checked (and asked
// about) afresh.
#pragma once

#include <QString>

namespace marelkon {

// "<host>_<port>" as the settings keys about one server use it.
[[nodiscard]] QString ServerKeyPart(const QString& server, qint32 port);
[[nodiscard]] QString CertificateFingerprintKey(const QString& server, qint32 port);

// Empty when none was accepted.
[[nodiscard]] QString AcceptedCertificateFingerprint(const QString& server, qint32 port);
void AcceptCertificateFingerprint(const QString& server, qint32 port, const QString& fingerprint);

} // namespace marelkon
