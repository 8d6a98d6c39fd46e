// The text of several replies in a row, as it arrives while commands are
// pipelined, cut into one reply per command. A single-line reply ends with
// its first line; a multi-line one (RFC 1939) ends with CR LF "." CR LF
// unless its first line is negative, when that line is all of it.
//
// Every status line (the first line of each reply) is held to
// ReplyLineLimit::kMaxStatusLine, every further line is cut as in
// ReplyLineLimit as it arrives; the searches resume
// where the last one stopped, so a large reply that arrives in many pieces
// is scanned once.
#pragma once

#include "ReplyLineLimit.h"

#include <QString>

#include <optional>

namespace kontoblick {

class ReplyStream {
public:
    void Clear();
    // Takes arrived text, over-long mail lines cut; returns the status
    // line's limit when the status line grew past it, or 0.
    [[nodiscard]] qsizetype Add(const QString& text);
    // The next reply when it is complete; it is then taken off the stream.
    // Nothing, and StatusLineTooLong() true, when its first line is longer
    // than a status line may be.
    [[nodiscard]] std::optional<QString> Next(bool multiLine);
    [[nodiscard]] bool StatusLineTooLong() const { return statusLineTooLong_; }
    // Characters of the reply not complete yet (or of replies not asked for).
    [[nodiscard]] qsizetype PendingLength() const { return text_.size() - start_; }
    [[nodiscard]] QString Pending() const { return text_.mid(start_); }

private:
    QString text_;
    qsizetype start_ = 0;      // where the next reply begins
    qsizetype lineFrom_ = 0;   // where the search for its first line end goes on
    qsizetype markerFrom_ = 0; // where the search for its end marker goes on
    ReplyLineLimit lineLimit_;
    bool statusLineTooLong_ = false;
};

} // namespace kontoblick
