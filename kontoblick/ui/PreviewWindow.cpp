#include "PreviewWindow.h"

#include "MainWindowDesign.h"
#include "marelkon/QtDialogs.h"
#include "marelkon/TextConstants.h"
#include "marelkon/TwipsGeometry.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kontoblick {

PreviewWindow::PreviewWindow(QWidget* parent)
    : QDialog(parent)
    , body_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("BodyForm"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(marelkon::TwipsToPixels(design::kPreviewWidth, design::kPreviewHeight));

    body_->setObjectName(QStringLiteral("BodyText"));
    body_->setReadOnly(true);
    body_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body_->setAccessibleName(QStringLiteral("Kopf und Anfang der Nachricht"));
    body_->setPlainText(
        marelkon::QtDialogs::DisplayText(QStringLiteral("( - leer - )") + marelkon::kCRLF));
    marelkon::PlaceAtTwips(body_, design::kBodyText);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    marelkon::PlaceAtTwips(ok, design::kPreviewOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
}

void PreviewWindow::SetContent(const QString& caption, const QString& text) {
    setWindowTitle(caption);
    body_->setPlainText(marelkon::QtDialogs::DisplayText(text));
}

QString PreviewWindow::BodyText() const {
    return body_->toPlainText();
}

} // namespace kontoblick
