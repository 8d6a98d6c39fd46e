/*
 * Keeps the log as a queue of pieces: those already in the document first, then those still
 * waiting. Append and ReplaceStart only change this queue, cut_ and notice_, and start a
 * single-shot timer; Flush, on the timer or when called, applies all of it to the document. Each
 * shown piece records how many characters DisplayText made of it, so a trim counted in appended
 * characters can be turned into a count of document characters to remove.
 */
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

// characterCount includes the paragraph separator at the end.
qsizetype ProtocolLogView::DocumentLength() const {
    // Without the paragraph end that a document always has.
    return document()->characterCount() - 1;
}

void ProtocolLogView::ScheduleFlush() {
    // An active timer is not restarted, so steady appends still flush kFlushMs after the first
    // change instead of being put off again and again.
    if (!flushTimer_->isActive()) {
        flushTimer_->start();
    }
}

void ProtocolLogView::Append(const QString& text, LogColour colour) {
    // Text joins the last piece only while that piece is still waiting and has the same colour; a
    // shown piece is never extended, because its shown count would no longer match the document.
    if (pieces_.size() > shownPieces_ && pieces_.back().colour == colour) {
        pieces_.back().text += text;
    } else {
        pieces_.push_back({text, colour});
    }
    ScheduleFlush();
}

void ProtocolLogView::ReplaceStart(const QString& removed, const QString& notice) {
    // The pending notice lies before the pieces, so it is consumed first: e.g. a notice of 10
    // characters and 25 removed takes all 10 from it and 15 from the pieces.
    qsizetype remaining = removed.size();
    const qsizetype fromNotice = std::min(remaining, notice_.size());
    notice_.remove(0, fromNotice);
    remaining -= fromNotice;
    while (remaining > 0 && !pieces_.empty()) {
        Piece& first = pieces_.front();
        // Partly trimmed piece: the displayed length of what stays is recomputed, e.g. shown 12
        // and 7 staying adds 5 to cut_ and leaves shown at 7.
        if (first.text.size() > remaining) {
            first.text.remove(0, remaining);
            if (first.shown >= 0) {
                // What stays shows as the end of what the document holds.
                const qsizetype stays = marelkon::QtDialogs::DisplayText(first.text).size();
                cut_ += std::max<qsizetype>(first.shown - stays, 0);
                first.shown = std::min(first.shown, stays);
            }
            break;
        }
        // A removed piece adds its whole shown length to cut_; a waiting one simply disappears
        // without ever reaching the document.
        remaining -= first.text.size();
        if (first.shown >= 0) {
            cut_ += first.shown;
            --shownPieces_;
        }
        pieces_.pop_front();
    }
    notice_.prepend(notice);
    ScheduleFlush();
}

void ProtocolLogView::Flush() {
    flushTimer_->stop();
    QTextCursor cursor(document());
    // One edit replaces the first cut_ characters with the notice; with an empty notice this is a
    // plain deletion. The notice then becomes the first shown piece, so later trims cut it like
    // any other piece.
    if (cut_ > 0 || !notice_.isEmpty()) {
        const QString shown = marelkon::QtDialogs::DisplayText(notice_);
        cursor.beginEditBlock();
        cursor.setPosition(0);
        cursor.setPosition(static_cast<int>(std::min(cut_, DocumentLength())),
                           QTextCursor::KeepAnchor);
        cursor.insertText(shown, FormatFor(LogColour::Black));
        cursor.endEditBlock();
        if (!notice_.isEmpty()) {
            pieces_.push_front({notice_, LogColour::Black, shown.size()});
            ++shownPieces_;
        }
        cut_ = 0;
        notice_.clear();
    }
    // Waiting pieces go to the end in one edit, and each records its displayed length for later
    // trims.
    if (shownPieces_ < pieces_.size()) {
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        for (auto piece = pieces_.begin() + static_cast<std::ptrdiff_t>(shownPieces_);
             piece != pieces_.end(); ++piece) {
            const QString shown = marelkon::QtDialogs::DisplayText(piece->text);
            cursor.insertText(shown, FormatFor(piece->colour));
            piece->shown = shown.size();
        }
        cursor.endEditBlock();
        shownPieces_ = pieces_.size();
    }
    // The view follows the end of the log, as the caret does.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace kontoblick
