#include "ProtocolLogView.h"

#include "marelkon/QtDialogs.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace kontoblick {

namespace {

QTextCharFormat FormatFor(LogColour colour) {
    QTextCharFormat format;
    switch (colour) {
    case LogColour::Red:
        format.setForeground(QColor(255, 0, 0));
        break;
    case LogColour::Blue:
        format.setForeground(QColor(0, 0, 255));
        break;
    case LogColour::Black:
        format.setForeground(QColor(0, 0, 0));
        break;
    }
    return format;
}

} // namespace

ProtocolLogView::ProtocolLogView(QWidget* parent)
    : QPlainTextEdit(parent)
    , flushTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("T"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setAccessibleName(QStringLiteral("Kommunikationsprotokoll"));
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(kFlushMs);
    connect(flushTimer_, &QTimer::timeout, this, &ProtocolLogView::Flush);
}

void ProtocolLogView::ScheduleFlush() {
    if (!flushTimer_->isActive()) {
        flushTimer_->start();
    }
}

void ProtocolLogView::Append(const QString& text, LogColour colour) {
    if (pieces_.size() > shown_ && pieces_.back().colour == colour) {
        pieces_.back().text += text;
    } else {
        pieces_.push_back({text, colour});
    }
    ScheduleFlush();
}

void ProtocolLogView::ReplaceStart(const QString& removed, const QString& notice) {
    qsizetype remaining = removed.size();
    while (remaining > 0 && !pieces_.empty()) {
        Piece& first = pieces_.front();
        if (first.text.size() > remaining) {
            first.text.remove(0, remaining);
            break;
        }
        remaining -= first.text.size();
        pieces_.pop_front();
    }
    pieces_.push_front({notice, LogColour::Black});
    trimmed_ = true;
    ScheduleFlush();
}

void ProtocolLogView::Flush() {
    flushTimer_->stop();
    if (!trimmed_ && shown_ == pieces_.size()) {
        return;
    }
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    if (trimmed_) {
        // The log is bounded, so showing it anew is one edit of bounded size.
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        shown_ = 0;
        trimmed_ = false;
    } else {
        cursor.movePosition(QTextCursor::End);
    }
    for (auto piece = pieces_.begin() + static_cast<std::ptrdiff_t>(shown_); piece != pieces_.end();
         ++piece) {
        cursor.insertText(marelkon::QtDialogs::DisplayText(piece->text), FormatFor(piece->colour));
    }
    cursor.endEditBlock();
    shown_ = pieces_.size();
    // The view follows the end of the log, as the caret does.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace kontoblick
