/*
 * Builds the TLS settings every connection uses: Qt's defaults with peer verification forced on.
 * When the test variable names a file, its certificates are added to the system authorities rather
 * than replacing them.
 */
#include "VerifyingTlsConfiguration.h"

#include <QSslCertificate>
#include <QSslSocket>

namespace kontoblick {

QSslConfiguration VerifyingTlsConfiguration() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString testCa = qEnvironmentVariable(kTestCaVariable);
    if (!testCa.isEmpty()) {
        const QList<QSslCertificate> added = QSslCertificate::fromPath(testCa);
        // A file without certificates only warns; the system authorities are still set, so
        // verification goes on without the extra authority.
        if (added.isEmpty()) {
            qWarning("%s names no certificate: %s", kTestCaVariable, qPrintable(testCa));
        }
        configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + added);
    }
    return configuration;
}

} // namespace kontoblick
