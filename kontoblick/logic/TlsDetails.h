// What the socket learned about an encrypted connection and the server's
// certificate, in the engine's terms (no QtNetwork types cross the seam).
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kontoblick {

// Why a certificate failed the check against the trust store and the name
// of the server that was asked for.
enum class CertificateProblem {
    HostNameMismatch, // issued for another name
    SelfSigned,       // nobody vouches for it but itself
    UnknownIssuer,    // no trusted authority vouches for it
    Expired,
    NotYetValid,
    Revoked,
    NoCertificate, // the server showed none
    Other,         // see ServerCertificate::otherDetails
};

struct ServerCertificate {
    // SHA-256 of the certificate's DER form, "AB:CD:..." in upper case;
    // empty when the server showed none.
    QString fingerprint;
    QString subject; // whom it was issued to
    QString issuer;
    QDateTime expiry;
    // Empty when the certificate passed the check.
    QList<CertificateProblem> problems;
    // The backend's own words for problems of the kind Other.
    QStringList otherDetails;
};

struct TlsDetails {
    QString protocol; // e.g. "TLSv1.3"
    QString cipher;   // e.g. "TLS_AES_256_GCM_SHA384"
    ServerCertificate certificate;
};

} // namespace kontoblick
