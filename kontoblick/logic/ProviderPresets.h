// The mail providers the log-on dialog knows: their POP3S host and port, how
// their users log on, and what a user must switch on first. Choosing one
// fills server, port and method; "anderer Server" leaves them to the user.
//
// A provider with OAuth2 names its endpoints and scope (OAuthClient.h adds
// the client ID from the settings).
#pragma once

#include "LogOnMethod.h"

#include <QString>

#include <span>

namespace kontoblick {

// The endpoints of a provider's OAuth2 authorization server.
struct OAuthEndpoints {
    QString authorizeUrl;
    QString tokenUrl;
    QString scope;
    // Further parameters of the authorization request, "name=value&...".
    QString extraAuthorizeParameters;
};

struct ProviderPreset {
    QString id;   // kept in the account's settings
    QString name; // shown in the dialog
    QString server;
    qint32 port = 0;
    LogOnMethod method = LogOnMethod::Password;
    // The user may pick the other method too (Gmail: OAuth2 or app password).
    bool bothMethods = false;
    QString hint;         // a short German note, may be empty
    OAuthEndpoints oauth; // empty for providers without OAuth2
};

inline const QString kOtherServerId = QStringLiteral("anderer");

// The presets in the dialog's order, "anderer Server" last.
[[nodiscard]] std::span<const ProviderPreset> ProviderPresets();
// The preset with this id; "anderer Server" for an unknown or empty one.
[[nodiscard]] const ProviderPreset& PresetById(const QString& id);
// The preset whose POP3S server this is (any case), "anderer Server" when
// none: for accounts stored before the presets existed.
[[nodiscard]] const ProviderPreset& PresetForServer(const QString& server);
// The method a preset allows for `wanted`: its own unless it offers both.
[[nodiscard]] LogOnMethod MethodFor(const ProviderPreset& preset, LogOnMethod wanted);

} // namespace kontoblick
