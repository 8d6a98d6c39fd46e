// The German texts about the security of a connection: the questions the
// user answers (a certificate that failed the check, a server without
// encryption), the protocol log's status lines and the window's security
// panel. Message texts use CR LF, the panel's details LF.
#pragma once

#include "TlsDetails.h"

#include <QString>

namespace kontoblick {

// How the connection came to be encrypted.
enum class TlsMode {
    Implicit, // TLS from the first byte (POP3S)
    Stls,     // upgraded with STLS
};

// One sentence per problem, e.g. "Es ist nicht für den Namen „x“ ausgestellt."
[[nodiscard]] QString CertificateProblemText(CertificateProblem problem, const QString& server);
// All problems of a certificate, one sentence after the other.
[[nodiscard]] QString CertificateProblemsText(const ServerCertificate& certificate,
                                              const QString& server);

// Asks whether to trust a certificate that failed the check (Yes stores its
// fingerprint). `previousFingerprint` is the one accepted earlier for this
// server, if any: the question then warns that the certificate has changed.
[[nodiscard]] QString CertificateQuestion(const ServerCertificate& certificate,
                                          const QString& server, qint32 port,
                                          const QString& previousFingerprint);
// Tells why a certificate that cannot be accepted ended the connection.
[[nodiscard]] QString CertificateRefusedMessage(const ServerCertificate& certificate,
                                                const QString& server, qint32 port);
// Asks whether to log on although the server offers no encryption.
[[nodiscard]] QString PlainTextQuestion(const QString& server, qint32 port);

// The status line logged once the connection is encrypted.
[[nodiscard]] QString EncryptedLogStatus(const TlsDetails& details, const QString& server,
                                         bool acceptedByUser);
// The security panel: a short text, and the details for its tool tip.
[[nodiscard]] QString SecuritySummary(const TlsDetails& details, bool acceptedByUser);
[[nodiscard]] QString SecurityDetails(const TlsDetails& details, TlsMode mode, qint32 port,
                                      bool acceptedByUser);
[[nodiscard]] QString PlainTextSummary();
[[nodiscard]] QString PlainTextDetails(qint32 port);

// The fingerprint in two lines of 16 octets, easier to compare by eye.
[[nodiscard]] QString FingerprintLines(const QString& fingerprint, const QString& lineEnd);

} // namespace kontoblick
