/*
 * Holds a fixed table of seven provider presets, built once on first use. The lookups walk it in
 * order, and when nothing matches they return its last entry, the free "other server" preset, so
 * every caller gets a valid reference.
 */
#include "ProviderPresets.h"

#include <array>

namespace kontoblick {

namespace {

// Shared by the two password presets whose only note is that POP3 must be switched on first.
const QString kPop3AccessHint =
    QStringLiteral("Der Abruf über POP3 muss zuvor in den Einstellungen Ihres Postfachs beim "
                   "Anbieter eingeschaltet werden.");

const std::array<ProviderPreset, 7>& Presets() {
    // A function-local static, built on the first call; the references and the span handed out
    // point into it for the rest of the program. The two OAuth2 presets fill the authorize URL,
    // token URL and scope, and only the second adds an extra authorization parameter. Password
    // presets leave every endpoint empty. The last entry has no server, port 0 and both methods
    // allowed, and the fallbacks below depend on it staying last.
    static const std::array<ProviderPreset, 7> presets{{
        {QStringLiteral("microsoft"),
         QStringLiteral("Outlook.com / Microsoft 365"),
         QStringLiteral("outlook.office365.com"),
         995,
         LogOnMethod::OAuth2,
         false,
         QStringLiteral("Microsoft erlaubt POP3 nur noch mit der Anmeldung im Browser (OAuth2). "
                        "Bei Microsoft 365 muss Ihr Administrator POP3 freigeschaltet haben."),
         {QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/authorize"),
          QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/token"),
          QStringLiteral("https://outlook.office.com/POP.AccessAsUser.All offline_access"),
          {}}},
        {QStringLiteral("google"),
         QStringLiteral("Gmail"),
         QStringLiteral("pop.gmail.com"),
         995,
         LogOnMethod::OAuth2,
         true,
         QStringLiteral("POP3 muss in den Gmail-Einstellungen unter „Weiterleitung und POP/IMAP“ "
                        "aktiviert sein. Statt der Anmeldung im Browser geht auch ein "
                        "App-Passwort."),
         {QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"),
          QStringLiteral("https://oauth2.googleapis.com/token"),
          QStringLiteral("https://mail.google.com/"), QStringLiteral("access_type=offline")}},
        {QStringLiteral("gmx"),
         QStringLiteral("GMX"),
         QStringLiteral("pop.gmx.net"),
         995,
         LogOnMethod::Password,
         false,
         kPop3AccessHint,
         {}},
        {QStringLiteral("webde"),
         QStringLiteral("WEB.DE"),
         QStringLiteral("pop3.web.de"),
         995,
         LogOnMethod::Password,
         false,
         kPop3AccessHint,
         {}},
        {QStringLiteral("telekom"),
         QStringLiteral("T-Online"),
         QStringLiteral("securepop.t-online.de"),
         995,
         LogOnMethod::Password,
         false,
         QStringLiteral("Hier gilt das E-Mail-Passwort aus dem E-Mail Center, nicht das Passwort "
                        "Ihres Telekom-Logins."),
         {}},
        {QStringLiteral("yahoo"),
         QStringLiteral("Yahoo"),
         QStringLiteral("pop.mail.yahoo.com"),
         995,
         LogOnMethod::Password,
         false,
         QStringLiteral("Yahoo nimmt nur ein App-Passwort an: Erzeugen Sie es in den "
                        "Sicherheitseinstellungen Ihres Yahoo-Kontos."),
         {}},
        {kOtherServerId,
         QStringLiteral("anderer Server"),
         {},
         0,
         LogOnMethod::Password,
         true,
         {},
         {}},
    }};
    return presets;
}

} // namespace

std::span<const ProviderPreset> ProviderPresets() {
    // A view over the static array, in table order.
    return Presets();
}

const ProviderPreset& PresetById(const QString& id) {
    // Linear search returning the first equal id. No id in the table is empty, so an empty or
    // unknown id falls through to the last entry.
    for (const ProviderPreset& preset : Presets()) {
        if (preset.id == id) {
            return preset;
        }
    }
    return Presets().back();
}

const ProviderPreset& PresetForServer(const QString& server) {
    for (const ProviderPreset& preset : Presets()) {
        // Entries without a server are skipped. The match ignores case, so an upper-case spelling
        // of a preset's host still finds it.
        if (!preset.server.isEmpty() && preset.server.compare(server, Qt::CaseInsensitive) == 0) {
            return preset;
        }
    }
    return Presets().back();
}

LogOnMethod MethodFor(const ProviderPreset& preset, LogOnMethod wanted) {
    // A preset that allows both methods passes the wish through. Otherwise its own method wins:
    // asking for OAuth2 on a password-only preset gives Password.
    return preset.bothMethods ? wanted : preset.method;
}

} // namespace kontoblick
