#include "tarnpost/protocol/ServiceSettings.h"

#include <QRegularExpression>
#include <QtDebug>

namespace tarnpost {

namespace {

QString FromVariable(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString SignatureFromVariable(const char* name, const QString& fallback) {
    const QString value = FromVariable(name, fallback);
    if (!IsValidSignatureToken(value)) {
        qWarning("%s does not have the form abc-12345678; the default is used.", name);
        return fallback;
    }
    return value;
}

} // namespace

ServiceSettings ServiceSettings::Defaults() {
    return {
        // The password travels in the query: the service is reached over TLS unless
        // a self-hosted one on this machine is named explicitly.
        .serviceUrl = QStringLiteral("https://api.tarnpost.example"),
        .website = QStringLiteral("https://www.tarnpost.example"),
        .domain1 = QStringLiteral("tarnpost.example"),
        .domain2 = QStringLiteral("tarnmail.example"),
        .querySignature = QStringLiteral("tpq-a7c3k9x2"),
        .responseSignature = QStringLiteral("tpr-m4w8q2z6"),
        .supportAddress = QStringLiteral("support@tarnpost.example"),
    };
}

ServiceSettings ServiceSettings::FromEnvironment() {
    const ServiceSettings defaults = Defaults();
    return {
        .serviceUrl = FromVariable("TARNPOST_SERVICE_URL", defaults.serviceUrl),
        .website = FromVariable("TARNPOST_WEBSITE", defaults.website),
        .domain1 = FromVariable("TARNPOST_DOMAIN1", defaults.domain1),
        .domain2 = FromVariable("TARNPOST_DOMAIN2", defaults.domain2),
        .querySignature =
            SignatureFromVariable("TARNPOST_QUERY_SIGNATURE", defaults.querySignature),
        .responseSignature =
            SignatureFromVariable("TARNPOST_RESPONSE_SIGNATURE", defaults.responseSignature),
        .supportAddress = FromVariable("TARNPOST_SUPPORT", defaults.supportAddress),
    };
}

bool IsValidSignatureToken(const QString& token) {
    static const QRegularExpression form(QStringLiteral("\\A[a-z]{3}-[a-z0-9]{8}\\z"));
    return form.match(token).hasMatch();
}

} // namespace tarnpost
