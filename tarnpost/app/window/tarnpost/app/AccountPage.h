// Page "Konto" (Layer 4). Frame "Einstellungen": the main address TPUserTB
// and the password TPPassTB, both stored on every change, the hint
// HeaInfoLable, and the buttons "Meine Haupt-Email-Adresse hat sich geändert"
// (Btn 10) and "Neues Passwort anfordern" (Btn 4). Frame "Status und
// Tarnpost-News": the read-only report AccountReport and the buttons "Status
// und News abfragen" (Btn 6) and "Konto aufladen" (Btn 7).
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tarnpost {

class ButtonArray;
class SettingsFields;
struct SettingsValues;

class AccountPage final : public QWidget {
    Q_OBJECT
public:
    AccountPage(ButtonArray& buttons, SettingsFields& fields, QWidget* parent = nullptr);

    // The hint (CR LF line ends) beside the main address.
    void SetHint(const QString& text);
    // The stored main address and password (start-up).
    void Fill(const SettingsValues& values);

    [[nodiscard]] QString MainAddressText() const;
    [[nodiscard]] QString PasswordText() const;
    // Both changes are stored by the fields' own handling.
    void SetMainAddressText(const QString& address);
    void ClearPasswordText();
    // The report, escapes already expanded (CR or CR LF line ends).
    void SetAccountReportText(const QString& text);

private:
    SettingsFields& fields_;
    QLineEdit* tpUserTB_;
    QLineEdit* tpPassTB_;
    QLabel* heaInfoLable_;
    QPlainTextEdit* accountReport_;
};

} // namespace tarnpost
