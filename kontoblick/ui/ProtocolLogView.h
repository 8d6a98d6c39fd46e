// The protocol log view (T): read-only, coloured text appended at the end;
// its start is replaced by a notice when the log is trimmed. Line ends CR LF
// and CR show as line breaks.
//
// Appends and trims are collected and reach the document together, at most
// every kFlushMs: one edit at the start for all trims, where the cursor jumps
// over what goes instead of walking it, and one at the end for all appends.
// Text trimmed before it showed never reaches the document, so a busy or very
// large dialogue does not lay out and repaint the log once per reply.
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
        qsizetype shown = -1; // its characters in the document; -1 before it shows
    };

    [[nodiscard]] qsizetype DocumentLength() const;
    void ScheduleFlush();

    QTimer* flushTimer_ = nullptr;
    // The log after the notice below: the pieces the document shows, then
    // those that wait for the next flush.
    std::deque<Piece> pieces_;
    size_t shownPieces_ = 0;
    // Characters at the document's start that trims removed, and the notice
    // that takes their place at the next flush.
    qsizetype cut_ = 0;
    QString notice_;
};

} // namespace kontoblick
