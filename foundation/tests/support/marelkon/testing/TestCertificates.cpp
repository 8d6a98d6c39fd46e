/*
 * Makes throwaway certificates for tests by running the openssl command line in a temporary
 * folder. Create makes a self-signed authority whose key stays in that folder, and Issue makes
 * numbered server certificates, either self-signed or signed by that authority. Create must
 * succeed first for authority-signed ones, since Issue reads authority.pem and authority.key from
 * the folder.
 */
#include "marelkon/testing/TestCertificates.h"

#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>

namespace marelkon::testing {

namespace {

// Key options shared by every certificate: a fresh P-256 key, unencrypted (-nodes) so openssl asks
// for no passphrase, valid for two days.
const QStringList kNewKey{QStringLiteral("-newkey"),  QStringLiteral("ec"),
                          QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
                          QStringLiteral("-nodes"),   QStringLiteral("-days"),
                          QStringLiteral("2")};

} // namespace

// QTemporaryDir replaces the XXXXXX to get a unique folder; if that fails, dir_ is invalid and
// Create reports it.
TestCertificates::TestCertificates()
    : dir_(QDir::tempPath() + QStringLiteral("/marelkon-certificates-XXXXXX")) {}

QString TestCertificates::AuthorityFile() const {
    return dir_.filePath(QStringLiteral("authority.pem"));
}

bool TestCertificates::Run(const QStringList& arguments, QString* error) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        *error = QStringLiteral("openssl is not installed (Debian package openssl)");
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl, arguments);
    // Success needs openssl to finish within 30 seconds, exit normally and return 0; otherwise the
    // error carries the joined arguments and openssl's merged output.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2")
                     .arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool TestCertificates::Create(QString* error) {
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    return Run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kNewKey +
                   QStringList{QStringLiteral("-keyout"),
                               dir_.filePath(QStringLiteral("authority.key")),
                               QStringLiteral("-out"), AuthorityFile(), QStringLiteral("-subj"),
                               QStringLiteral("/CN=Marelkon Test-CA"), QStringLiteral("-addext"),
                               QStringLiteral("basicConstraints=critical,CA:TRUE"),
                               QStringLiteral("-addext"),
                               QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
               error);
}

std::optional<TestCertificates::Issued> TestCertificates::Issue(const QStringList& names,
                                                                bool selfSigned, QString* error) {
    // The counter starts from the first call, so stems run server1, server2 and so on, and no
    // issued files are overwritten.
    ++issued_;
    const QString stem = dir_.filePath(QStringLiteral("server%1").arg(issued_));
    Issued issued{stem + QStringLiteral(".pem"), stem + QStringLiteral(".key")};
    // The first name without its "IP:" or "DNS:" is the common name.
    QStringList arguments =
        QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kNewKey +
        QStringList{
            QStringLiteral("-keyout"), issued.keyFile,
            QStringLiteral("-out"),    issued.certificateFile,
            QStringLiteral("-subj"),   QStringLiteral("/CN=") + names.value(0).section(u':', 1),
            QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + names.join(u','),
            QStringLiteral("-addext"), QStringLiteral("extendedKeyUsage=serverAuth")};
    // Unless self-signed, -CA and -CAkey make openssl sign with the authority from Create and mark
    // the result as no authority.
    if (!selfSigned) {
        arguments +=
            QStringList{QStringLiteral("-CA"),     AuthorityFile(),
                        QStringLiteral("-CAkey"),  dir_.filePath(QStringLiteral("authority.key")),
                        QStringLiteral("-addext"), QStringLiteral("basicConstraints=CA:FALSE")};
    }
    if (!Run(arguments, error)) {
        return std::nullopt;
    }
    return issued;
}

// Empty when the file holds no readable certificate; otherwise the first one's SHA-256 digest as
// uppercase hex pairs joined by colons.
QString TestCertificates::Fingerprint(const QString& certificateFile) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificateFile);
    if (certificates.isEmpty()) {
        return {};
    }
    return QString::fromLatin1(certificates.first().digest(QCryptographicHash::Sha256).toHex(':'))
        .toUpper();
}

} // namespace marelkon::testing
