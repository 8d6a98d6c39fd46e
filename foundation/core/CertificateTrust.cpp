/*
 * Remembers, per host and port, the SHA-256 fingerprint the user accepted, stored as an
 * application setting under a key built from both.
 */
#include "marelkon/CertificateTrust.h"

#include "marelkon/SettingsStore.h"

#include <QUrl>

namespace marelkon {

// The host is lower-cased and percent-encoded, so "Mail.Example.org" with port 993 gives
// "mail.example.org_993".
QString ServerKeyPart(const QString& server, qint32 port) {
    return QString::fromLatin1(QUrl::toPercentEncoding(server.toLower(), "-.")) + u'_' +
           QString::number(port);
}

QString CertificateFingerprintKey(const QString& server, qint32 port) {
    return QStringLiteral("CERT_SHA256_") + ServerKeyPart(server, port);
}

// Returns an empty string when nothing has been accepted for this host and port.
QString AcceptedCertificateFingerprint(const QString& server, qint32 port) {
    return GetAppSetting(CertificateFingerprintKey(server, port), QString());
}

void AcceptCertificateFingerprint(const QString& server, qint32 port, const QString& fingerprint) {
    SaveAppSetting(CertificateFingerprintKey(server, port), fingerprint);
}

} // namespace marelkon
