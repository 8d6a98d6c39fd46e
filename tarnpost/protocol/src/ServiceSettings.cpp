/*
 * Produces the service settings, either from built-in defaults or from environment variables. A
 * variable that is unset or empty falls back to that setting's default. The two signatures must
 * also have the token form, and otherwise revert to their default with a warning.
 */
#include "tarnpost/protocol/ServiceSettings.h"

#include "tarnpost/shared/ServiceDefaults.h"

#include <QtDebug>

namespace tarnpost {

namespace {

QString FromVariable(const shared::SharedSetting& setting) {
    const QString value = qEnvironmentVariable(setting.variable);
    // Unset and empty variables are treated alike: both give the default.
    return value.isEmpty() ? QString(setting.defaultValue) : value;
}

QString SignatureFromVariable(const shared::SharedSetting& setting) {
    const QString value = FromVariable(setting);
    if (!IsValidSignatureToken(value)) {
        qWarning("%s does not have the form abc-12345678; the default is used.", setting.variable);
        // The default is returned as it is, without being checked itself.
        return setting.defaultValue;
    }
    return value;
}

} // namespace

ServiceSettings ServiceSettings::Defaults() {
    return {
        .serviceUrl = shared::kServiceUrl.defaultValue,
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
        .serviceUrl = FromVariable(shared::kServiceUrl),
        .website = FromVariable(shared::kWebsite),
        .domain1 = FromVariable(shared::kDomain1),
        .domain2 = FromVariable(shared::kDomain2),
        .querySignature = SignatureFromVariable(shared::kQuerySignature),
        .responseSignature = SignatureFromVariable(shared::kResponseSignature),
        .supportAddress = FromVariable(shared::kSupport),
    };
}

bool IsValidSignatureToken(const QString& token) {
    // The form check is shared with the other code that includes ServiceDefaults.
    return shared::IsSignatureToken(token);
}

} // namespace tarnpost
