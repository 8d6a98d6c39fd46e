/*
 * Builds the window's status bar: a stretching status label on the left, then a drawn progress
 * strip, a cancel button shown only on request, and the time and date. SetStatusText and
 * SetQuietStatusText restart the ticks_ countdown. The periodic AgeStatusLine call puts the ready
 * text back once ticks_.Tick() says so, and reports whether it did. Speak says the current text
 * again with other spoken words and leaves the countdown running.
 */
#include "tarnpost/app/StatusPanels.h"

#include "tarnpost/app/AnnouncingLabel.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace tarnpost {

namespace {

// The strip is one row of pixels; drawn this high, it can be seen.
constexpr int kStripHeight = 10;
constexpr int kRightMargin = 4;

// Plain text, so nothing these panels are given is read as markup.
QLabel* Panel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

StatusPanels::StatusPanels(QWidget* parent)
    : QStatusBar(parent)
    , statusLabel_(new AnnouncingLabel(this))
    , progressLabel_(Panel(QStringLiteral("ProgressPanel"), this))
    , cancelButton_(new QToolButton(this))
    , timeLabel_(Panel(QStringLiteral("TimePanel"), this))
    , dateLabel_(Panel(QStringLiteral("DatePanel"), this)) {
    setObjectName(QStringLiteral("Sbar"));
    setSizeGripEnabled(false); // a fixed-size window
    // Without the grip nothing keeps the date off the window's right edge.
    setContentsMargins(0, 0, kRightMargin, 0);
    progressLabel_->setAccessibleName(QStringLiteral("Fortschritt der Anfrage"));
    // The label has exactly the pixmap's size, so the strip is neither stretched nor cut off.
    progressLabel_->setFixedSize(ProgressRow::kWidth, kStripHeight);
    statusLabel_->setObjectName(QStringLiteral("StatusPanel"));
    statusLabel_->SetQuietText(kReadyStatusText);
    addWidget(statusLabel_, 1);
    cancelButton_->setObjectName(QStringLiteral("CancelRequestButton"));
    cancelButton_->setText(QStringLiteral("Abbrechen"));
    cancelButton_->setAccessibleName(QStringLiteral("Anfrage abbrechen"));
    cancelButton_->setToolTip(QStringLiteral("Nicht länger auf die Antwort warten (Esc)"));
    cancelButton_->setAutoRaise(true);
    cancelButton_->hide();
    // Permanent widgets follow the status label in the order they are added, which puts the date
    // rightmost.
    addPermanentWidget(progressLabel_);
    addPermanentWidget(cancelButton_);
    addPermanentWidget(timeLabel_);
    addPermanentWidget(dateLabel_);
    // A default-constructed row is drawn at once, so the strip has a pixmap from the start.
    ShowProgressRow(ProgressRow{});
}

void StatusPanels::SetStatusText(const QString& text) {
    statusLabel_->Announce(text);
    ticks_.Restart();
}

void StatusPanels::SetQuietStatusText(const QString& text) {
    statusLabel_->SetQuietText(text);
    ticks_.Restart();
}

void StatusPanels::Speak(const QString& spoken) {
    statusLabel_->Announce(statusLabel_->text(), spoken);
}

bool StatusPanels::AgeStatusLine() {
    if (!ticks_.Tick()) {
        return false;
    }
    statusLabel_->SetQuietText(kReadyStatusText); // directly: the counter stays -1
    return true;
}

void StatusPanels::ShowProgressRow(const ProgressRow& row) {
    progress_ = row;
    QPixmap strip(ProgressRow::kWidth, kStripHeight);
    // Columns that are not blue keep the palette's button colour. Each blue pixel becomes a column
    // 1 wide and kStripHeight (10) high: pixel 5 fills the rectangle at x 5, y 0.
    strip.fill(palette().color(QPalette::Button));
    QPainter painter(&strip);
    for (int pixel = 0; pixel < ProgressRow::kWidth; ++pixel) {
        if (row.IsBlue(pixel)) {
            painter.fillRect(pixel, 0, 1, kStripHeight, QColor(0, 0, 255));
        }
    }
    painter.end();
    progressLabel_->setPixmap(strip);
}

void StatusPanels::ShowClock(const QDateTime& now) {
    const QLocale locale;
    timeLabel_->setText(locale.toString(now.time(), QLocale::ShortFormat));
    dateLabel_->setText(locale.toString(now.date(), QLocale::ShortFormat));
}

void StatusPanels::ShowCancelButton(bool shown) {
    cancelButton_->setVisible(shown);
}

QString StatusPanels::StatusText() const {
    return statusLabel_->text();
}

} // namespace tarnpost
