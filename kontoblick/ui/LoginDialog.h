// The modal log-on dialog (LoginForm): which account, its name, the
// provider (a preset fills server, port and method and shows its hint), the
// server (optionally ":" and port), the mailbox, the log-on method, the
// password and whether APOP is allowed. Enter in a field moves on to the
// next one and from the password to "&OK". "&OK" refuses input that cannot
// be sent, else saves the account and closes with it; "Konto &entfernen"
// forgets the shown account after asking.
//
// The password comes from the account's PasswordSetting: while the secret
// store has not answered, the password field and "&OK" wait (disabled).
// When the store was wanted but not at hand, the dialog gives the one-time
// note that the password is only scrambled.
#pragma once

#include "Accounts.h"
#include "LogOnData.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kontoblick {

class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);
    explicit LoginDialog(AccountBook::Secrets secrets, QWidget* parent = nullptr);

    // The data taken by "&OK" (the password empty with OAuth2).
    [[nodiscard]] const LogOnData& Data() const { return data_; }
    // The account taken by "&OK", saved.
    [[nodiscard]] const Account& Chosen() const { return chosen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillAccounts(int selectSlot);
    void ShowAccount();
    void PresetChosen();
    void MethodChanged();
    [[nodiscard]] LogOnMethod ChosenMethod() const;
    [[nodiscard]] int ShownSlot() const;
    void Accept();
    void RemoveAccount();

    AccountBook book_;
    QComboBox* account_;
    QLineEdit* name_;
    QComboBox* provider_;
    QLabel* hint_;
    QLineEdit* server_;
    QLineEdit* mailbox_;
    QComboBox* method_;
    QLineEdit* password_;
    QCheckBox* apop_;
    QPushButton* ok_;
    QPushButton* remove_;
    bool passwordLoaded_ = false;
    // Counts the accounts shown, so a late answer of the store for an
    // account no longer shown is dropped.
    int shown_ = 0;
    LogOnData data_;
    Account chosen_;
};

} // namespace kontoblick
