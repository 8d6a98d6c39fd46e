#include "tarnpost/protocol/ServiceSettings.h"

#include "tarnpost/shared/ServiceDefaults.h"

#include <QtDebug>

namespace tarnpost {

namespace {

QString FromVariable(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString FromVariable(const shared::SharedSetting& setting) {
    return FromVariable(setting.variable, setting.defaultValue);
}

QString SignatureFromVariable(const shared::SharedSetting& setting) {
    const QString value = FromVariable(setting);
    if (!IsValidSignatureToken(value)) {
        qWarning("%s does not have the form abc-12345678; the default is used.", setting.variable);
        return setting.defaultValue;
    }
    return value;
}

} // namespace

ServiceSettings ServiceSettings::Defaults() {
    return {
        // The password travels in the query: the service is reached over TLS unless
        // a self-hosted one on this machine is named explicitly.
        .serviceUrl = QStringLiteral("https://api.tarnpost.example"),
        .website = shared::kWebsite.defaultValue,
        .domain1 = shared::kDomain1.defaultValue,
        .domain2 = shared::kDomain2.defaultValue,
        .querySignature = shared::kQuerySignature.defaultValue,
        .responseSignature = shared::kResponseSignature.defaultValue,
        .supportAddress = shared::kSupport.defaultValue,
    };
}

ServiceSettings ServiceSettings::FromEnvironment() {
    return {
        .serviceUrl = FromVariable("TARNPOST_SERVICE_URL", Defaults().serviceUrl),
        .website = FromVariable(shared::kWebsite),
        .domain1 = FromVariable(shared::kDomain1),
        .domain2 = FromVariable(shared::kDomain2),
        .querySignature = SignatureFromVariable(shared::kQuerySignature),
        .responseSignature = SignatureFromVariable(shared::kResponseSignature),
        .supportAddress = FromVariable(shared::kSupport),
    };
}

bool IsValidSignatureToken(const QString& token) {
    return shared::IsSignatureToken(token);
}

} // namespace tarnpost
