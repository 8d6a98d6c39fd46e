// Everything the browser log-on needs to know about one provider: its
// endpoints and scope (ProviderPresets), and the client ID (and, where the
// provider insists, the client secret) this program is registered under.
//
// Settings of the program's section, per provider id, each overriding the
// preset or the build's default (CMake cache variables
// KONTOBLICK_MICROSOFT_CLIENT_ID, KONTOBLICK_GOOGLE_CLIENT_ID,
// KONTOBLICK_GOOGLE_CLIENT_SECRET):
//   "OAuth2_<id>_ClientId", "OAuth2_<id>_ClientSecret",
//   "OAuth2_<id>_AuthorizeUrl", "OAuth2_<id>_TokenUrl", "OAuth2_<id>_Scope".
// A Google "installed app" secret is not confidential (Google says so), so
// it is a plain setting like the ID.
#pragma once

#include "ProviderPresets.h"

#include <QString>

namespace kontoblick {

struct OAuthClient {
    QString providerId;
    QString providerName;
    OAuthEndpoints endpoints;
    QString clientId;
    QString clientSecret; // empty for public clients
};

// The client for the preset with this id, from the preset, the build and the
// settings.
[[nodiscard]] OAuthClient LoadOAuthClient(const QString& providerId);

// Why the browser log-on cannot start with this client, in German, or empty:
// no client ID, no endpoints, or an endpoint that is not https.
[[nodiscard]] QString OAuthClientProblem(const OAuthClient& client);

} // namespace kontoblick
