// The modal log-on dialog (LoginForm): server (optionally ":" and port),
// mailbox and password, filled from the settings. Enter in a field moves on
// to the next one and from the password to "&OK". "&OK" refuses input that
// cannot be sent, else saves the settings and closes with the data.
//
// The password comes from a PasswordSetting: while the secret store has not
// answered, the password field and "&OK" wait (disabled). When the store was
// wanted but not at hand, the dialog gives the one-time note that the
// password is only scrambled.
#pragma once

#include "LogOnData.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kontoblick {

class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);
    explicit LoginDialog(marelkon::PasswordSetting& password, QWidget* parent = nullptr);

    // The data taken by "&OK".
    [[nodiscard]] const LogOnData& Data() const { return data_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Accept();

    QLineEdit* server_;
    QLineEdit* mailbox_;
    QLineEdit* password_;
    QPushButton* ok_;
    marelkon::PasswordSetting& passwordSetting_;
    LogOnData data_;
};

} // namespace kontoblick
