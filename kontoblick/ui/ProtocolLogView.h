// The protocol log view (T): read-only, coloured text appended at the end;
// its start is replaced by a notice when the log is trimmed. Line ends CR LF
// and CR show as line breaks.
//
// Appends and trims are collected and reach the document together, at most
// every kFlushMs: the new text in one edit at the end, or, when the log was
// trimmed meanwhile, the whole (bounded) log in one edit. Text trimmed
// before it showed never reaches the document, so a busy or very large
// dialogue does not lay out and repaint the log once per reply.
#pragma once

#include "SessionHost.h"

#include <QPlainTextEdit>

#include <deque>

class QTimer;

namespace kontoblick {

class ProtocolLogView final : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kFlushMs = 40;

    explicit ProtocolLogView(QWidget* parent = nullptr);

    void Append(const QString& text, LogColour colour);
    // `removed` is the start of the log as appended (and trimmed) before.
    void ReplaceStart(const QString& removed, const QString& notice);
    // Shows what was collected now.
    void Flush();

private:
    struct Piece {
        QString text; // as appended, CR LF and all
        LogColour colour;
    };

    void ScheduleFlush();

    QTimer* flushTimer_ = nullptr;
    // The whole log, as the document shows it after the next flush.
    std::deque<Piece> pieces_;
    // Pieces at the front of pieces_ that the document shows already.
    size_t shown_ = 0;
    // The start of the log has changed since the last flush.
    bool trimmed_ = false;
};

} // namespace kontoblick
