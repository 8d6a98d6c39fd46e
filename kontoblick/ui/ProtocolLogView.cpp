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

qsizetype ProtocolLogView::DocumentLength() const {
    // Without the paragraph end that a document always has.
    return document()->characterCount() - 1;
}

void ProtocolLogView::ScheduleFlush() {
    if (!flushTimer_->isActive()) {
        flushTimer_->start();
    }
}

void ProtocolLogView::Append(const QString& text, LogColour colour) {
    QString shown = marelkon::QtDialogs::DisplayText(text);
    if (!waiting_.empty() && waiting_.back().colour == colour) {
        waiting_.back().text += shown;
    } else {
        waiting_.push_back({std::move(shown), colour});
    }
    ScheduleFlush();
}

void ProtocolLogView::ReplaceStart(const QString& removed, const QString& notice) {
    // The text shown once everything collected is in: notice_, the document
    // from cut_ on, then the waiting pieces. Its first characters go.
    qsizetype remaining = marelkon::QtDialogs::DisplayText(removed).size();
    const qsizetype fromNotice = std::min(remaining, notice_.size());
    notice_.remove(0, fromNotice);
    remaining -= fromNotice;
    const qsizetype fromDocument = std::min(remaining, DocumentLength() - cut_);
    cut_ += fromDocument;
    remaining -= fromDocument;
    while (remaining > 0 && !waiting_.empty()) {
        Piece& first = waiting_.front();
        if (first.text.size() > remaining) {
            first.text.remove(0, remaining);
            break;
        }
        remaining -= first.text.size();
        waiting_.pop_front();
    }
    notice_ = marelkon::QtDialogs::DisplayText(notice) + notice_;
    ScheduleFlush();
}

void ProtocolLogView::Flush() {
    flushTimer_->stop();
    if (cut_ == 0 && notice_.isEmpty() && waiting_.empty()) {
        return;
    }
    QTextCursor cursor(document());
    if (cut_ > 0 || !notice_.isEmpty()) {
        // One edit however much went: the cursor jumps, it does not walk.
        cursor.beginEditBlock();
        cursor.setPosition(0);
        cursor.setPosition(static_cast<int>(cut_), QTextCursor::KeepAnchor);
        cursor.insertText(notice_, FormatFor(LogColour::Black));
        cursor.endEditBlock();
        cut_ = 0;
        notice_.clear();
    }
    if (!waiting_.empty()) {
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        for (const Piece& piece : waiting_) {
            cursor.insertText(piece.text, FormatFor(piece.colour));
        }
        cursor.endEditBlock();
        waiting_.clear();
    }
    // The view follows the end of the log, as the caret does.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace kontoblick
