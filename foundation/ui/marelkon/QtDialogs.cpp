/*
 * Maps the program's message-style flags and answer codes onto QMessageBox, and shows text prompts
 * with QInputDialog. A style value holds a button set, an icon and a default-button bit in
 * separate masked fields. ButtonsFor and IconFor decode the first two, and MessageBox turns the
 * clicked standard button back into an answer through the same list. Both boxes run modally
 * through exec, with line breaks normalised by DisplayText.
 */
#include "marelkon/QtDialogs.h"

#include "marelkon/ProgramIdentity.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace marelkon {

namespace {

// Pairs a Qt button with the answer code it stands for; the list's order decides the default
// button and the escape button.
struct ButtonChoice {
    QMessageBox::StandardButton button;
    int answer;
};

// An unknown button set, the plain OK style among them, falls back to a single OK.
QList<ButtonChoice> ButtonsFor(int style) {
    switch (style & MessageStyle::kButtonMask) {
    case MessageStyle::kOkCancel:
        return {{QMessageBox::Ok, MessageAnswer::kOk},
                {QMessageBox::Cancel, MessageAnswer::kCancel}};
    case MessageStyle::kYesNoCancel:
        return {{QMessageBox::Yes, MessageAnswer::kYes},
                {QMessageBox::No, MessageAnswer::kNo},
                {QMessageBox::Cancel, MessageAnswer::kCancel}};
    case MessageStyle::kYesNo:
        return {{QMessageBox::Yes, MessageAnswer::kYes}, {QMessageBox::No, MessageAnswer::kNo}};
    default:
        return {{QMessageBox::Ok, MessageAnswer::kOk}};
    }
}

QMessageBox::Icon IconFor(int style) {
    switch (style & MessageStyle::kIconMask) {
    case MessageStyle::kCritical:
        return QMessageBox::Critical;
    case MessageStyle::kQuestion:
        return QMessageBox::Question;
    case MessageStyle::kExclamation:
        return QMessageBox::Warning;
    case MessageStyle::kInformation:
        return QMessageBox::Information;
    default:
        // An unknown icon value shows no icon.
        return QMessageBox::NoIcon;
    }
}

} // namespace

QString QtDialogs::DisplayText(const QString& text) {
    QString display = text;
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CR LF pairs are replaced first, so each pair becomes one LF and not two.
    display.replace(u'\r', u'\n');
    return display;
}

int QtDialogs::MessageBox(const QString& text, int style) {
    QMessageBox box(IconFor(style), CurrentProgram().displayName, DisplayText(text));
    // Plain-text format shows text that looks like markup as it is, not as rich text.
    box.setTextFormat(Qt::PlainText);
    const QList<ButtonChoice> choices = ButtonsFor(style);
    for (const ButtonChoice& choice : choices) {
        box.addButton(choice.button);
    }
    // The second-button flag picks index 1; with only one button, value() falls back to the first.
    const qsizetype defaultIndex = (style & MessageStyle::kDefaultButton2) != 0 ? 1 : 0;
    box.setDefaultButton(choices.value(defaultIndex, choices.first()).button);
    // Closing the box without a button: Cancel, else No, else OK.
    box.setEscapeButton(choices.last().button);
    box.exec();
    // A button not found in the list falls through to the last answer, the same one the escape
    // button gives.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonChoice& choice : choices) {
        if (choice.button == clicked) {
            return choice.answer;
        }
    }
    return choices.last().answer;
}

std::optional<QString> QtDialogs::InputBox(const QString& prompt, const QString& title,
                                           const QString& defaultText) {
    QInputDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(DisplayText(prompt));
    dialog.setTextValue(defaultText);
    // A long prompt wraps instead of widening the box beyond the screen.
    if (auto* label = dialog.findChild<QLabel*>()) {
        label->setWordWrap(true);
    }
    // Cancelling or closing gives no value, which callers can tell apart from an accepted empty
    // text.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

void QtDialogs::Beep() {
    QApplication::beep();
}

} // namespace marelkon
