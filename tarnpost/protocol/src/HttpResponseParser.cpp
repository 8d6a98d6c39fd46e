/*
 * Parses an HTTP/1.x response from bytes fed in as they arrive, using a state machine of Head,
 * Body, Complete and Failed. Feed appends to buffer_, and Run consumes whole head lines one at a
 * time, skipping interim 1xx responses. From the final headers it picks a framing: chunked,
 * Content-Length, or until the connection closes. EndOfInput must be called when the connection
 * ends, since only it completes an until-close body and turns a cut-off response into a failure.
 * Every parse error goes through Fail, which discards the buffer and stops further input.
 */
#include "tarnpost/protocol/HttpResponseParser.h"

#include <algorithm>

namespace tarnpost {

namespace {

// The longest chunk size line, extensions included, that is accepted before the response is
// rejected.
constexpr qsizetype kMaxChunkLineBytes = 1024;

// Digits only, no sign, no blanks inside; -1 when not a length.
qint64 ParseLength(QByteArrayView text, int base) {
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 16) {
        return -1;
    }
    qint64 value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return -1;
        }
        value = value * base + digit;
    }
    return value;
}

} // namespace

// Names are stored in lower case. The search runs from the end, so the last of several headers
// with the same name wins.
QByteArray HttpResponseParser::Header(QByteArrayView lowerCaseName) const {
    for (qsizetype i = headers_.size() - 1; i >= 0; --i) {
        if (headers_[i].first == lowerCaseName) {
            return headers_[i].second;
        }
    }
    return {};
}

// Input after completion or failure is dropped, and an empty view does not count as received.
void HttpResponseParser::Feed(QByteArrayView bytes) {
    if (state_ == State::Complete || state_ == State::Failed || bytes.isEmpty()) {
        return;
    }
    anythingReceived_ = true;
    buffer_.append(bytes);
    Run();
}

// Only an until-close body can end when the connection closes. A close while the head, a length
// body or a chunked body is unfinished fails. After Complete or Failed, nothing changes.
void HttpResponseParser::EndOfInput() {
    if (state_ == State::Body && framing_ == Framing::UntilClose) {
        state_ = State::Complete;
    } else if (state_ == State::Head || state_ == State::Body) {
        Fail(QStringLiteral("Verbindung vor dem Ende der Antwort geschlossen"));
    }
}

void HttpResponseParser::Fail(const QString& text) {
    state_ = State::Failed;
    errorText_ = text;
    buffer_.clear();
}

void HttpResponseParser::Run() {
    while (state_ == State::Head) {
        if (!ParseHead()) {
            return;
        }
    }
    if (state_ != State::Body) {
        return;
    }
    if (framing_ == Framing::Chunked) {
        ParseChunked();
        return;
    }
    // A Content-Length body takes only the bytes still missing, and extra bytes after it are
    // discarded with the buffer. An until-close body is checked against kMaxBodyBytes on each
    // feed. Example: with 5 bytes remaining and 8 buffered, 5 are taken, the body completes, and 3
    // are dropped.
    qsizetype take = buffer_.size();
    if (framing_ == Framing::Length) {
        take = static_cast<qsizetype>(std::min<qint64>(remaining_, take));
        remaining_ -= take;
    } else if (body_.size() + take > kMaxBodyBytes) {
        Fail(QStringLiteral("Antwort zu groß"));
        return;
    }
    body_.append(buffer_.first(take));
    buffer_.clear();
    if (framing_ == Framing::Length && remaining_ == 0) {
        state_ = State::Complete;
    }
}

// Takes one LF-terminated line, without a trailing CR, if it fits within limit bytes. A line that
// is too long fails even before its LF arrives, so the buffer does not keep growing past the limit
// while waiting for an LF.
bool HttpResponseParser::TakeLine(QByteArray& line, qsizetype limit) {
    const qsizetype end = buffer_.indexOf('\n');
    if (end < 0) {
        if (buffer_.size() > limit) {
            Fail(QStringLiteral("Kopfzeilen der Antwort zu lang"));
        }
        return false;
    }
    if (end > limit) {
        Fail(QStringLiteral("Kopfzeilen der Antwort zu lang"));
        return false;
    }
    line = buffer_.first(end);
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    buffer_.remove(0, end + 1);
    return true;
}

// One line of the head; false when more bytes are needed or it failed.
bool HttpResponseParser::ParseHead() {
    QByteArray line;
    // The limit shrinks as head lines are counted, LF bytes included, so kMaxHeadBytes bounds the
    // whole head.
    if (!TakeLine(line, kMaxHeadBytes - headBytes_)) {
        return false;
    }
    headBytes_ += line.size() + 1;
    if (!statusLineRead_) {
        return ParseStatusLine(line);
    }
    if (!line.isEmpty()) {
        const qsizetype colon = line.indexOf(':');
        // A line that starts with a blank would be a folded continuation line. It is refused, just
        // like a line without a name.
        if (colon <= 0 || line.front() == ' ' || line.front() == '\t') {
            Fail(QStringLiteral("Fehlerhafte Kopfzeile in der Antwort"));
            return false;
        }
        headers_.append({line.first(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
        return true;
    }
    // After the blank line that ends a 1xx head, the status line and headers are reset. headBytes_
    // keeps counting, so interim heads share the same limit.
    if (statusCode_ >= 100 && statusCode_ < 200) {
        // An interim response: the real one follows.
        statusLineRead_ = false;
        headers_.clear();
        return true;
    }
    return StartBody();
}

// The status line is read at fixed positions: the code is at characters 9 to 11, and a blank must
// follow at 12 when more text follows. Example: "HTTP/1.1 404 Not Found" gives 404 and the reason
// "Not Found".
bool HttpResponseParser::ParseStatusLine(QByteArrayView line) {
    // "HTTP/1.1 200 OK"; the reason phrase may be empty.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ' ||
        (line.size() > 12 && line[12] != ' ')) {
        Fail(QStringLiteral("Keine HTTP-Antwort erhalten"));
        return false;
    }
    const qint64 code = ParseLength(line.sliced(9, 3), 10);
    if (code < 100) {
        Fail(QStringLiteral("Keine HTTP-Antwort erhalten"));
        return false;
    }
    statusCode_ = static_cast<int>(code);
    reason_ = line.size() > 13 ? line.sliced(13).trimmed().toByteArray() : QByteArray();
    statusLineRead_ = true;
    return true;
}

// 204 and 304 carry no body. Transfer-Encoding takes precedence over Content-Length, and only a
// coding that ends in chunked is accepted. With neither header, the body runs until the connection
// closes.
bool HttpResponseParser::StartBody() {
    state_ = State::Body;
    if (statusCode_ == 204 || statusCode_ == 304) {
        state_ = State::Complete;
        return true;
    }
    const QByteArray coding = Header("transfer-encoding").toLower();
    if (!coding.isEmpty()) {
        if (!coding.endsWith("chunked")) {
            Fail(QStringLiteral("Unbekannte Übertragungskodierung der Antwort"));
            return false;
        }
        framing_ = Framing::Chunked;
        return true;
    }
    const QByteArray lengthText = Header("content-length");
    if (lengthText.isEmpty()) {
        framing_ = Framing::UntilClose;
        return true;
    }
    // Repeated Content-Length headers must agree exactly, or the length would be ambiguous.
    for (const auto& [name, value] : headers_) {
        if (name == "content-length" && value != lengthText) {
            Fail(QStringLiteral("Widersprüchliche Längenangaben in der Antwort"));
            return false;
        }
    }
    const qint64 length = ParseLength(lengthText, 10);
    if (length < 0) {
        Fail(QStringLiteral("Fehlerhafte Längenangabe in der Antwort"));
        return false;
    }
    if (length > kMaxBodyBytes) {
        Fail(QStringLiteral("Antwort zu groß"));
        return false;
    }
    framing_ = Framing::Length;
    remaining_ = length;
    if (length == 0) {
        state_ = State::Complete;
    }
    return true;
}

// Steps through the chunk size line, the chunk data, the empty line after the data, and trailer
// lines up to the blank line. It returns false when it needs more bytes. Example:
// "5\r\nhello\r\n0\r\n\r\n" appends "hello" and completes.
bool HttpResponseParser::ParseChunked() {
    while (state_ == State::Body) {
        QByteArray line;
        switch (chunkStep_) {
        case ChunkStep::Size: {
            if (!TakeLine(line, kMaxChunkLineBytes)) {
                return false;
            }
            const qsizetype semicolon = line.indexOf(';');
            const qint64 size = ParseLength(semicolon < 0 ? line : line.first(semicolon), 16);
            if (size < 0) {
                Fail(QStringLiteral("Fehlerhafte Blocklänge in der Antwort"));
                return false;
            }
            // Checked against what the body already holds, so the sum of all chunks stays within
            // kMaxBodyBytes.
            if (size > kMaxBodyBytes - body_.size()) {
                Fail(QStringLiteral("Antwort zu groß"));
                return false;
            }
            remaining_ = size;
            chunkStep_ = size == 0 ? ChunkStep::Trailer : ChunkStep::Data;
            break;
        }
        case ChunkStep::Data: {
            const auto take = static_cast<qsizetype>(std::min<qint64>(remaining_, buffer_.size()));
            body_.append(buffer_.first(take));
            buffer_.remove(0, take);
            remaining_ -= take;
            if (remaining_ > 0) {
                return false;
            }
            chunkStep_ = ChunkStep::DataEnd;
            break;
        }
        case ChunkStep::DataEnd:
            if (!TakeLine(line, kMaxChunkLineBytes)) {
                return false;
            }
            if (!line.isEmpty()) {
                Fail(QStringLiteral("Fehlerhafter Block in der Antwort"));
                return false;
            }
            chunkStep_ = ChunkStep::Size;
            break;
        case ChunkStep::Trailer:
            // Trailer lines share the head's byte budget and are read but not stored.
            if (!TakeLine(line, kMaxHeadBytes - headBytes_)) {
                return false;
            }
            headBytes_ += line.size() + 1;
            if (line.isEmpty()) {
                state_ = State::Complete;
            }
            break;
        }
    }
    return true;
}

} // namespace tarnpost
