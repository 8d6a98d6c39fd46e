/*
 * Lets the protocol side reach the main window. Each method forwards to the window or to one of
 * its pages, lists or settings fields, which it reads as a friend of MainWindow. Calls that change
 * the purpose notes, an address list view or the stored menu addresses are followed by
 * AddressMenuSourceChanged, so the address menu is prepared again. PasswordReady is the one method
 * that makes its own decisions, about whether a request may use the password.
 */
#include "tarnpost/app/WindowProtocolHost.h"

#include "marelkon/Dialogs.h"
#include "marelkon/PasswordSetting.h"
#include "tarnpost/app/AccountPage.h"
#include "tarnpost/app/AddressListText.h"
#include "tarnpost/app/ChangePage.h"
#include "tarnpost/app/ExpiryCalendar.h"
#include "tarnpost/app/ExpiryDates.h"
#include "tarnpost/app/KeyringTexts.h"
#include "tarnpost/app/MainWindow.h"
#include "tarnpost/app/NewAddressPage.h"
#include "tarnpost/app/OptionsPage.h"
#include "tarnpost/app/StartInfoDialog.h"
#include "tarnpost/app/StatusPanels.h"

namespace tarnpost {

void WindowProtocolHost::SetStatusText(const QString& text) {
    window_.SetStatusText(text);
}

bool WindowProtocolHost::AgeStatusLine() {
    return window_.status_->AgeStatusLine();
}

void WindowProtocolHost::ShowProgressRow(const ProgressRow& row) {
    window_.status_->ShowProgressRow(row);
}

void WindowProtocolHost::ShowPage(int tab) {
    window_.ShowPage(tab);
}

int WindowProtocolHost::RequestedTab() {
    return window_.flow_.RequestedTab();
}

bool WindowProtocolHost::QuitRequested() {
    return window_.flow_.QuitRequested();
}

void WindowProtocolHost::QuitApplication() {
    window_.QuitApplication();
}

void WindowProtocolHost::CloseDown() {
    window_.CloseDown();
}

void WindowProtocolHost::EndProgram() {
    window_.EndProgram();
}

QString WindowProtocolHost::MainAddressText() {
    return window_.accountPage_->MainAddressText();
}

QString WindowProtocolHost::PasswordText() {
    // A request uses the field: what the user typed is his password now.
    window_.accountPage_->CommitPassword();
    return window_.accountPage_->PasswordText();
}

// There are three outcomes. A stored password still loading gives a beep and false. A readable
// stored password, or a field that is not blank, gives true. Otherwise the keyring is locked: the
// user is sent to the account page and told, and the result is false. For example, an unreadable
// store with a field holding only spaces counts as locked, because trimmed() leaves the field
// empty.
bool WindowProtocolHost::PasswordReady() {
    marelkon::PasswordSetting& password = window_.fields_.ServicePassword();
    if (!password.IsLoaded()) {
        Beep();
        SetStatusText(kPasswordLoadingStatusText);
        return false;
    }
    if (!password.Unreadable() || !window_.accountPage_->PasswordText().trimmed().isEmpty()) {
        return true;
    }
    SetStatusText(kKeyringLockedStatusText);
    // Where the password can be typed instead.
    window_.ShowPage(Tab::kAccount);
    MessageBox(KeyringLockedMessage(), marelkon::MessageStyle::kInformation);
    // One unlock prompt for this action; the field fills when it is answered.
    if (password.RetryStore()) {
        window_.accountPage_->ReloadPassword();
    }
    return false;
}

void WindowProtocolHost::SetMainAddressText(const QString& address) {
    window_.accountPage_->SetMainAddressText(address);
}

void WindowProtocolHost::ClearPasswordText() {
    window_.accountPage_->ClearPasswordText();
}

void WindowProtocolHost::SetAccountReportText(const QString& text) {
    window_.accountPage_->SetAccountReportText(text);
}

ProxyFields WindowProtocolHost::ProxySettings() {
    return window_.optionsPage_->ProxySettings();
}

NewAddressInput WindowProtocolHost::NewAddressValues() {
    return window_.newPage_->Values();
}

void WindowProtocolHost::SetPurposeNote(const QString& address, const QString& purpose) {
    window_.notes_.SetPurposeNote(address, purpose);
    window_.AddressMenuSourceChanged();
}

void WindowProtocolHost::ShowCreatedNotice(const QString& text) {
    // A hidden window would hide its dialog too: then the notice stands alone.
    tarnpost::ShowCreatedNotice(text, window_.windowIcon(),
                                window_.isVisible() ? &window_ : nullptr);
}

void WindowProtocolHost::AddressCreated(const QString& address) {
    // The next proposal takes the prefix and suffix as they stand now on the options page.
    window_.newPage_->StartAfresh(window_.optionsPage_->Prefix(), window_.optionsPage_->Suffix());
    // The status line says it where the user sees it; a hidden window needs
    // the tray.
    if (!window_.isVisible() || window_.isMinimized()) {
        window_.TellOnClipboard(address);
    }
}

QString WindowProtocolHost::SelectedChangeAddress() {
    return window_.lists_.ChgList().SelectedText();
}

// The change page's calendar is turned into the date form the requests send.
QString WindowProtocolHost::ChangeExpiryWireDate() {
    return CalendarToWireDate(window_.changePage_->MyChgCal());
}

void WindowProtocolHost::FillAddressListView(AddressListView view, const QString& addressList,
                                             QString& notDeletedAddresses) {
    // View picks the list widget for the protocol's view choice, and notDeletedAddresses is passed
    // on by reference.
    window_.lists_.FillAddressListView(window_.lists_.View(view), addressList, notDeletedAddresses);
    window_.AddressMenuSourceChanged();
}

void WindowProtocolHost::SaveMenuAddresses(const QString& addressList) {
    tarnpost::SaveMenuAddresses(addressList);
    window_.AddressMenuSourceChanged();
}

QList<DeleteListRow> WindowProtocolHost::DeleteListRows() {
    return window_.lists_.DeleteListRows();
}

void WindowProtocolHost::RemoveDeleteListRow(qsizetype position) {
    window_.lists_.RemoveDeleteListRow(position);
}

} // namespace tarnpost
