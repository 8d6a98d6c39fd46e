#include "ServerTrust.h"

#include "marelkon/NumberConversion.h"
#include "marelkon/SettingsStore.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace kontoblick {

namespace {

QString ServerPart(const QString& server, qint32 port) {
    return QString::fromLatin1(QUrl::toPercentEncoding(server.toLower(), "-.")) + u'_' +
           QString::number(port);
}

} // namespace

bool UsesImplicitTls(qint32 port) {
    if (port == kImplicitTlsPort) {
        return true;
    }
    static const QRegularExpression separators(QStringLiteral("[,; ]+"));
    const QStringList listed = marelkon::GetAppSetting(kImplicitTlsPortsKey, QString())
                                   .split(separators, Qt::SkipEmptyParts);
    return std::any_of(listed.begin(), listed.end(), [port](const QString& entry) {
        return marelkon::LeadingDigitsValue(entry) == port;
    });
}

QString PlainTextKey(const QString& server, qint32 port) {
    return QStringLiteral("PLAINTEXT_") + ServerPart(server, port);
}

QString FingerprintKey(const QString& server, qint32 port) {
    return QStringLiteral("CERT_SHA256_") + ServerPart(server, port);
}

bool IsPlainTextAllowed(const QString& server, qint32 port) {
    return marelkon::GetAppSetting(PlainTextKey(server, port), QString()) == u"1";
}

void AllowPlainText(const QString& server, qint32 port) {
    marelkon::SaveAppSetting(PlainTextKey(server, port), QStringLiteral("1"));
}

QString AcceptedFingerprint(const QString& server, qint32 port) {
    return marelkon::GetAppSetting(FingerprintKey(server, port), QString());
}

void AcceptFingerprint(const QString& server, qint32 port, const QString& fingerprint) {
    marelkon::SaveAppSetting(FingerprintKey(server, port), fingerprint);
}

} // namespace kontoblick
