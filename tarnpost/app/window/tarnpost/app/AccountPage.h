// Page "Konto" (Layer 4). Frame "Einstellungen": the main address TPUserTB
// (stored on every change) and the password TPPassTB (stored when the user
// is done with it: CommitPassword), the hint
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
    // Stores the password field's text when it changed since it was last
    // stored (leaving the field, or a request about to use it).
    void CommitPassword();
    // The secret store is asked again: the field waits for its answer.
    void ReloadPassword();
    // Both changes are stored at once.
    void SetMainAddressText(const QString& address);
    void ClearPasswordText();
    // The report, escapes already expanded (CR or CR LF line ends).
    void SetAccountReportText(const QString& text);
    [[nodiscard]] QString AccountReportText() const;

private:
    SettingsFields& fields_;
    QLineEdit* tpUserTB_;
    QLineEdit* tpPassTB_;
    QLabel* heaInfoLable_;
    QPlainTextEdit* accountReport_;
};

} // namespace tarnpost
