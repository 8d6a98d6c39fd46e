// The German texts about a server certificate that failed the check: the
// question whether to trust it anyway (Yes keeps its fingerprint for that
// server and port) and the message when the connection ends without it.
// Message texts use CR LF.
#pragma once

#include "marelkon/ServerCertificate.h"

#include <QString>

namespace marelkon {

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
// Tells why a certificate that was not accepted ended the connection.
[[nodiscard]] QString CertificateRefusedMessage(const ServerCertificate& certificate,
                                                const QString& server, qint32 port);

// Whom, by whom, until when, and the fingerprint, one fact a line.
[[nodiscard]] QString CertificateFacts(const ServerCertificate& certificate,
                                       const QString& lineEnd);
// The fingerprint in two lines of 16 octets, easier to compare by eye.
[[nodiscard]] QString FingerprintLines(const QString& fingerprint, const QString& lineEnd);

} // namespace marelkon
