/*
 * A modal dialog for choosing, editing and saving a mail account's logon data through the account
 * book. The account combo lists the book's accounts plus a trailing "new account" entry with slot
 * 0. ShowAccount copies the chosen account into the fields, and PresetChosen copies a provider
 * preset into them. The stored password arrives asynchronously: the counter shown_ discards
 * answers for an account no longer shown, and passwordLoaded_ makes MethodChanged keep the
 * password field and OK disabled until it comes. Accept runs its checks in order and saves the
 * account and password only if all of them pass.
 */
#include "LoginDialog.h"

#include "MainWindowDesign.h"
#include "OAuthClient.h"
#include "ProviderPresets.h"
#include "marelkon/Dialogs.h"
#include "marelkon/PasswordSetting.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/ScrambledPasswordNote.h"
#include "marelkon/TwipsGeometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace kontoblick {

namespace {

// Each row value is the top of the row in twips. Labels share one left edge and width, and FieldAt
// gives the fields theirs, so every label sits beside its field.
marelkon::TwipsRect LabelAt(int row) {
    return {design::kLoginLabelLeft, row, design::kLoginLabelWidth, design::kLoginRowHeight};
}

marelkon::TwipsRect FieldAt(int row) {
    return {design::kLoginFieldLeft, row, design::kLoginFieldWidth, design::kLoginRowHeight};
}

// The label becomes the field's buddy, so the caption's mnemonic focuses the field. The accessible
// name drops the '&', so "Konto&name" is read as "Kontoname".
template <typename Field>
Field* AddField(QWidget* parent, const char* name, const QString& caption, int row,
                const QString& labelName) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(labelName);
    marelkon::PlaceAtTwips(label, LabelAt(row));
    auto* field = new Field(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(QString(caption).remove(u'&'));
    label->setBuddy(field);
    marelkon::PlaceAtTwips(field, FieldAt(row));
    return field;
}

// The index only forms the object name, "Btn0" to "Btn3"; it plays no part in tab order or
// placement.
QPushButton* AddButton(QWidget* parent, int index, const QString& caption,
                       const marelkon::TwipsRect& rect) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("Btn%1").arg(index));
    marelkon::PlaceAtTwips(button, rect);
    return button;
}

// This entry carries slot 0, which ShowAccount, RemoveAccount and MethodChanged's password gate
// all treat as an account not yet stored.
const QString kNewAccount = QStringLiteral("Neues Konto …");

} // namespace

// Uses the program's own secrets for the account book.
LoginDialog::LoginDialog(QWidget* parent)
    : LoginDialog(AccountBook::ProgramSecrets, parent) {}

LoginDialog::LoginDialog(AccountBook::Secrets secrets, QWidget* parent)
    : QDialog(parent)
    , book_(std::move(secrets))
    , account_(AddField<QComboBox>(this, "KontoCB", QStringLiteral("&Konto"), design::kAccountRow,
                                   QStringLiteral("KontoLbl")))
    , name_(AddField<QLineEdit>(this, "KontoNameTB", QStringLiteral("Konto&name"), design::kNameRow,
                                QStringLiteral("KontoNameLbl")))
    , provider_(AddField<QComboBox>(this, "AnbieterCB", QStringLiteral("An&bieter"),
                                    design::kProviderRow, QStringLiteral("AnbieterLbl")))
    , hint_(new QLabel(this))
    , server_(AddField<QLineEdit>(this, "ServerNameTB", QStringLiteral("POP3-Server"),
                                  design::kServerRow, QStringLiteral("Label1_0")))
    , mailbox_(AddField<QLineEdit>(this, "PostfachNameTB", QStringLiteral("Postfach"),
                                   design::kMailboxRow, QStringLiteral("Label1_1")))
    , method_(AddField<QComboBox>(this, "AnmeldungCB", QStringLiteral("An&meldung"),
                                  design::kMethodRow, QStringLiteral("AnmeldungLbl")))
    , password_(AddField<QLineEdit>(this, "PasswortTB", QStringLiteral("Passwort"),
                                    design::kPasswordRow, QStringLiteral("Label1_2")))
    , apop_(new QCheckBox(QStringLiteral("A&POP erlauben (nur für alte Server)"), this))
    , ok_(AddButton(this, 0, QStringLiteral("&OK"), design::kLoginOk))
    , remove_(AddButton(this, 3, QStringLiteral("Konto &entfernen"), design::kLoginRemove)) {
    setObjectName(QStringLiteral("LoginForm"));
    setModal(true);
    setWindowTitle(marelkon::CurrentProgram().displayName + QStringLiteral(": Anmeldungsdaten"));
    setFixedSize(marelkon::TwipsToPixels(design::kLoginWidth, design::kLoginHeight));
    password_->setEchoMode(QLineEdit::Password);
    hint_->setObjectName(QStringLiteral("HinweisLbl"));
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hint_->setAccessibleName(QStringLiteral("Hinweis zum Anbieter"));
    marelkon::PlaceAtTwips(hint_, design::kHint);
    apop_->setObjectName(QStringLiteral("ApopChk"));
    apop_->setToolTip(QStringLiteral("APOP schützt das Passwort nur schwach (MD5). Nur für "
                                     "Server, die nichts Besseres anbieten."));
    marelkon::PlaceAtTwips(apop_, design::kApop);
    // Each preset's id is kept as item data; ShowAccount, PresetChosen and Accept read it back
    // from there.
    for (const ProviderPreset& preset : ProviderPresets()) {
        provider_->addItem(preset.name, preset.id);
    }
    // The item data is the enum as an int; ChosenMethod casts it back, and findData locates an
    // account's method.
    method_->addItem(QStringLiteral("Passwort"), int(LogOnMethod::Password));
    method_->addItem(QStringLiteral("Im Browser anmelden (OAuth2)"), int(LogOnMethod::OAuth2));

    auto* cancel = AddButton(this, 1, QStringLiteral("&Abbruch"), design::kLoginCancel);
    auto* info = AddButton(this, 2, QStringLiteral("&Zusatzinfo"), design::kLoginInfo);
    // Enter in a field only moves the focus; a focused button takes Enter.
    for (QPushButton* button : {ok_, cancel, info, remove_}) {
        button->setAutoDefault(true);
        button->setDefault(false);
    }
    QWidget* order[] = {account_,  name_, provider_, server_, mailbox_, method_,
                        password_, apop_, ok_,       cancel,  info,     remove_};
    for (size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    // Only the line edits get the Enter handling; the combo boxes and the check box keep their
    // default key behaviour.
    for (QLineEdit* field : {name_, server_, mailbox_, password_}) {
        field->installEventFilter(this);
    }

    connect(ok_, &QPushButton::clicked, this, &LoginDialog::Accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove_, &QPushButton::clicked, this, &LoginDialog::RemoveAccount);
    connect(info, &QPushButton::clicked, this,
            [] { marelkon::MessageBox(PortHelpText(), marelkon::MessageStyle::kInformation); });
    // activated fires only on a user's choice. Programmatic index changes in FillAccounts and
    // ShowAccount therefore don't re-run ShowAccount or PresetChosen, so a stored server is not
    // replaced by its preset's. The method combo instead listens to every index change, so
    // programmatic ones also reach MethodChanged.
    connect(account_, &QComboBox::activated, this, &LoginDialog::ShowAccount);
    connect(provider_, &QComboBox::activated, this, &LoginDialog::PresetChosen);
    connect(method_, &QComboBox::currentIndexChanged, this, &LoginDialog::MethodChanged);

    server_->setPlaceholderText(kExampleServer);
    mailbox_->setPlaceholderText(kExampleMailbox);
    name_->setPlaceholderText(QStringLiteral("wie das Postfach"));
    // The book must be loaded before LastUsed is asked; with no last-used account, slot 0 selects
    // the new-account entry.
    book_.Load();
    const auto last = book_.LastUsed();
    FillAccounts(last ? last->slot : 0);
    // A first start begins with the provider; a kept account with its server.
    if (last) {
        server_->setFocus();
    } else {
        provider_->setFocus();
    }
}

void LoginDialog::FillAccounts(int selectSlot) {
    // Keeps the clearing and refilling from emitting the combo's signals; ShowAccount is called
    // once, explicitly, at the end.
    const QSignalBlocker quiet(account_);
    account_->clear();
    for (const Account& account : book_.Accounts()) {
        account_->addItem(account.name, account.slot);
    }
    account_->addItem(kNewAccount, 0);
    const int index = account_->findData(selectSlot);
    // An unknown slot falls back to the last item, which is always the new-account entry.
    account_->setCurrentIndex(index >= 0 ? index : account_->count() - 1);
    ShowAccount();
}

int LoginDialog::ShownSlot() const {
    return account_->currentData().toInt();
}

void LoginDialog::ShowAccount() {
    // Every call bumps the counter, so a password callback registered for an earlier display sees
    // a different value and does nothing.
    ++shown_;
    const int slot = ShownSlot();
    // Stays default-constructed for slot 0 or a slot not in the book, which clears the fields.
    Account account;
    for (const Account& stored : book_.Accounts()) {
        if (stored.slot == slot) {
            account = stored;
        }
    }
    name_->setText(slot == 0 ? QString() : account.name);
    // An unknown provider id falls back to the first preset.
    provider_->setCurrentIndex(std::max(0, provider_->findData(PresetById(account.providerId).id)));
    hint_->setText(PresetById(account.providerId).hint);
    // An empty server leaves the field empty, so its placeholder shows.
    server_->setText(account.server.isEmpty() ? QString()
                                              : ServerFieldText(account.server, account.port));
    mailbox_->setText(account.mailbox);
    method_->setCurrentIndex(method_->findData(int(account.method)));
    method_->setEnabled(PresetById(account.providerId).bothMethods);
    apop_->setChecked(account.allowApop);
    remove_->setEnabled(slot != 0);
    password_->clear();
    // A new account has nothing to load. For a stored one this stays false until the callback
    // runs, so under the password method OK cannot save an empty password over the stored one.
    passwordLoaded_ = slot == 0;
    if (slot != 0) {
        marelkon::PasswordSetting& password = book_.Password(slot);
        password.Load();
        if (!password.IsLoaded()) {
            password_->setPlaceholderText(QStringLiteral("wird aus dem Schlüsselbund geladen …"));
        }
        // The callback enables the field and OK through MethodChanged. The note about an
        // unavailable store is deferred to a zero-delay timer.
        password.WhenLoaded(this, [this, shown = shown_, &password](const QString& text) {
            if (shown != shown_) {
                return;
            }
            passwordLoaded_ = true;
            password_->setPlaceholderText(QString());
            password_->setText(text);
            MethodChanged();
            if (password.StoreUnavailable()) {
                // After the dialog is on the screen, over it.
                QTimer::singleShot(0, this, [] { marelkon::GiveScrambledPasswordNoteOnce(); });
            }
        });
    }
    // Applies the enabling state at once, before any password has arrived.
    MethodChanged();
}

void LoginDialog::PresetChosen() {
    const ProviderPreset& preset = PresetById(provider_->currentData().toString());
    hint_->setText(preset.hint);
    // A preset without a server keeps the user's server and method; only the hint and whether the
    // method can be changed are updated.
    if (!preset.server.isEmpty()) {
        server_->setText(ServerFieldText(preset.server, preset.port));
        method_->setCurrentIndex(method_->findData(int(preset.method)));
    }
    method_->setEnabled(preset.bothMethods);
    MethodChanged();
}

LogOnMethod LoginDialog::ChosenMethod() const {
    return LogOnMethod(method_->currentData().toInt());
}

// Password method, not yet loaded: password field and OK disabled. Password method, loaded: both
// enabled. OAuth2: password and APOP disabled, OK enabled.
void LoginDialog::MethodChanged() {
    const bool withPassword = ChosenMethod() == LogOnMethod::Password;
    password_->setEnabled(withPassword && passwordLoaded_);
    apop_->setEnabled(withPassword);
    ok_->setEnabled(!withPassword || passwordLoaded_);
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // As with Tab: the next field's text is selected, so typing
            // replaces it.
            if (watched == name_) {
                server_->setFocus(Qt::TabFocusReason);
            } else if (watched == server_) {
                mailbox_->setFocus(Qt::TabFocusReason);
            } else if (watched == mailbox_ && password_->isEnabled()) {
                password_->setFocus(Qt::TabFocusReason);
            } else if (watched == mailbox_ || watched == password_) {
                ok_->setFocus(Qt::TabFocusReason);
            }
            // The key is consumed for all four watched fields, so Enter never reaches a button or
            // closes the dialog from a field.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginDialog::Accept() {
    const LogOnMethod method = ChosenMethod();
    // Under OAuth2 the password field is ignored and an empty password goes into the logon data.
    const LogOnData entered =
        LogOnFromFields({server_->text(), mailbox_->text(),
                         method == LogOnMethod::Password ? password_->text() : QString()});
    // Checks run in order: input, then account name, then the OAuth client. The first problem
    // found is shown and the dialog stays open.
    QString problem = LogOnInputProblem(entered);
    Account account;
    account.slot = ShownSlot();
    account.name = name_->text().trimmed();
    if (account.name.isEmpty()) {
        account.name = DefaultAccountName(entered.server, entered.mailbox);
    }
    account.providerId = provider_->currentData().toString();
    account.server = entered.server;
    account.port = entered.port;
    account.mailbox = entered.mailbox;
    account.method = method;
    // Under OAuth2 APOP is stored as off, whatever the check box shows.
    account.allowApop = method == LogOnMethod::Password && apop_->isChecked();
    if (problem.isEmpty()) {
        problem = book_.NameProblem(account);
    }
    if (problem.isEmpty() && method == LogOnMethod::OAuth2) {
        problem = OAuthClientProblem(LoadOAuthClient(account.providerId));
    }
    if (!problem.isEmpty()) {
        marelkon::MessageBox(problem, marelkon::MessageStyle::kCritical);
        return;
    }
    // The password is saved under the slot of the account Save returns, not the shown slot, which
    // is 0 for a new account.
    chosen_ = book_.Save(account);
    if (method == LogOnMethod::Password) {
        book_.Password(chosen_.slot).Save(entered.password);
    }
    data_ = entered;
    accept();
}

void LoginDialog::RemoveAccount() {
    const int slot = ShownSlot();
    // Nothing happens for the new-account entry or if the user does not answer yes.
    if (slot == 0 ||
        marelkon::MessageBox(QStringLiteral("Soll das Konto „") + account_->currentText() +
                                 QStringLiteral("“ mit seinem gespeicherten Passwort entfernt "
                                                "werden?"),
                             marelkon::MessageStyle::kQuestion | marelkon::MessageStyle::kYesNo) !=
            marelkon::MessageAnswer::kYes) {
        return;
    }
    book_.Remove(slot);
    const auto last = book_.LastUsed();
    // After removal, the list is rebuilt around the book's last-used account, or around the
    // new-account entry if there is none.
    FillAccounts(last ? last->slot : 0);
}

} // namespace kontoblick
