/*
 * Builds the page for setting up a new address: a local-part field and a domain list joined by
 * "@", a label for the target address, a purpose note, and an expiry checkbox that reveals a
 * calendar with a text beside it, plus two buttons made through the shared ButtonArray.
 * EnterNewAddressPage prepares the page for a visit, while NewSuggestion and StartAfresh refill
 * the address from a generated suggestion. The purposeTyped_ flag keeps a purpose the user wrote
 * from being overwritten by later suggestions. Before adding, ReadyToAdd checks the expiry day and
 * the purpose, and Values hands the whole input to the caller.
 */
#include "tarnpost/app/NewAddressPage.h"

#include "marelkon/QtDialogs.h"
#include "tarnpost/app/ButtonArray.h"
#include "tarnpost/app/ExpiryCalendar.h"
#include "tarnpost/app/ExpiryDates.h"
#include "tarnpost/app/PurposeNotes.h"
#include "tarnpost/app/Suggestions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace tarnpost {

namespace {

// Every label gets an object name and shows its text literally, so text that looks like markup
// appears as typed.
QLabel* Label(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

NewAddressPage::NewAddressPage(ButtonArray& buttons, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("Layer1"));
    auto* frame = new QGroupBox(QStringLiteral("Neue E-Mail-Adresse einrichten"), this);
    frame->setObjectName(QStringLiteral("NeuFrame"));

    // The buddy link lets the label name the field for screen readers and pass focus on to it.
    QLabel* label3 = Label(QStringLiteral("Label3"), QStringLiteral("Lege die Adresse"), frame);
    prefixTB_ = new QLineEdit(frame);
    prefixTB_->setObjectName(QStringLiteral("PrefixTB"));
    prefixTB_->setAccessibleName(QStringLiteral("Adresse vor dem @"));
    label3->setBuddy(prefixTB_);
    QLabel* label1 = Label(QStringLiteral("Label1"), QStringLiteral("@"), frame);
    hostList_ = new QComboBox(frame);
    hostList_->setObjectName(QStringLiteral("HostList"));
    hostList_->setAccessibleName(QStringLiteral("Domain der neuen Adresse"));
    // On Linux Qt names a combo box by its current entry; a screen reader
    // learns its purpose from the label that names it: the "@" before it.
    label1->setAccessibleName(hostList_->accessibleName());
    label1->setBuddy(hostList_);
    zielNeuLabel_ = Label(QStringLiteral("ZielNeuLabel"), QString(), frame);
    zielNeuLabel_->setWordWrap(true);

    QLabel* label4 = Label(QStringLiteral("Label4"), QStringLiteral("Verwendungszweck:"), frame);
    zweckTB_ = new QPlainTextEdit(frame);
    zweckTB_->setObjectName(QStringLiteral("ZweckTB"));
    // Tab moves focus on instead of inserting a tab character into the purpose.
    zweckTB_->setTabChangesFocus(true);
    // The height is three text lines plus 12 pixels; with a line spacing of 16 pixels the box is
    // 60 pixels high.
    zweckTB_->setFixedHeight(zweckTB_->fontMetrics().lineSpacing() * 3 + 12);
    label4->setBuddy(zweckTB_);

    verfallChk_ = new QCheckBox(QStringLiteral("Mit Verfallsdatum"), frame);
    verfallChk_->setObjectName(QStringLiteral("VerfallChk"));
    verfallFrame_ = new QWidget(frame);
    verfallFrame_->setObjectName(QStringLiteral("VerfallFrame"));
    myCal_ = new ExpiryCalendar(verfallFrame_);
    myCal_->setObjectName(QStringLiteral("MyCal"));
    myCal_->setAccessibleName(QStringLiteral("Verfallsdatum der neuen Adresse"));
    verfallLabel_ = Label(QStringLiteral("VerfallLabel"), QString(), verfallFrame_);
    verfallLabel_->setWordWrap(true);
    verfallLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The frame starts hidden and is shown only through VerfallChk_Click; keeping its size while
    // hidden makes the layout reserve the calendar's room from the start.
    QSizePolicy keepPlace = verfallFrame_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true); // the page does not jump
    verfallFrame_->setSizePolicy(keepPlace);
    verfallFrame_->setVisible(false);

    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(label3);
    addressRow->addWidget(prefixTB_, 1);
    addressRow->addWidget(label1);
    addressRow->addWidget(hostList_);
    auto* purposeRow = new QHBoxLayout;
    purposeRow->addWidget(label4, 0, Qt::AlignTop);
    purposeRow->addWidget(zweckTB_, 1);
    auto* expiryRow = new QHBoxLayout(verfallFrame_);
    expiryRow->setContentsMargins(0, 0, 0, 0);
    expiryRow->addWidget(myCal_);
    expiryRow->addWidget(verfallLabel_, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    // Both buttons come from the shared ButtonArray under ids 1 and 2; this page makes no
    // connection to them itself.
    buttonRow->addWidget(buttons.Add(1, QStringLiteral("Vorschlag ändern"), frame));
    buttonRow->addWidget(buttons.Add(2, QStringLiteral("OK, Adresse jetzt anlegen"), frame));

    auto* column = new QVBoxLayout(frame);
    column->addLayout(addressRow);
    column->addWidget(zielNeuLabel_);
    column->addSpacing(4);
    column->addLayout(purposeRow);
    column->addWidget(verfallChk_);
    column->addWidget(verfallFrame_);
    column->addStretch(1);
    column->addLayout(buttonRow);
    auto* page = new QVBoxLayout(this);
    page->addWidget(frame);

    // textChanged also fires for the code's own setPlainText; settingPurpose_ is true only during
    // NewSuggestion's write, so only the user's edits set purposeTyped_.
    connect(zweckTB_, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingPurpose_) {
            purposeTyped_ = true;
        }
    });
    connect(verfallChk_, &QCheckBox::toggled, this, &NewAddressPage::VerfallChk_Click);
    connect(myCal_, &ExpiryCalendar::Click, this, &NewAddressPage::MyCal_Click);
}

// Clearing first keeps repeated fills from listing the domains twice; the stored index then
// preselects a domain.
void NewAddressPage::FillHostList(const AccountTexts& texts) {
    hostList_->clear();
    hostList_->addItems(texts.hostList);
    hostList_->setCurrentIndex(texts.selectedHost);
}

void NewAddressPage::EnterNewAddressPage(const QString& mainAddressText, const QString& prefix,
                                         const QString& suffix) {
    zielNeuLabel_->setText(TargetLabelText(mainAddressText));
    NewSuggestion(prefix, suffix);
    // A change of the box runs VerfallChk_Click; an already ticked box keeps
    // the date the user chose last.
    verfallChk_->setChecked(true);
}

// The qualified name calls the free function rather than this member of the same name; it receives
// the current domain index, the number of domains and today's date.
void NewAddressPage::NewSuggestion(const QString& prefix, const QString& suffix) {
    const Suggestion suggestion = tarnpost::NewSuggestion(prefix, suffix, hostList_->currentIndex(),
                                                          hostList_->count(), QDate::currentDate());
    prefixTB_->setText(suggestion.localPart);
    hostList_->setCurrentIndex(suggestion.domainIndex);
    // Once the user has typed a purpose, new suggestions change only the address and domain;
    // StartAfresh clears the flag so the next suggestion brings its purpose again. The rollback
    // guard restores settingPurpose_ when the block ends.
    if (!purposeTyped_) {
        const QScopedValueRollback guard(settingPurpose_, true);
        zweckTB_->setPlainText(suggestion.purpose);
    }
}

void NewAddressPage::StartAfresh(const QString& prefix, const QString& suffix) {
    purposeTyped_ = false;
    NewSuggestion(prefix, suffix);
}

// Runs on every change of the checkbox, whether from the user or from setChecked. Ticking resets
// the calendar to the default expiry computed from today and refreshes the text; unticking only
// hides the frame and leaves the calendar's day as it was, while the bold caption marks the ticked
// state.
void NewAddressPage::VerfallChk_Click(bool ticked) {
    verfallFrame_->setVisible(ticked);
    QFont caption = verfallChk_->font();
    caption.setBold(ticked);
    verfallChk_->setFont(caption);
    if (ticked) {
        myCal_->SetValue(DefaultExpiryDate(QDate::currentDate()));
        UpdateVerfallLabel();
    }
}

// After the user picks a day, ApplyYear2000Rule adjusts the calendar first, so the label describes
// the adjusted day.
void NewAddressPage::MyCal_Click() {
    ApplyYear2000Rule(*myCal_);
    UpdateVerfallLabel();
}

void NewAddressPage::UpdateVerfallLabel() {
    verfallLabel_->setText(marelkon::QtDialogs::DisplayText(VerfallLabelText(myCal_->Value())));
}

// Returns false when an expiry is ticked and the chosen day is not confirmed, without checking the
// purpose at all; otherwise the answer is whether the purpose note can be stored for the address
// "local@domain" built from the current input.
bool NewAddressPage::ReadyToAdd() const {
    if (verfallChk_->isChecked() && !ConfirmCalendarDay(*myCal_)) {
        return false;
    }
    const NewAddressInput input = Values();
    return CheckPurposeNoteStorable(input.localPart + u'@' + input.domain, input.purpose);
}

// The fields follow NewAddressInput: local part, domain text, purpose, then the expiry built from
// the tick state and the calendar.
NewAddressInput NewAddressPage::Values() const {
    return {prefixTB_->text(), hostList_->currentText(), zweckTB_->toPlainText(),
            NewAddressExpiry(verfallChk_->isChecked(), *myCal_)};
}

} // namespace tarnpost
