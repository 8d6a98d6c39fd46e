#include "LoginDialog.h"

#include "MainWindowDesign.h"
#include "marelkon/Dialogs.h"
#include "marelkon/PasswordField.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/ScrambledPasswordNote.h"
#include "marelkon/TwipsGeometry.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace kontoblick {

namespace {

QLineEdit* AddField(QWidget* parent, const char* name, const QString& caption,
                    const marelkon::TwipsRect& labelRect, const marelkon::TwipsRect& fieldRect,
                    int labelIndex) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("Label1_%1").arg(labelIndex));
    marelkon::PlaceAtTwips(label, labelRect);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(caption);
    label->setBuddy(field);
    marelkon::PlaceAtTwips(field, fieldRect);
    return field;
}

QPushButton* AddButton(QWidget* parent, int index, const QString& caption,
                       const marelkon::TwipsRect& rect) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("Btn%1").arg(index));
    marelkon::PlaceAtTwips(button, rect);
    return button;
}

} // namespace

LoginDialog::LoginDialog(QWidget* parent)
    : LoginDialog(MailboxPassword(), parent) {}

LoginDialog::LoginDialog(marelkon::PasswordSetting& password, QWidget* parent)
    : QDialog(parent)
    , server_(AddField(this, "ServerNameTB", QStringLiteral("POP3-Server"), design::kServerLabel,
                       design::kServerField, 0))
    , mailbox_(AddField(this, "PostfachNameTB", QStringLiteral("Postfach"), design::kMailboxLabel,
                        design::kMailboxField, 1))
    , password_(AddField(this, "PasswortTB", QStringLiteral("Passwort"), design::kPasswordLabel,
                         design::kPasswordField, 2))
    , ok_(AddButton(this, 0, QStringLiteral("&OK"), design::kLoginOk))
    , passwordSetting_(password) {
    setObjectName(QStringLiteral("LoginForm"));
    setModal(true);
    setWindowTitle(marelkon::CurrentProgram().displayName + QStringLiteral(": Anmeldungsdaten"));
    setFixedSize(marelkon::TwipsToPixels(design::kLoginWidth, design::kLoginHeight));
    password_->setEchoMode(QLineEdit::Password);

    auto* cancel = AddButton(this, 1, QStringLiteral("&Abbruch"), design::kLoginCancel);
    auto* info = AddButton(this, 2, QStringLiteral("&Zusatzinfo"), design::kLoginInfo);
    // Enter in a field only moves the focus; a focused button takes Enter.
    for (QPushButton* button : {ok_, cancel, info}) {
        button->setAutoDefault(true);
        button->setDefault(false);
    }
    setTabOrder(server_, mailbox_);
    setTabOrder(mailbox_, password_);
    setTabOrder(password_, ok_);
    setTabOrder(ok_, cancel);
    setTabOrder(cancel, info);
    for (QLineEdit* field : {server_, mailbox_, password_}) {
        field->installEventFilter(this);
    }

    connect(ok_, &QPushButton::clicked, this, &LoginDialog::Accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(info, &QPushButton::clicked, this,
            [] { marelkon::MessageBox(PortHelpText(), marelkon::MessageStyle::kInformation); });

    const LogOnFields fields = LoadLoginFields(passwordSetting_);
    server_->setText(fields.server);
    mailbox_->setText(fields.mailbox);
    server_->setPlaceholderText(kExampleServer);
    mailbox_->setPlaceholderText(kExampleMailbox);
    ok_->setEnabled(false);
    marelkon::FillPasswordField(password_, passwordSetting_, [this] {
        ok_->setEnabled(true);
        if (passwordSetting_.StoreUnavailable()) {
            // After the dialog is on the screen, over it.
            QTimer::singleShot(0, this, [] { marelkon::GiveScrambledPasswordNoteOnce(); });
        }
    });
    server_->setFocus();
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // As with Tab: the next field's text is selected, so typing
            // replaces it.
            if (watched == server_) {
                mailbox_->setFocus(Qt::TabFocusReason);
            } else if (watched == mailbox_) {
                password_->setFocus(Qt::TabFocusReason);
            } else if (watched == password_) {
                ok_->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginDialog::Accept() {
    const LogOnData entered =
        LogOnFromFields({server_->text(), mailbox_->text(), password_->text()});
    const QString problem = LogOnInputProblem(entered);
    if (!problem.isEmpty()) {
        marelkon::MessageBox(problem, marelkon::MessageStyle::kCritical);
        return;
    }
    SaveLoginFields(entered, passwordSetting_);
    data_ = entered;
    accept();
}

} // namespace kontoblick
