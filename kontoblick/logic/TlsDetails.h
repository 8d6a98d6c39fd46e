// What the socket learned about an encrypted connection and the server's
// certificate, in the engine's terms (no QtNetwork types cross the seam).
#pragma once

#include "marelkon/ServerCertificate.h"

#include <QString>

namespace kontoblick {

using marelkon::CertificateProblem;
using marelkon::ServerCertificate;

struct TlsDetails {
    QString protocol; // e.g. "TLSv1.3"
    QString cipher;   // e.g. "TLS_AES_256_GCM_SHA384"
    ServerCertificate certificate;
};

} // namespace kontoblick
