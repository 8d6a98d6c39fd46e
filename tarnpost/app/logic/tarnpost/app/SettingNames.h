// Tarnpost's stored values: their names in the settings section "TarnP@st"
// and the defaults the fields show while nothing is stored.
#pragma once

#include <QString>

namespace tarnpost {

namespace SettingName {
inline const QString kUser = QStringLiteral("User");         // main address, trimmed
inline const QString kPassword = QStringLiteral("9455");     // service password, trimmed, scrambled
inline const QString kPrefix = QStringLiteral("Prefix");     // trimmed
inline const QString kSuffix = QStringLiteral("Suffix");     // trimmed
inline const QString kUseProxy = QStringLiteral("UseProxy"); // "0" or "1"
inline const QString kProxyName = QStringLiteral("ProxyName");     // trimmed
inline const QString kProxyPort = QStringLiteral("ProxyPort");     // after the port rule
inline const QString kUseLogin = QStringLiteral("UseLogin");       // "0" or "1"
inline const QString kLoginName = QStringLiteral("LoginName");     // trimmed
inline const QString kLoginPassword = QStringLiteral("LoginPW");   // untrimmed, scrambled
inline const QString kMenuMode = QStringLiteral("PUMMode");        // "1" cascading, "0" flat
inline const QString kMenuAddresses = QStringLiteral("Local4PUM"); // scrambled
inline const QString kPurposeNotes = QStringLiteral("VZ");         // scrambled
inline const QString kNoticeOffVersion = QStringLiteral("_SID");
} // namespace SettingName

namespace SettingDefault {
// Only shows the form of an e-mail address.
inline const QString kMainAddress = QStringLiteral("ihr.name@ihr-provider.example");
inline const QString kProxyName = QStringLiteral("MeinProxy");
inline const QString kProxyPort = QStringLiteral("8080");
inline const QString kLoginName = QStringLiteral("IhrLoginName");
// The proxy log-on password shown while none is stored: a setting of the
// build (TARNPOST_DEFAULT_PROXY_LOGIN_PASSWORD), shown as it is.
[[nodiscard]] QString ProxyLoginPassword();
} // namespace SettingDefault

} // namespace tarnpost
