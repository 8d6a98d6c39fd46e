/*
 * Splits the bytes buffered for one connection into request heads and parses each one strictly.
 * Next() skips blank lines before a request, finds the end of the head at the first empty line,
 * enforces the size limit and passes the head to Parse(), which checks the request line and the
 * header fields. Fail() records its status, so every later Next() returns the same error and
 * Feed() stops buffering. Bytes after a head stay buffered for the next call.
 */
#include "dienst/http/HttpRequestReader.h"

#include <QList>

namespace tarnpost::service {
namespace {

// A longer method gets 400 even when every character in it is a token character.
constexpr int kMaxMethodLength = 16;

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool IsToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Visible ASCII only: space, control bytes, DEL and bytes from 0x80 up are rejected in the target.
bool IsTargetChar(char c) {
    return c > 0x20 && c < 0x7f;
}

// Tab and every byte from 0x20 up except DEL pass, so bytes from 0x80 up are accepted while CR and
// the other control bytes are not.
bool IsFieldValueChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
}

QByteArrayView Trimmed(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) {
        text.chop(1);
    }
    return text;
}

// The lines of a head without their line ends (CR LF or LF).
QList<QByteArrayView> HeadLines(QByteArrayView head) {
    QList<QByteArrayView> lines;
    while (!head.isEmpty()) {
        const qsizetype end = head.indexOf('\n');
        QByteArrayView line = end < 0 ? head : head.first(end);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        lines.append(line);
        head = end < 0 ? QByteArrayView() : head.sliced(end + 1);
    }
    return lines;
}

// Matches a member of a comma list, ignoring case and surrounding blanks. The empty item that
// Parse's leading comma produces never matches a token: ",keep-alive, Upgrade" splits into "",
// "keep-alive" and " Upgrade".
bool HasToken(QByteArrayView list, QByteArrayView token) {
    for (const QByteArray& item : list.toByteArray().split(',')) {
        if (Trimmed(item).compare(token, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

HttpRequestReader::HttpRequestReader(int maxHeadBytes)
    : maxHeadBytes_(maxHeadBytes) {}

void HttpRequestReader::Feed(QByteArrayView data) {
    // Once an error is recorded nothing more is kept, so a failed reader's buffer stays empty.
    if (errorStatus_ == 0) {
        buffer_.append(data);
    }
}

bool HttpRequestReader::HasPartialRequest() const {
    // Next() removes blank lines before a request, so a buffer that held only CR and LF reads as
    // empty here.
    return !buffer_.isEmpty();
}

HttpRequestReader::Result HttpRequestReader::Fail(int status) {
    errorStatus_ = status;
    buffer_.clear();
    Result result;
    result.state = State::kError;
    result.errorStatus = status;
    return result;
}

HttpRequestReader::Result HttpRequestReader::Next() {
    if (errorStatus_ != 0) {
        return Fail(errorStatus_);
    }
    // Empty lines before a request line are allowed and skipped.
    qsizetype start = 0;
    // Only CR and LF are skipped here, so a line of spaces counts as the start of a request.
    while (start < buffer_.size() && (buffer_[start] == '\r' || buffer_[start] == '\n')) {
        ++start;
    }
    buffer_.remove(0, start);

    // The head ends with the first empty line.
    qsizetype end = -1;
    qsizetype lineStart = 0;
    // An empty line is either a bare LF or CR LF, and `end` points just past it, so the head
    // includes its closing empty line.
    while (true) {
        const qsizetype newline = buffer_.indexOf('\n', lineStart);
        if (newline < 0) {
            break;
        }
        const qsizetype length = newline - lineStart;
        if (length == 0 || (length == 1 && buffer_[lineStart] == '\r')) {
            end = newline + 1;
            break;
        }
        lineStart = newline + 1;
    }
    // With a limit of 8192, a finished head of 9000 bytes fails, and so do 9000 bytes without an
    // empty line yet; an unfinished head under the limit waits for more bytes.
    if ((end < 0 && buffer_.size() > maxHeadBytes_) || end > maxHeadBytes_) {
        // Too long: the request line itself (414) or the header fields (431).
        const qsizetype firstLineEnd = buffer_.indexOf('\n');
        // If the first line has no LF yet, or ends beyond the limit, the target is taken as too
        // long.
        return Fail(firstLineEnd < 0 || firstLineEnd > maxHeadBytes_ ? 414 : 431);
    }
    if (end < 0) {
        return {};
    }
    const QByteArray head = buffer_.first(end);
    buffer_.remove(0, end);
    return Parse(head);
}

HttpRequestReader::Result HttpRequestReader::Parse(QByteArrayView head) {
    const QList<QByteArrayView> lines = HeadLines(head);
    // Splitting on single spaces means "GET  / HTTP/1.1" with two spaces yields four parts and
    // gets 400.
    const QList<QByteArray> parts = lines.value(0).toByteArray().split(' ');
    if (parts.size() != 3 || parts[0].size() > kMaxMethodLength || !IsToken(parts[0]) ||
        parts[1].isEmpty() || !std::all_of(parts[1].begin(), parts[1].end(), IsTargetChar)) {
        return Fail(400);
    }
    Result result;
    result.state = State::kRequest;
    result.head.method = parts[0];
    result.head.target = parts[1];
    if (parts[2] == "HTTP/1.1") {
        result.head.minorVersion = 1;
    } else if (parts[2] == "HTTP/1.0") {
        result.head.minorVersion = 0;
    } else {
        // "HTTP/2.0" gets 505, while a third part that does not start with "HTTP/" gets 400.
        return Fail(parts[2].startsWith("HTTP/") ? 505 : 400);
    }

    int hosts = 0;
    QByteArray connection;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        if (line.isEmpty()) {
            continue;
        }
        // No colon, or a colon in first place (an empty name), gives colon <= 0.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !IsToken(line.first(colon))) {
            return Fail(400); // also folded lines, which begin with a blank
        }
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = Trimmed(line.sliced(colon + 1));
        if (!std::all_of(value.begin(), value.end(), IsFieldValueChar)) {
            return Fail(400);
        }
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // Content-Length must be digits only. "0" and "000" mean no body and are accepted,
            // while "5" or "0010" announce a body and get 413.
            if (value.isEmpty() || !std::all_of(value.begin(), value.end(),
                                                [](char c) { return c >= '0' && c <= '9'; })) {
                return Fail(400);
            }
            if (!std::all_of(value.begin(), value.end(), [](char c) { return c == '0'; })) {
                return Fail(413);
            }
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            return Fail(501);
        } else if (name.compare("Host", Qt::CaseInsensitive) == 0) {
            ++hosts;
        } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
            // Several Connection fields are joined with a leading comma each; HasToken skips the
            // empty items this produces.
            connection += ',' + value.toByteArray();
        } else if (name.compare("X-Forwarded-For", Qt::CaseInsensitive) == 0) {
            if (!result.head.forwardedFor.isEmpty()) {
                result.head.forwardedFor += ',';
            }
            result.head.forwardedFor += value.toByteArray();
        }
    }
    // Two Host fields are always refused; only HTTP/1.0 may leave Host out.
    if (hosts > 1 || (result.head.minorVersion == 1 && hosts == 0)) {
        return Fail(400);
    }
    // HTTP/1.1 keeps the connection unless "close" is listed, and HTTP/1.0 closes it unless
    // "keep-alive" is listed.
    result.head.keepAlive = result.head.minorVersion == 1 ? !HasToken(connection, "close")
                                                          : HasToken(connection, "keep-alive");
    return result;
}

} // namespace tarnpost::service
