/*
 * Builds the notice shown after an address is created. ShowCreatedNotice skips it when
 * CreatedNoticeWanted says no and otherwise runs it modally; OK switches the notice off first when
 * the box is ticked.
 */
#include "tarnpost/app/StartInfoDialog.h"

#include "marelkon/Dialogs.h"
#include "marelkon/QtDialogs.h"
#include "tarnpost/app/CreatedNotice.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnpost {

StartInfoDialog::StartInfoDialog(const QString& text, const QIcon& icon, QWidget* parent)
    : QDialog(parent)
    , infoLbl_(new QLabel(marelkon::QtDialogs::DisplayText(text), this))
    , neverShowAgainChk_(
          new QCheckBox(QStringLiteral("Diesen &Hinweis in Zukunft nicht mehr anzeigen"), this))
    , okButton_(new QPushButton(QStringLiteral("&OK"), this)) {
    setWindowTitle(QStringLiteral("TarnP@st"));
    setWindowIcon(icon);
    setModal(true);

    infoLbl_->setObjectName(QStringLiteral("InfoLbl"));
    // Plain text, so the message is never read as markup.
    infoLbl_->setTextFormat(Qt::PlainText);
    infoLbl_->setWordWrap(true);
    infoLbl_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    neverShowAgainChk_->setObjectName(QStringLiteral("NeverShowAgainChk"));
    okButton_->setObjectName(QStringLiteral("OKButton"));
    okButton_->setDefault(true);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(okButton_, QDialogButtonBox::AcceptRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(infoLbl_);
    layout->addSpacing(8);
    layout->addWidget(neverShowAgainChk_);
    layout->addWidget(buttons);
    // The dialog takes its layout's size and cannot be resized; the label's minimum width sets the
    // width at which the text wraps.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    infoLbl_->setMinimumWidth(420);

    // Space or Enter must confirm, not tick the box by accident.
    okButton_->setFocus();
    connect(okButton_, &QPushButton::clicked, this, &StartInfoDialog::OKButton_Click);
    marelkon::Service<marelkon::Dialogs>().Beep();
}

void StartInfoDialog::OKButton_Click() {
    if (neverShowAgainChk_->isChecked()) {
        SwitchOffCreatedNotice();
    }
    accept();
}

void ShowCreatedNotice(const QString& text, const QIcon& icon, QWidget* parent) {
    if (!CreatedNoticeWanted()) {
        return;
    }
    // On the stack: exec blocks until OK, Escape or the close box ends the dialog.
    StartInfoDialog dialog(text, icon, parent);
    dialog.exec();
}

} // namespace tarnpost
