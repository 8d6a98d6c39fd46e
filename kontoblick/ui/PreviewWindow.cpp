/*
 * A non-modal dialog that deletes itself on close and shows one message's text in a read-only box,
 * with an OK button below. Its size is read from the settings in twips when it is built and
 * written back in twips when it closes, so the next preview opens at the size the user left.
 * SetContent replaces title and text; BodyText returns what the box holds after DisplayText has
 * converted it.
 */
#include "PreviewWindow.h"

#include "MainWindowDesign.h"
#include "marelkon/NumberConversion.h"
#include "marelkon/QtDialogs.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/TextConstants.h"
#include "marelkon/Twips.h"
#include "marelkon/TwipsGeometry.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kontoblick {

namespace {

const QString kWidthKey = QStringLiteral("BodyForm_Width");
const QString kHeightKey = QStringLiteral("BodyForm_Height");
// Smaller than this, the window shows no useful text.
constexpr int kMinWidthTwips = 3000;
constexpr int kMinHeightTwips = 2000;
// Upper bound for a stored width or height; a larger value is ignored in favour of the design.
constexpr qint64 kMaxTwips = 100'000;

} // namespace

PreviewWindow::PreviewWindow(QWidget* parent)
    : QDialog(parent)
    , body_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("BodyForm"));
    setModal(false);
    // The object is deleted once it is closed, so whoever keeps a pointer to it must not use that
    // pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    setMinimumSize(marelkon::TwipsToPixels(kMinWidthTwips, kMinHeightTwips));

    body_->setObjectName(QStringLiteral("BodyText"));
    body_->setReadOnly(true);
    // The keyboard reaches every line; Tab leaves the text for the button.
    body_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    body_->setTabChangesFocus(true);
    body_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body_->setAccessibleName(QStringLiteral("Kopf und Anfang der Nachricht"));
    // Placeholder shown until SetContent gives the real text; it passes through DisplayText like
    // any text.
    body_->setPlainText(
        marelkon::QtDialogs::DisplayText(QStringLiteral("( - leer - )") + marelkon::kCRLF));

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setMinimumSize(
        marelkon::TwipsToPixels(design::kPreviewOk.width, design::kPreviewOk.height));
    ok->setDefault(true);
    // OK goes through close(), so closeEvent runs and the size is saved just as with the title
    // bar's close button.
    connect(ok, &QPushButton::clicked, this, &QWidget::close);

    // The designed margins: 120 twips around the text, the button below.
    const int margin = marelkon::TwipsToPixelsX(design::kBodyText.left);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    // Stretch 1 gives the text all extra height; the button keeps its own size.
    layout->addWidget(body_, 1);
    layout->addWidget(ok, 0, Qt::AlignHCenter);

    // Twips as the window positions are kept; nonsense falls back to the design.
    const auto stored = [](const QString& key, int designed, int least) {
        const qint64 value =
            marelkon::LeadingDigitsValue(marelkon::GetAppSetting(key, qint64{designed}));
        return value >= least && value <= kMaxTwips ? static_cast<int>(value) : designed;
    };
    resize(marelkon::TwipsToPixels(stored(kWidthKey, design::kPreviewWidth, kMinWidthTwips),
                                   stored(kHeightKey, design::kPreviewHeight, kMinHeightTwips)));
    // Focus starts in the text, so the keyboard and screen reader begin with the message.
    body_->setFocus();
}

void PreviewWindow::SetContent(const QString& caption, const QString& text) {
    setWindowTitle(caption);
    body_->setPlainText(marelkon::QtDialogs::DisplayText(text));
}

QString PreviewWindow::BodyText() const {
    return body_->toPlainText();
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    // Saved before the base handler runs, which goes on to close and delete the window.
    SaveSize();
    QDialog::closeEvent(event);
}

void PreviewWindow::SaveSize() {
    // Each axis is converted with its own logical DPI and rounded to whole twips.
    const double dpiX = logicalDpiX();
    const double dpiY = logicalDpiY();
    marelkon::SaveAppSetting(kWidthKey, qRound64(marelkon::PixelsToTwips(width(), dpiX)));
    marelkon::SaveAppSetting(kHeightKey, qRound64(marelkon::PixelsToTwips(height(), dpiY)));
}

} // namespace kontoblick
