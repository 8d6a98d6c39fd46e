// Page "Optionen" (Layer 5). Frame "Vorgaben für neue Adressen": prefix,
// suffix and a live sample proposal. The proxy frame: ProxyChk with host and
// port, and LoginFrame with LoginChk, name and password; the fields are
// hidden, not disabled, while their box is not ticked. Frame "Startvorgaben":
// the cascading address menu and the autostart entry.
//
// Text fields are stored when they lose the focus, check boxes on every
// click (SettingsFields decides what and how). Ticking or unticking the
// proxy box restarts the program: the page hands the command to
// `proxySwitched`.
#pragma once

#include "tarnpost/app/MailDomains.h"
#include "tarnpost/app/SettingsFields.h"
#include "tarnpost/protocol/ProtocolHost.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace marelkon {
class AutostartCheckBoxAdapter;
}

namespace tarnpost {

class OptionsPage final : public QWidget {
    Q_OBJECT
public:
    OptionsPage(SettingsFields& fields, MailDomains domains,
                std::function<void(const RestartCommand&)> proxySwitched,
                QWidget* parent = nullptr);
    ~OptionsPage() override;

    // Start-up: the menu mode and the autostart box (set from the system),
    // then the other stored values; nothing is stored.
    void FillStartOptions(const SettingsValues& values);
    void Fill(const SettingsValues& values);

    [[nodiscard]] ProxyFields ProxySettings() const;
    [[nodiscard]] bool MenuCascading() const;

signals:
    // PUMModeChk changed: the address menu is to be flat or cascading.
    void menuModeChanged();

public:
    [[nodiscard]] QString Prefix() const;
    [[nodiscard]] QString Suffix() const;

private:
    void UpdateSample();
    void ApplyProxyControls(const ProxyControls& controls);

    SettingsFields& fields_;
    MailDomains domains_;
    std::function<void(const RestartCommand&)> proxySwitched_;
    QLineEdit* prefixTB_;
    QLineEdit* suffixTB_;
    QLineEdit* sampleTB_;
    QCheckBox* proxyChk_;
    QLabel* proxyNameLabel_;
    QLineEdit* proxyNameTB_;
    QLabel* proxyPortLabel_;
    QLineEdit* proxyPortTB_;
    QWidget* loginFrame_;
    QCheckBox* loginChk_;
    QLabel* loginNameLabel_;
    QLineEdit* loginNameTB_;
    QLabel* loginPasswortLabel_;
    QLineEdit* loginPasswortTB_;
    QCheckBox* pumModeChk_;
    QCheckBox* autoStartChk_;
    marelkon::AutostartCheckBoxAdapter* autostart_;
    bool settingBoxes_ = false; // the program sets the boxes: not the user's change
};

} // namespace tarnpost
