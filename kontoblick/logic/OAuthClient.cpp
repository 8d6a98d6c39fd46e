/*
 * Puts together the OAuth client of one provider. Each endpoint and the scope start from the
 * preset, and the client ID and secret start from values compiled into the build, for two
 * providers only. Any of these is replaced by a trimmed program setting when one exists. The extra
 * authorize parameters come from the preset alone. OAuthClientProblem then checks the result
 * before a log-on may start.
 */
#include "OAuthClient.h"

#include "OAuthClientDefaults.h"
#include "marelkon/BlankTrim.h"
#include "marelkon/SettingsStore.h"

#include <QUrl>

namespace kontoblick {

namespace {

// The key is "OAuth2_<id>_<name>", for example "OAuth2_google_ClientId"; blanks around the stored
// value are trimmed away.
QString Setting(const QString& providerId, const QString& name, const QString& fallback) {
    return marelkon::TrimBlanks(
        marelkon::GetAppSetting(QStringLiteral("OAuth2_") + providerId + u'_' + name, fallback));
}

// The host must not be empty, so a string that parses with an https scheme but names no host is
// refused.
bool IsHttps(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty();
}

} // namespace

OAuthClient LoadOAuthClient(const QString& providerId) {
    const ProviderPreset& preset = PresetById(providerId);
    QString defaultId;
    QString defaultSecret;
    // Only these two presets have built-in defaults; any other provider starts with an empty ID
    // and secret and needs the ClientId setting.
    if (preset.id == u"microsoft") {
        defaultId = QString::fromUtf8(build::kMicrosoftClientId);
    } else if (preset.id == u"google") {
        defaultId = QString::fromUtf8(build::kGoogleClientId);
        defaultSecret = QString::fromUtf8(build::kGoogleClientSecret);
    }
    OAuthClient client;
    client.providerId = preset.id;
    client.providerName = preset.name;
    client.endpoints = {
        Setting(preset.id, QStringLiteral("AuthorizeUrl"), preset.oauth.authorizeUrl),
        Setting(preset.id, QStringLiteral("TokenUrl"), preset.oauth.tokenUrl),
        Setting(preset.id, QStringLiteral("Scope"), preset.oauth.scope),
        preset.oauth.extraAuthorizeParameters,
    };
    client.clientId = Setting(preset.id, QStringLiteral("ClientId"), defaultId);
    client.clientSecret = Setting(preset.id, QStringLiteral("ClientSecret"), defaultSecret);
    return client;
}

// Checks in a fixed order: missing endpoints, then non-https endpoints, then a missing client ID.
// The first problem found is the only one reported.
QString OAuthClientProblem(const OAuthClient& client) {
    if (client.endpoints.authorizeUrl.isEmpty() || client.endpoints.tokenUrl.isEmpty()) {
        return QStringLiteral("Für die Anmeldung im Browser bei diesem Server sind keine Adressen "
                              "des Anbieters bekannt. Wählen Sie einen Anbieter aus der Liste oder "
                              "melden Sie sich mit Passwort an.");
    }
    if (!IsHttps(client.endpoints.authorizeUrl) || !IsHttps(client.endpoints.tokenUrl)) {
        return QStringLiteral("Die Adressen für die Anmeldung im Browser müssen mit https:// "
                              "beginnen, damit die Anmeldedaten verschlüsselt übertragen werden.");
    }
    if (client.clientId.isEmpty()) {
        return QStringLiteral("Für die Anmeldung im Browser bei ") + client.providerName +
               QStringLiteral(" fehlt die Client-ID dieses Programms. Tragen Sie die Client-ID "
                              "Ihrer App-Registrierung in den Einstellungen von Kontoblick als "
                              "„OAuth2_") +
               client.providerId +
               QStringLiteral("_ClientId“ ein (siehe Hilfe) oder melden Sie sich, wo der "
                              "Anbieter es erlaubt, mit einem App-Passwort an.");
    }
    return {};
}

} // namespace kontoblick
