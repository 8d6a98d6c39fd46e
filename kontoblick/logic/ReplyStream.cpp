#include "ReplyStream.h"

#include <algorithm>

namespace kontoblick {

namespace {

const QString kMultiLineEnd = QStringLiteral("\r\n.\r\n");

// "+OK" after leading blanks.
bool IsPositive(QStringView line) {
    while (line.startsWith(u' ')) {
        line = line.mid(1);
    }
    return line.startsWith(u"+OK");
}

} // namespace

void ReplyStream::Clear() {
    text_.clear();
    start_ = 0;
    lineFrom_ = 0;
    markerFrom_ = 0;
    lineLimit_.StartReply();
    statusLineTooLong_ = false;
}

qsizetype ReplyStream::Add(const QString& text) {
    // Consumed replies go once per arrival, not once per reply.
    if (start_ > 0) {
        text_.remove(0, start_);
        lineFrom_ = std::max<qsizetype>(lineFrom_ - start_, 0);
        markerFrom_ = std::max<qsizetype>(markerFrom_ - start_, 0);
        start_ = 0;
    }
    // Over-long mail lines arrive cut, as in the sequential walk; only a
    // status line past its limit ends the session.
    QString kept;
    if (!lineLimit_.Take(text, kept)) {
        return ReplyLineLimit::kMaxStatusLine;
    }
    text_ += kept;
    return 0;
}

std::optional<QString> ReplyStream::Next(bool multiLine) {
    const qsizetype lineFeed = text_.indexOf(u'\n', std::max(start_, lineFrom_));
    // Add() holds only the stream's first line to the status line's limit;
    // where the later replies begin is known only here.
    const qsizetype firstLineLength = (lineFeed < 0 ? text_.size() : lineFeed + 1) - start_;
    if (firstLineLength > ReplyLineLimit::kMaxStatusLine) {
        statusLineTooLong_ = true;
        return std::nullopt;
    }
    if (lineFeed < 0) {
        lineFrom_ = text_.size();
        return std::nullopt;
    }
    lineFrom_ = lineFeed;
    qsizetype end = lineFeed + 1;
    if (multiLine && IsPositive(QStringView(text_).mid(start_, end - start_))) {
        // The end marker may begin with the CR LF of the first line.
        const qsizetype from = std::max(markerFrom_, end - 2);
        const qsizetype marker = text_.indexOf(kMultiLineEnd, from);
        if (marker < 0) {
            markerFrom_ = std::max(from, text_.size() - (kMultiLineEnd.size() - 1));
            return std::nullopt;
        }
        end = marker + kMultiLineEnd.size();
    }
    QString reply = text_.mid(start_, end - start_);
    start_ = end;
    lineFrom_ = end;
    markerFrom_ = end;
    return reply;
}

} // namespace kontoblick
