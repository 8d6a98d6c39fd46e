/*
 * Loads the settings page's values and writes each field back to the application settings as the
 * user changes it. Passwords go through marelkon::PasswordSetting, the purpose notes through
 * PurposeNotes, other values straight to the store, most text trimmed of blanks. Every handler
 * does nothing until startupDone_ is set, so filling the fields at load writes nothing back.
 * Changing the proxy box also hands back a restart command with /phoenix, and ports are kept
 * within 1 to 65535.
 */
#include "tarnpost/app/SettingsFields.h"

#include "marelkon/BlankTrim.h"
#include "marelkon/Dialogs.h"
#include "marelkon/NumberConversion.h"
#include "marelkon/PasswordSetting.h"
#include "marelkon/ProgramPaths.h"
#include "marelkon/SettingsStore.h"
#include "tarnpost/app/BuildSettings.h"
#include "tarnpost/app/PurposeNotes.h"
#include "tarnpost/app/ScrambledSetting.h"
#include "tarnpost/app/SettingNames.h"

namespace tarnpost {

namespace {

constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;
// The port used for any value outside 1 to 65535.
constexpr int kFallbackPort = 8080;
constexpr char16_t kBackspace = 8;

bool StoredFlag(const QString& key) {
    // Any stored number that is not zero counts as ticked; a missing one reads as 0.
    return marelkon::RoundHalfEven(marelkon::LeadingNumber(marelkon::GetAppSetting(key, 0))) != 0;
}

QString FlagText(bool ticked) {
    return ticked ? QStringLiteral("1") : QStringLiteral("0");
}

// The number of a text written in decimal, as the port field shows a stored
// port ("0443" -> "443", "abc" -> "0").
QString NumberText(const QString& text) {
    const double value = marelkon::LeadingNumber(text) + 0.0; // no "-0"
    // Formatted with up to 15 significant digits, so whole numbers show without a decimal point.
    return QString::number(value, 'g', 15);
}

} // namespace

QString SettingDefault::ProxyLoginPassword() {
    return QString::fromUtf16(build::kDefaultProxyLoginPassword);
}

ProxyControls UpdateProxyControls(bool proxyTicked, bool loginTicked) {
    ProxyControls controls;
    controls.proxyFieldsVisible = proxyTicked;
    controls.loginFrameVisible = proxyTicked;
    // The login box counts only with the proxy on, e.g. proxy off with login ticked gives login
    // unticked and its frame and fields hidden.
    controls.loginTicked = proxyTicked && loginTicked;
    controls.loginFieldsVisible = controls.loginTicked;
    return controls;
}

QString ApplyPortRule(const QString& text) {
    // E.g. "70000" and "0" both give "8080".
    int port = marelkon::RoundHalfEven(marelkon::LeadingNumber(text));
    if (port < kLowestPort || port > kHighestPort) {
        port = kFallbackPort;
    }
    return QString::number(port);
}

bool IsPortKey(QChar typed) {
    // Backspace must pass so digits can still be deleted; ProxyPortTB_KeyPress beeps at every
    // other key.
    return typed.unicode() == kBackspace || (typed >= u'0' && typed <= u'9');
}

RestartCommand PhoenixRestartCommand() {
    // The running program's own path, started again with /phoenix.
    return {marelkon::ExePath(), {QStringLiteral("/phoenix")}};
}

SettingsFields::SettingsFields()
    : servicePassword_(SettingName::kPassword)
    , proxyPassword_(SettingName::kLoginPassword, SettingDefault::ProxyLoginPassword()) {}

SettingsValues SettingsFields::LoadSettings(PurposeNotes& notes) {
    using marelkon::GetAppSetting;
    SettingsValues values;
    servicePassword_.Load();
    proxyPassword_.Load();
    // True while either password is not yet loaded.
    values.passwordsLoading = !servicePassword_.IsLoaded() || !proxyPassword_.IsLoaded();
    values.menuCascading = StoredFlag(SettingName::kMenuMode);
    values.mainAddress = GetAppSetting(SettingName::kUser, SettingDefault::kMainAddress);
    values.password = servicePassword_.Text();
    values.prefix = GetAppSetting(SettingName::kPrefix, QString());
    values.suffix = GetAppSetting(SettingName::kSuffix, QString());
    values.useProxy = StoredFlag(SettingName::kUseProxy);
    values.proxyName = GetAppSetting(SettingName::kProxyName, SettingDefault::kProxyName);
    values.proxyPort =
        NumberText(GetAppSetting(SettingName::kProxyPort, SettingDefault::kProxyPort));
    values.useLogin = StoredFlag(SettingName::kUseLogin);
    values.loginName = GetAppSetting(SettingName::kLoginName, SettingDefault::kLoginName);
    values.loginPassword = proxyPassword_.Text();
    // Loading the settings also reloads the purpose notes.
    notes.LoadPurposeNotes();
    return values;
}

bool SettingsFields::SavePassword(marelkon::PasswordSetting& password, const QString& text,
                                  const QString& what) {
    if (password.Save(text)) {
        return true;
    }
    // When Save refuses the text, the unstorable-character message is shown and false returned.
    marelkon::MessageBox(UnstorableTextMessage(what, text), marelkon::MessageStyle::kCritical);
    return false;
}

bool SettingsFields::PasswordsOnlyScrambled() const {
    return servicePassword_.StoreUnavailable() || proxyPassword_.StoreUnavailable();
}

void SettingsFields::StoreTrimmed(const QString& key, const QString& text) const {
    // Skipped until startup is done; the value is trimmed of blanks before it is stored.
    if (startupDone_) {
        marelkon::SaveAppSetting(key, marelkon::TrimBlanks(text));
    }
}

void SettingsFields::TPUserTB_Change(const QString& text) {
    StoreTrimmed(SettingName::kUser, text);
}

bool SettingsFields::TPPassTB_LostFocus(const QString& text) {
    const QString trimmed = marelkon::TrimBlanks(text);
    // Unchanged: nothing to write (an empty field over a password that a
    // locked store keeps unknown stays unknown).
    if (!startupDone_ || (servicePassword_.IsLoaded() && trimmed == servicePassword_.Text())) {
        return true;
    }
    return SavePassword(servicePassword_, trimmed, QStringLiteral("Das Passwort"));
}

void SettingsFields::NeuAdrPrefixTB_LostFocus(const QString& text) {
    StoreTrimmed(SettingName::kPrefix, text);
}

void SettingsFields::NeuAdrSuffixTB_LostFocus(const QString& text) {
    StoreTrimmed(SettingName::kSuffix, text);
}

void SettingsFields::ProxyNameTB_LostFocus(const QString& text) {
    StoreTrimmed(SettingName::kProxyName, text);
}

void SettingsFields::LoginNameTB_LostFocus(const QString& text) {
    StoreTrimmed(SettingName::kLoginName, text);
}

bool SettingsFields::LoginPasswortTB_LostFocus(const QString& text) {
    // The proxy password is saved as given on every loss of focus after startup.
    if (!startupDone_) {
        return true;
    }
    return SavePassword(proxyPassword_, text, QStringLiteral("Das Proxy-Passwort"));
}

std::optional<QString> SettingsFields::ProxyPortTB_LostFocus(const QString& text) {
    if (!startupDone_) {
        return std::nullopt;
    }
    // The stored port is the corrected one, and it is returned so the field can show it.
    const QString port = ApplyPortRule(text);
    marelkon::SaveAppSetting(SettingName::kProxyPort, port);
    return port;
}

bool SettingsFields::ProxyPortTB_KeyPress(QChar typed) const {
    if (IsPortKey(typed)) {
        return true;
    }
    // Any other key is refused with a beep.
    marelkon::Service<marelkon::Dialogs>().Beep();
    return false;
}

std::optional<ProxySwitchOutcome> SettingsFields::ProxyChk_Click(bool proxyTicked,
                                                                 bool loginTicked) {
    if (!startupDone_) {
        return std::nullopt;
    }
    // The proxy flag is stored before the login state is derived from it.
    marelkon::SaveAppSetting(SettingName::kUseProxy, FlagText(proxyTicked));
    const ProxyControls controls = UpdateProxyControls(proxyTicked, loginTicked);
    // Login was ticked but the proxy is now off.
    if (loginTicked && !controls.loginTicked) {
        // Unticking LoginChk is a click on it as well.
        marelkon::SaveAppSetting(SettingName::kUseLogin, FlagText(false));
    }
    // The caller gets the new control states together with the restart command.
    return ProxySwitchOutcome{controls, PhoenixRestartCommand()};
}

std::optional<ProxyControls> SettingsFields::LoginChk_Click(bool proxyTicked, bool loginTicked) {
    if (!startupDone_) {
        return std::nullopt;
    }
    const ProxyControls controls = UpdateProxyControls(proxyTicked, loginTicked);
    // Without a proxy the box is unticked again at once, which stores "0".
    marelkon::SaveAppSetting(SettingName::kUseLogin, FlagText(controls.loginTicked));
    return controls;
}

void SettingsFields::PUMModeChk_Click(bool ticked) {
    // Stored as "1" or "0", which StoredFlag reads back at load.
    if (startupDone_) {
        marelkon::SaveAppSetting(SettingName::kMenuMode, FlagText(ticked));
    }
}

} // namespace tarnpost
