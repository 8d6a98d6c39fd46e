/*
 * Builds the account page: a settings frame with main address, password and hint, and a status
 * frame with the read-only account report, each with its buttons from the shared ButtonArray.
 * Edits flow to SettingsFields: each change of the address field at once, the password only when
 * editing finishes or the field is cleared. The other methods fill and read these widgets for the
 * code that owns the page.
 */
#include "tarnpost/app/AccountPage.h"

#include "marelkon/PasswordField.h"
#include "marelkon/QtDialogs.h"
#include "tarnpost/app/ButtonArray.h"
#include "tarnpost/app/SettingsFields.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnpost {

AccountPage::AccountPage(ButtonArray& buttons, SettingsFields& fields, QWidget* parent)
    : QWidget(parent)
    , fields_(fields) {
    // Each widget gets an object name, so it can be found with findChild.
    setObjectName(QStringLiteral("Layer4"));
    auto* settingsFrame = new QGroupBox(QStringLiteral("Einstellungen"), this);
    settingsFrame->setObjectName(QStringLiteral("EinstellungenFrame"));
    tpUserTB_ = new QLineEdit(settingsFrame);
    tpUserTB_->setObjectName(QStringLiteral("TPUserTB"));
    tpPassTB_ = new QLineEdit(settingsFrame);
    tpPassTB_->setObjectName(QStringLiteral("TPPassTB"));
    tpPassTB_->setEchoMode(QLineEdit::Password);
    heaInfoLable_ = new QLabel(settingsFrame);
    heaInfoLable_->setObjectName(QStringLiteral("HeaInfoLable"));
    heaInfoLable_->setTextFormat(Qt::PlainText);
    heaInfoLable_->setWordWrap(true);
    heaInfoLable_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Haupt-Email-Adresse"), tpUserTB_);
    form->addRow(QStringLiteral("Passwort"), tpPassTB_);
    auto* settingsColumn = new QVBoxLayout(settingsFrame);
    settingsColumn->addLayout(form);
    // Stretch 1: the hint takes the frame's spare height, keeping the buttons at the bottom.
    settingsColumn->addWidget(heaInfoLable_, 1);
    settingsColumn->addWidget(buttons.Add(
        10, QStringLiteral("Meine Haupt-Email-Adresse hat sich geändert"), settingsFrame));
    settingsColumn->addWidget(
        buttons.Add(4, QStringLiteral("Neues Passwort anfordern"), settingsFrame));

    auto* statusFrame = new QGroupBox(QStringLiteral("Status und Tarnpost-News"), this);
    statusFrame->setObjectName(QStringLiteral("StatusFrame"));
    accountReport_ = new QPlainTextEdit(statusFrame);
    accountReport_->setObjectName(QStringLiteral("AccountReport"));
    // Named like its frame, since the edit has no label of its own.
    accountReport_->setAccessibleName(QStringLiteral("Status und Tarnpost-News"));
    accountReport_->setReadOnly(true);
    auto* statusButtons = new QHBoxLayout;
    statusButtons->addWidget(
        buttons.Add(6, QStringLiteral("Status und News abfragen"), statusFrame));
    statusButtons->addWidget(buttons.Add(7, QStringLiteral("Konto aufladen"), statusFrame));
    auto* statusColumn = new QVBoxLayout(statusFrame);
    statusColumn->addWidget(accountReport_, 1);
    statusColumn->addLayout(statusButtons);

    auto* page = new QHBoxLayout(this);
    // Equal stretch: the two frames share the page width half and half.
    page->addWidget(settingsFrame, 1);
    page->addWidget(statusFrame, 1);

    // Also when the program sets the text: "hearen" brings a new main
    // address, and it is stored.
    connect(tpUserTB_, &QLineEdit::textChanged, this,
            [this](const QString& text) { fields_.TPUserTB_Change(text); });
    // The password goes to the secret store once the user is done with it,
    // not per keystroke: a locked store asks to be unlocked for every write.
    connect(tpPassTB_, &QLineEdit::editingFinished, this, &AccountPage::CommitPassword);
}

void AccountPage::SetHint(const QString& text) {
    heaInfoLable_->setText(marelkon::QtDialogs::DisplayText(text));
}

void AccountPage::Fill(const SettingsValues& values) {
    // setText fires textChanged, so filling also passes the address to TPUserTB_Change.
    tpUserTB_->setText(values.mainAddress);
    marelkon::FillPasswordField(tpPassTB_, fields_.ServicePassword());
}

QString AccountPage::MainAddressText() const {
    return tpUserTB_->text();
}

QString AccountPage::PasswordText() const {
    return tpPassTB_->text();
}

void AccountPage::CommitPassword() {
    if (tpPassTB_->isEnabled()) { // not while it waits for the secret store
        fields_.TPPassTB_LostFocus(tpPassTB_->text());
    }
}

void AccountPage::ReloadPassword() {
    // Reads the stored service password back into the field, as Fill does.
    marelkon::FillPasswordField(tpPassTB_, fields_.ServicePassword());
}

void AccountPage::SetMainAddressText(const QString& address) {
    // This also goes through textChanged, so the new address reaches SettingsFields.
    tpUserTB_->setText(address);
}

void AccountPage::ClearPasswordText() {
    // clear() emits no editingFinished, so the empty password is committed directly.
    tpPassTB_->clear();
    fields_.TPPassTB_LostFocus(QString());
}

void AccountPage::SetAccountReportText(const QString& text) {
    accountReport_->setPlainText(marelkon::QtDialogs::DisplayText(text));
}

QString AccountPage::AccountReportText() const {
    // Returns the text as the edit holds it, that is after DisplayText, not as it was passed in.
    return accountReport_->toPlainText();
}

} // namespace tarnpost
