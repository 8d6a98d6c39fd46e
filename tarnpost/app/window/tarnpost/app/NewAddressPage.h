// Page "Neu" (Layer 1), frame "Neue E-Mail-Adresse einrichten": reads as the
// sentence "Lege die Adresse" [PrefixTB] "@" [HostList] "an und leite alle
// Mails zu meiner Hauptadresse ...", then the purpose, the optional expiry
// date with its explanation, and the buttons "Vorschlag ändern" (Btn 1) and
// "OK, Adresse jetzt anlegen" (Btn 2).
#pragma once

#include "tarnpost/app/AccountTexts.h"
#include "tarnpost/protocol/ProtocolHost.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tarnpost {

class ButtonArray;
class ExpiryCalendar;

class NewAddressPage final : public QWidget {
    Q_OBJECT
public:
    explicit NewAddressPage(ButtonArray& buttons, QWidget* parent = nullptr);

    // HostList: the service's domains, the first selected (start-up step 3).
    void FillHostList(const AccountTexts& texts);

    // EnterNewAddressPage: the target text with the main address, a fresh
    // proposal, and the expiry box ticked.
    void EnterNewAddressPage(const QString& mainAddressText, const QString& prefix,
                             const QString& suffix);
    // NewSuggestion ("Vorschlag ändern"): a new local part, the next domain,
    // the default purpose unless the user has typed one of his own.
    void NewSuggestion(const QString& prefix, const QString& suffix);
    // After a created address: a new proposal with the default purpose, so
    // that nothing of the last address is carried over to the next.
    void StartAfresh(const QString& prefix, const QString& suffix);

    // Before "add": a day must be chosen when an expiry is wanted, and the
    // purpose note must be storable. False after telling the user.
    [[nodiscard]] bool ReadyToAdd() const;
    // What "add" sends and keeps.
    [[nodiscard]] NewAddressInput Values() const;

private:
    void VerfallChk_Click(bool ticked);
    void MyCal_Click();
    void UpdateVerfallLabel();

    QLineEdit* prefixTB_;
    QComboBox* hostList_;
    QLabel* zielNeuLabel_;
    QPlainTextEdit* zweckTB_;
    QCheckBox* verfallChk_;
    QWidget* verfallFrame_;
    ExpiryCalendar* myCal_;
    QLabel* verfallLabel_;
    bool purposeTyped_ = false; // ZweckTB holds the user's text, not the default
    bool settingPurpose_ = false;
};

} // namespace tarnpost
