/*
 * Builds a non-modal, ownerless about dialog laid out in twips from `AboutLayoutFor(variant)`: a
 * banner, a wrapping plain-text label, a sunken line and three buttons wired to `CheckForUpdate`,
 * `MailToMaker` and `close`. The constructor first places the dialog, then sets its caption and
 * text. `ShowAboutBox` keeps the single instance in a function-local `QPointer`. Because of
 * `WA_DeleteOnClose`, closing deletes the dialog and clears that pointer, so the next call builds
 * a fresh box. `CloseAboutBox` closes the box only when one exists.
 */
#include "marelkon/AboutBox.h"

#include "marelkon/HelpAndLinks.h"
#include "marelkon/MakerBanner.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/QtDialogs.h"
#include "marelkon/TwipsGeometry.h"
#include "marelkon/WidgetPlacement.h"
#include "marelkon/WrappingPushButton.h"

#include <QApplication>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QPointer>

namespace marelkon {

namespace {

// `QPointer` becomes null once the dialog deletes itself on close.
QPointer<AboutBox>& OpenBox() {
    static QPointer<AboutBox> box;
    return box;
}

// The button is parented to `parent`, which owns and deletes it.
QPushButton* AddButton(QWidget* parent, const QString& caption, const TwipsRect& rect,
                       const QString& name) {
    auto* button = new WrappingPushButton(caption, parent);
    button->setObjectName(name);
    PlaceAtTwips(button, rect);
    return button;
}

} // namespace

AboutBox::AboutBox(AboutVariant variant, std::optional<QSize> screenPixels)
    : QDialog(nullptr) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QApplication::windowIcon());
    // The classic small dialog font, so the long button captions fit in two lines.
    QFont dialogFont(QStringLiteral("Arial"));
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    const AboutLayout& layout = AboutLayoutFor(variant);
    // The client size is fixed from the variant's layout, converted from twips to pixels.
    setFixedSize(TwipsToPixels(layout.clientWidth, layout.clientHeight));

    auto* banner = new MakerBanner(MakerBanner::Orientation::Upright, this);
    PlaceAtTwips(banner, layout.banner);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("Label0"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(9);
    label_->setFont(arial);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setTextFormat(Qt::PlainText);
    PlaceAtTwips(label_, layout.text);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The line is 30 twips high, centred on `lineY` by starting 15 twips above it.
    PlaceAtTwips(line,
                 {layout.lineLeft, layout.lineY - 15, layout.lineRight - layout.lineLeft, 30});

    QPushButton* update =
        AddButton(this, layout.updateCaption, layout.updateButton, QStringLiteral("Btn1"));
    QPushButton* mail =
        AddButton(this, layout.mailCaption, layout.mailButton, QStringLiteral("Btn0"));
    QPushButton* close =
        AddButton(this, layout.closeCaption, layout.closeButton, QStringLiteral("Btn3"));
    connect(update, &QPushButton::clicked, this, [] { CheckForUpdate(); });
    connect(mail, &QPushButton::clicked, this, [] { MailToMaker(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // Load: placement, caption, text.
    Place(screenPixels);
    setWindowTitle(AboutCaption(CurrentProgram()));
    const QString text = AboutText(variant, CurrentProgram(), QDate::currentDate().year());
    // The label shows the converted display text, while the property keeps the program text
    // unchanged for `Text()`.
    label_->setText(QtDialogs::DisplayText(text));
    label_->setProperty("programText", text);
}

QString AboutBox::Text() const {
    return label_->property("programText").toString();
}

// When `screenPixels` is given, that size is used instead of the real screen. `CenterForm` works
// on the `WidgetPlacement` wrapper of this dialog.
void AboutBox::Place(std::optional<QSize> screenPixels) {
    WidgetPlacement placement(this, screenPixels);
    const QSize screen = placement.ScreenPixels();
    if (AboutOpensAtTopLeft(screen.width(), screen.height())) {
        move(0, 0);
    } else {
        CenterForm(placement);
    }
}

// `variant` and `screenPixels` matter only when a new box is built; an open box is just shown,
// raised and activated as it is.
AboutBox* ShowAboutBox(AboutVariant variant, std::optional<QSize> screenPixels) {
    QPointer<AboutBox>& box = OpenBox();
    if (box.isNull()) {
        box = new AboutBox(variant, screenPixels);
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box.data();
}

void CloseAboutBox() {
    if (!OpenBox().isNull()) {
        // Closing deletes the box through `WA_DeleteOnClose`, which also nulls the stored pointer.
        OpenBox()->close();
    }
}

} // namespace marelkon
