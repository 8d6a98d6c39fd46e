/*
 * Builds the options page from three group boxes: defaults for new addresses with a read-only
 * sample, an HTTP proxy box holding a nested login box, and start options. Text fields are handed
 * to the shared SettingsFields when they lose focus, and checkbox toggles go through it as well.
 * The ProxyControls that SettingsFields returns decide which proxy and login widgets are shown and
 * whether the login box is ticked. Fill and FillStartOptions load stored values while
 * settingBoxes_ is set, so the toggles they cause are not passed on as user clicks. The accessors
 * at the end read the widgets directly.
 */
#include "tarnpost/app/OptionsPage.h"

#include "marelkon/AutostartCheckBoxAdapter.h"
#include "marelkon/PasswordField.h"
#include "tarnpost/app/FieldEvents.h"
#include "tarnpost/app/Suggestions.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace tarnpost {

namespace {

QLineEdit* Field(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    return field;
}

// The label takes the field's parent and the field's object name plus "Label", so the field must
// have both before this is called; the buddy link ties the label to its field.
QLabel* FieldLabel(const QString& text, QLineEdit* field) {
    auto* label = new QLabel(text, field->parentWidget());
    label->setObjectName(field->objectName() + QStringLiteral("Label"));
    label->setBuddy(field);
    return label;
}

QCheckBox* CheckBox(const QString& name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QGroupBox* Frame(const QString& name, const QString& title, QWidget* parent) {
    auto* frame = new QGroupBox(title, parent);
    frame->setObjectName(name);
    return frame;
}

// Hidden fields keep their place, so the page does not jump.
void KeepPlaceWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

// proxySwitched_ receives the restart command each time SettingsFields accepts a change of the
// proxy box.
OptionsPage::OptionsPage(SettingsFields& fields, MailDomains domains,
                         std::function<void(const RestartCommand&)> proxySwitched, QWidget* parent)
    : QWidget(parent)
    , fields_(fields)
    , domains_(std::move(domains))
    , proxySwitched_(std::move(proxySwitched)) {
    setObjectName(QStringLiteral("Layer5"));

    QGroupBox* defaults =
        Frame(QStringLiteral("VorgabenFrame"), QStringLiteral("Vorgaben für neue Adressen"), this);
    prefixTB_ = Field(QStringLiteral("NeuAdrPrefixTB"), defaults);
    suffixTB_ = Field(QStringLiteral("NeuAdrSuffixTB"), defaults);
    sampleTB_ = Field(QStringLiteral("NeuAdrSampleTB"), defaults);
    // Only UpdateSample writes the sample, from the current prefix, suffix and domains.
    sampleTB_->setReadOnly(true);
    auto* defaultsForm = new QFormLayout(defaults);
    defaultsForm->addRow(FieldLabel(QStringLiteral("Prefix"), prefixTB_), prefixTB_);
    defaultsForm->addRow(FieldLabel(QStringLiteral("Suffix"), suffixTB_), suffixTB_);
    defaultsForm->addRow(FieldLabel(QStringLiteral("Beispiel"), sampleTB_), sampleTB_);

    QGroupBox* proxyFrame = Frame(QStringLiteral("ProxyFrame"), QString(), this);
    proxyChk_ = CheckBox(QStringLiteral("ProxyChk"),
                         QStringLiteral("Internet-Verbindung über HTTP-&Proxy"), proxyFrame);
    proxyNameTB_ = Field(QStringLiteral("ProxyNameTB"), proxyFrame);
    proxyNameLabel_ = FieldLabel(QStringLiteral("Name oder IP"), proxyNameTB_);
    proxyPortTB_ = Field(QStringLiteral("ProxyPortTB"), proxyFrame);
    proxyPortLabel_ = FieldLabel(QStringLiteral("HTTP-Port"), proxyPortTB_);
    // The login box sits inside the proxy box, but ApplyProxyControls decides its visibility
    // separately from that of the proxy fields.
    auto* login = Frame(QStringLiteral("LoginFrame"), QString(), proxyFrame);
    loginFrame_ = login;
    loginChk_ = CheckBox(QStringLiteral("LoginChk"), QStringLiteral("Mit Anmeldung"), login);
    loginNameTB_ = Field(QStringLiteral("LoginNameTB"), login);
    loginNameLabel_ = FieldLabel(QStringLiteral("Name"), loginNameTB_);
    loginPasswortTB_ = Field(QStringLiteral("LoginPasswortTB"), login);
    loginPasswortTB_->setEchoMode(QLineEdit::Password);
    loginPasswortLabel_ = FieldLabel(QStringLiteral("Passwort"), loginPasswortTB_);
    // Each widget that ApplyProxyControls may hide keeps its room. The casts give the braced list
    // a single element type, which the range-for needs in order to deduce it.
    for (QWidget* widget :
         {static_cast<QWidget*>(proxyNameLabel_), static_cast<QWidget*>(proxyNameTB_),
          static_cast<QWidget*>(proxyPortLabel_), static_cast<QWidget*>(proxyPortTB_), loginFrame_,
          static_cast<QWidget*>(loginNameLabel_), static_cast<QWidget*>(loginNameTB_),
          static_cast<QWidget*>(loginPasswortLabel_), static_cast<QWidget*>(loginPasswortTB_)}) {
        KeepPlaceWhenHidden(widget);
    }
    auto* loginForm = new QFormLayout;
    loginForm->addRow(loginNameLabel_, loginNameTB_);
    loginForm->addRow(loginPasswortLabel_, loginPasswortTB_);
    auto* loginColumn = new QVBoxLayout(login);
    loginColumn->addWidget(loginChk_);
    loginColumn->addLayout(loginForm);
    auto* proxyForm = new QFormLayout;
    proxyForm->addRow(proxyNameLabel_, proxyNameTB_);
    proxyForm->addRow(proxyPortLabel_, proxyPortTB_);
    auto* proxyColumn = new QVBoxLayout(proxyFrame);
    proxyColumn->addWidget(proxyChk_);
    proxyColumn->addLayout(proxyForm);
    proxyColumn->addWidget(loginFrame_);
    proxyColumn->addStretch(1);

    QGroupBox* start =
        Frame(QStringLiteral("StartvorgabenFrame"), QStringLiteral("Startvorgaben"), this);
    pumModeChk_ = CheckBox(QStringLiteral("PUMModeChk"),
                           QStringLiteral("&Adressen-Menü kaskadierend darstellen"), start);
    autoStartChk_ =
        CheckBox(QStringLiteral("AutoStartChk"),
                 QStringLiteral("&Programm gleich beim Anmelden am Desktop laden"), start);
    autostart_ = new marelkon::AutostartCheckBoxAdapter(autoStartChk_);
    auto* startColumn = new QVBoxLayout(start);
    startColumn->addWidget(pumModeChk_);
    startColumn->addWidget(autoStartChk_);

    auto* grid = new QGridLayout(this);
    grid->addWidget(defaults, 0, 0);
    grid->addWidget(start, 1, 0);
    // The proxy box spans rows 0 to 2 of the right column; row 2 is empty on the left and takes
    // the spare height, so both left boxes stay at the top.
    grid->addWidget(proxyFrame, 0, 1, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    // The sample follows every change, also those of the start-up.
    connect(prefixTB_, &QLineEdit::textChanged, this, &OptionsPage::UpdateSample);
    connect(suffixTB_, &QLineEdit::textChanged, this, &OptionsPage::UpdateSample);
    // Text fields are stored only when they lose focus, not on each keystroke.
    OnFocusLost(prefixTB_, [this] { fields_.NeuAdrPrefixTB_LostFocus(prefixTB_->text()); });
    OnFocusLost(suffixTB_, [this] { fields_.NeuAdrSuffixTB_LostFocus(suffixTB_->text()); });
    OnFocusLost(proxyNameTB_, [this] { fields_.ProxyNameTB_LostFocus(proxyNameTB_->text()); });
    // When SettingsFields returns a port text, that text replaces what was typed; no result leaves
    // the field as it is.
    OnFocusLost(proxyPortTB_, [this] {
        if (const auto port = fields_.ProxyPortTB_LostFocus(proxyPortTB_->text())) {
            proxyPortTB_->setText(*port);
        }
    });
    // Each typed character is offered to ProxyPortTB_KeyPress, and FilterTypedCharacters applies
    // its answer to the keystroke.
    FilterTypedCharacters(proxyPortTB_,
                          [this](QChar typed) { return fields_.ProxyPortTB_KeyPress(typed); });
    OnFocusLost(loginNameTB_, [this] { fields_.LoginNameTB_LostFocus(loginNameTB_->text()); });
    OnFocusLost(loginPasswortTB_,
                [this] { fields_.LoginPasswortTB_LostFocus(loginPasswortTB_->text()); });

    // Every change by the user: a click, the space key, or a screen reader's
    // toggle action (which changes the box without a click).
    connect(proxyChk_, &QCheckBox::toggled, this, [this](bool ticked) {
        if (settingBoxes_) {
            return;
        }
        // A present outcome carries both the widgets to show and the restart command; no outcome
        // means the page changes nothing and no restart is requested. The login box's current
        // state is passed along with the new proxy state.
        if (const auto outcome = fields_.ProxyChk_Click(ticked, loginChk_->isChecked())) {
            ApplyProxyControls(outcome->controls);
            proxySwitched_(outcome->restart);
        }
    });
    connect(loginChk_, &QCheckBox::toggled, this, [this](bool ticked) {
        if (settingBoxes_) {
            return;
        }
        // Same flow as the proxy box, but without a restart.
        if (const auto controls = fields_.LoginChk_Click(proxyChk_->isChecked(), ticked)) {
            ApplyProxyControls(*controls);
        }
    });
    connect(pumModeChk_, &QCheckBox::toggled, this, [this](bool ticked) {
        if (!settingBoxes_) {
            fields_.PUMModeChk_Click(ticked);
        }
    });
    // This second connection runs for every toggle, including those FillStartOptions makes under
    // settingBoxes_, so listeners of menuModeChanged also learn the loaded value.
    connect(pumModeChk_, &QCheckBox::toggled, this, &OptionsPage::menuModeChanged);
}

OptionsPage::~OptionsPage() {
    // A field that still has the focus loses it now, while its lost-focus
    // handling can still run (and store it), not while it is destroyed.
    if (QWidget* focused = QApplication::focusWidget();
        focused != nullptr && isAncestorOf(focused)) {
        focused->clearFocus();
    }
}

void OptionsPage::FillStartOptions(const SettingsValues& values) {
    // Only the menu box is set under the guard here; the autostart box is initialised through its
    // adapter.
    const QScopedValueRollback fromCode(settingBoxes_, true);
    pumModeChk_->setChecked(values.menuCascading);
    marelkon::InitAutostartBox(*autostart_);
}

// Both proxy checkboxes are set without reaching SettingsFields, so afterwards the proxy widgets
// are updated explicitly from the stored flags. The password does not come from values but from
// fields_.ProxyPassword().
void OptionsPage::Fill(const SettingsValues& values) {
    const QScopedValueRollback fromCode(settingBoxes_, true);
    prefixTB_->setText(values.prefix);
    suffixTB_->setText(values.suffix);
    proxyChk_->setChecked(values.useProxy);
    proxyNameTB_->setText(values.proxyName);
    proxyPortTB_->setText(values.proxyPort);
    loginChk_->setChecked(values.useLogin);
    loginNameTB_->setText(values.loginName);
    marelkon::FillPasswordField(loginPasswortTB_, fields_.ProxyPassword());
    ApplyProxyControls(UpdateProxyControls(values.useProxy, values.useLogin));
    UpdateSample(); // also when the stored texts equal the empty fields
}

void OptionsPage::UpdateSample() {
    sampleTB_->setText(ComposeSuggestion(prefixTB_->text(), suffixTB_->text(), true, domains_));
}

// This also runs from inside loginChk_'s own toggled handler, so setting the box here must be
// guarded, or a change would call LoginChk_Click again. The rollback restores the previous value:
// when Fill has already set settingBoxes_, it stays true after this block.
void OptionsPage::ApplyProxyControls(const ProxyControls& controls) {
    proxyNameLabel_->setVisible(controls.proxyFieldsVisible);
    proxyNameTB_->setVisible(controls.proxyFieldsVisible);
    proxyPortLabel_->setVisible(controls.proxyFieldsVisible);
    proxyPortTB_->setVisible(controls.proxyFieldsVisible);
    loginFrame_->setVisible(controls.loginFrameVisible);
    {
        const QScopedValueRollback fromCode(settingBoxes_, true);
        loginChk_->setChecked(controls.loginTicked);
    }
    loginNameLabel_->setVisible(controls.loginFieldsVisible);
    loginNameTB_->setVisible(controls.loginFieldsVisible);
    loginPasswortLabel_->setVisible(controls.loginFieldsVisible);
    loginPasswortTB_->setVisible(controls.loginFieldsVisible);
}

// These are the texts currently in the widgets, which can differ from what SettingsFields has
// stored while a field still has focus.
ProxyFields OptionsPage::ProxySettings() const {
    return {proxyChk_->isChecked(), proxyNameTB_->text(), proxyPortTB_->text(),
            loginChk_->isChecked(), loginNameTB_->text(), loginPasswortTB_->text()};
}

bool OptionsPage::MenuCascading() const {
    return pumModeChk_->isChecked();
}

QString OptionsPage::Prefix() const {
    return prefixTB_->text();
}

QString OptionsPage::Suffix() const {
    return suffixTB_->text();
}

} // namespace tarnpost
