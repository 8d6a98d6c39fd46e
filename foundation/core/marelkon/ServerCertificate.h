// A server's certificate as the programs describe it to the user: why it
// failed the check against the trust store and the name asked for, and the
// facts the user compares (fingerprint, subject, issuer, expiry). No TLS
// library's types: each backend fills it from its own.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace marelkon {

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

} // namespace marelkon
