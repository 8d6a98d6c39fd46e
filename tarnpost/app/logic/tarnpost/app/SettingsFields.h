// The stored fields of the pages "Konto" and "Optionen": what LoadSettings
// puts into the controls, and the change, lost-focus and click handlers that
// store them.
//
// Contract: the window fills its controls from LoadSettings() and then calls
// SetStartupDone() as the last step of its start-up. Until then every handler
// stores nothing and returns "nothing to do" (filling the controls fires their
// handlers, and showing a default must not store it). Text fields are passed
// as they stand; the handlers apply each value's storing rule (blanks at both
// ends removed or not, scrambled or not). Check boxes are passed as ticked or
// not and stored as "1" or "0".
//
// The two passwords are PasswordSettings: in the desktop's secret store when
// the program has one, else scrambled in the settings. From the store they
// arrive after LoadSettings (passwordsLoading): the window fills their fields
// through ServicePassword().WhenLoaded and ProxyPassword().WhenLoaded.
#pragma once

#include "marelkon/PasswordSetting.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnpost {

class PurposeNotes;

// What the controls of the options page show (LoadSettings).
struct SettingsValues {
    bool menuCascading = false; // PUMModeChk
    QString mainAddress;        // TPUserTB
    QString password;           // TPPassTB
    QString prefix;             // NeuAdrPrefixTB
    QString suffix;             // NeuAdrSuffixTB
    bool useProxy = false;      // ProxyChk
    QString proxyName;          // ProxyNameTB
    QString proxyPort;          // ProxyPortTB
    bool useLogin = false;      // LoginChk
    QString loginName;          // LoginNameTB
    QString loginPassword;      // LoginPasswortTB
    // The secret store has not answered yet: password and loginPassword
    // follow through the PasswordSettings.
    bool passwordsLoading = false;
};

// Visibility of the proxy fields (UpdateProxyControls). The fields are hidden,
// not disabled, and keep their texts.
struct ProxyControls {
    bool proxyFieldsVisible = false; // ProxyNameTB, ProxyPortTB and their labels
    bool loginFrameVisible = false;  // LoginFrame
    bool loginTicked = false;        // LoginChk afterwards: unticked without a proxy
    bool loginFieldsVisible = false; // LoginNameTB, LoginPasswortTB and their labels

    bool operator==(const ProxyControls&) const = default;
};

[[nodiscard]] ProxyControls UpdateProxyControls(bool proxyTicked, bool loginTicked);

// The port rule: the text's number rounded to a whole number (ties to even);
// below 1 or above 65535, or no number at all, gives 8080. "0443" gives "443".
[[nodiscard]] QString ApplyPortRule(const QString& text);

// The key filter of the port field: Backspace and "0" to "9" pass.
[[nodiscard]] bool IsPortKey(QChar typed);

// How the program restarts itself after the proxy switch changed.
struct RestartCommand {
    QString program;
    QStringList arguments;
};
[[nodiscard]] RestartCommand PhoenixRestartCommand();

struct ProxySwitchOutcome {
    ProxyControls controls;
    // Start this, then end the running copy (QuitApplication).
    RestartCommand restart;
};

class SettingsFields {
public:
    SettingsFields();

    // LoadSettings: the stored values, or the defaults, for the controls; then
    // loads the purpose notes into `notes`. Stores nothing, except that a
    // password found scrambled moves into the secret store.
    [[nodiscard]] SettingsValues LoadSettings(PurposeNotes& notes);

    [[nodiscard]] marelkon::PasswordSetting& ServicePassword() { return servicePassword_; }
    [[nodiscard]] marelkon::PasswordSetting& ProxyPassword() { return proxyPassword_; }
    // A secret store was wanted but not at hand this run (the one-time note).
    [[nodiscard]] bool PasswordsOnlyScrambled() const;

    void SetStartupDone() { startupDone_ = true; }
    [[nodiscard]] bool StartupDone() const { return startupDone_; }

    // Every change of the text (also by the program): stored trimmed.
    void TPUserTB_Change(const QString& text);
    // When the user has finished editing the field (it loses the focus, or
    // a request is about to use it), and when the program sets it: stored
    // trimmed (secret store, or scrambled), and only when it differs from the
    // stored one, so a locked secret store asks to be unlocked once per
    // edit, never per keystroke. False when the text cannot be stored (the
    // user has been told).
    bool TPPassTB_LostFocus(const QString& text);

    // When the field loses the focus: stored trimmed.
    void NeuAdrPrefixTB_LostFocus(const QString& text);
    void NeuAdrSuffixTB_LostFocus(const QString& text);
    void ProxyNameTB_LostFocus(const QString& text);
    void LoginNameTB_LostFocus(const QString& text);
    // Stored with its blanks (secret store, or scrambled). False when
    // refused (user told).
    bool LoginPasswortTB_LostFocus(const QString& text);
    // The port rule; the text to write back into the field, which has also
    // been stored. Nothing before start-up.
    [[nodiscard]] std::optional<QString> ProxyPortTB_LostFocus(const QString& text);

    // A typed character: true when it passes; otherwise it is dropped and the
    // program beeps. Pasted text is not filtered (the port rule catches it).
    [[nodiscard]] bool ProxyPortTB_KeyPress(QChar typed) const;

    // The proxy switch: stores "UseProxy" (and "UseLogin" = 0 when that
    // unticks LoginChk); the window applies the controls and restarts.
    [[nodiscard]] std::optional<ProxySwitchOutcome> ProxyChk_Click(bool proxyTicked,
                                                                   bool loginTicked);
    // Stores "UseLogin"; the window applies the controls.
    [[nodiscard]] std::optional<ProxyControls> LoginChk_Click(bool proxyTicked, bool loginTicked);
    // Stores "PUMMode"; the next menu uses the new mode.
    void PUMModeChk_Click(bool ticked);

private:
    void StoreTrimmed(const QString& key, const QString& text) const;
    static bool SavePassword(marelkon::PasswordSetting& password, const QString& text,
                             const QString& what);

    bool startupDone_ = false;
    marelkon::PasswordSetting servicePassword_;
    marelkon::PasswordSetting proxyPassword_;
};

} // namespace tarnpost
