/*
 * Rebuilds the message octets from a TOP reply and hands them to BuildMessagePreview: it skips the
 * status line, stops at the final lone ".", undoes dot-stuffing, turns each line back into octets,
 * and counts the body lines that follow the first empty line so the preview can say whether the
 * message is whole.
 */
#include "PreviewText.h"

#include "MessagePreview.h"
#include "marelkon/Windows1252.h"

namespace kontoblick {

QString PreviewText(const QString& reply, int requestedLines, bool cut, const QTimeZone& zone) {
    QByteArray message;
    message.reserve(reply.size());
    qsizetype bodyLines = -1; // counted from the empty line after the head
    qsizetype start = reply.indexOf(QStringLiteral("\r\n"));
    // A reply with no CR LF at all leaves only the status line, so start lands at the end and the
    // loop adds nothing.
    start = start < 0 ? reply.size() : start + 2;
    while (start < reply.size()) {
        qsizetype end = reply.indexOf(QStringLiteral("\r\n"), start);
        const bool lastLine = end < 0;
        end = lastLine ? reply.size() : end;
        QStringView line = QStringView(reply).mid(start, end - start);
        start = end + 2;
        // A lone "." counts as the terminator only as the last line. With "...\r\n.\r\n" the dot
        // line's CR LF brings start to exactly reply.size().
        if (line == u"." && (lastLine || start >= reply.size())) {
            break; // the end of the reply
        }
        if (line.startsWith(u'.')) {
            line = line.mid(1);
        }
        // The empty line that ends the head counts as 0, and each later line adds one. Empty lines
        // before it stay in the head.
        if (bodyLines >= 0) {
            ++bodyLines;
        } else if (line.isEmpty()) {
            bodyLines = 0;
        }
        // Wire text holds only Windows-1252 characters: lossless.
        message += marelkon::ToWindows1252(line).value_or(line.toUtf8());
        message += "\r\n";
    }
    // With TOP n 20, a 12-line body gives complete, but a body of exactly 20 lines may have been
    // cut by the server and does not. A head with no empty line keeps -1, which is below any
    // non-negative request.
    const bool complete = !cut && bodyLines < requestedLines;
    return PreviewWindowText(BuildMessagePreview(message, complete, zone));
}

} // namespace kontoblick
