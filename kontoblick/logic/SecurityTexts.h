// The German texts about the security of a connection: the questions the
// user answers (a certificate that failed the check, a server without
// encryption), the protocol log's status lines and the window's security
// panel. Message texts use CR LF, the panel's details LF.
#pragma once

#include "TlsDetails.h"
#include "marelkon/CertificateTexts.h"

#include <QString>

namespace kontoblick {

// How the connection came to be encrypted.
enum class TlsMode {
    Implicit, // TLS from the first byte (POP3S)
    Stls,     // upgraded with STLS
};

// The texts about a certificate that failed the check are the suite's own.
using marelkon::CertificateProblemsText;
using marelkon::CertificateProblemText;
using marelkon::CertificateQuestion;
using marelkon::CertificateRefusedMessage;
using marelkon::FingerprintLines;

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

} // namespace kontoblick
