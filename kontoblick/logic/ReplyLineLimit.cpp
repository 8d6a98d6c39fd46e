/*
 * Follows the current line's length across arrivals in lineLength_, and notes whether that line is
 * a reply's status line. Take first asks CutsSomething whether any data line in the chunk would
 * pass kMaxDataLine. If none would, the chunk is copied whole. If one would, it rebuilds the chunk
 * piece by piece, keeping an overlong line's head and writing the cut note at its line feed.
 */
#include "ReplyLineLimit.h"

#include "marelkon/Windows1252.h"

namespace kontoblick {

namespace {

// A cut must not split the octets of one UTF-8 character: go back over
// continuation octets (10xxxxxx) to the character's first octet.
qsizetype Utf8Boundary(QStringView line, qsizetype cut) {
    // Walks back at most three octets while the octet at boundary is a continuation octet.
    // Example: a lead octet at cut-1 and a continuation at cut gives cut-1. A cut at or past the
    // end, or a walk that went three back, keeps cut.
    qsizetype boundary = cut;
    while (boundary > 0 && cut - boundary < 3 && boundary < line.size() &&
           (marelkon::Windows1252Code(line.at(boundary)) & 0xC0) == 0x80) {
        --boundary;
    }
    return boundary < line.size() && cut - boundary < 3 ? boundary : cut;
}

} // namespace

QString ReplyLineLimit::CutNote(qsizetype length) {
    // Plain ASCII, so that the line keeps reading as UTF-8.
    return QStringLiteral(" [... Zeile nach ") + QString::number(kMaxDataLine) +
           QStringLiteral(" von ") + QString::number(length) +
           QStringLiteral(" Zeichen abgeschnitten ...]");
}

bool ReplyLineLimit::CutsSomething(QStringView text) const {
    // Works on copies, so the state changes only in Take. The open line's length from earlier
    // arrivals carries into the first piece.
    qsizetype length = lineLength_;
    bool status = inStatusLine_;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lineFeed = text.indexOf(u'\n', start);
        const qsizetype end = lineFeed < 0 ? text.size() : lineFeed + 1;
        length += end - start;
        // Example: 60000 characters already on the line, plus 6000 more without a line feed, gives
        // 66000, above 65536, so this returns true.
        if (!status && length > kMaxDataLine) {
            return true;
        }
        if (lineFeed < 0) {
            break;
        }
        length = 0;
        status = false;
        start = end;
    }
    return false;
}

bool ReplyLineLimit::Take(const QString& text, QString& kept) {
    const bool cuts = CutsSomething(text);
    if (cuts) {
        kept.clear();
    } else {
        kept = text;
    }
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lineFeed = text.indexOf(u'\n', start);
        const qsizetype end = lineFeed < 0 ? text.size() : lineFeed + 1;
        const QStringView piece = QStringView(text).mid(start, end - start);
        const qsizetype before = lineLength_;
        lineLength_ += piece.size();
        // A status line past 512, even over several arrivals, ends here with false; kept is then
        // only partly built.
        if (inStatusLine_ && lineLength_ > kMaxStatusLine) {
            return false;
        }
        if (cuts) {
            if (inStatusLine_ || lineLength_ <= kMaxDataLine) {
                kept += piece;
            } else {
                // Only the piece that crosses the limit adds a head, trimmed to a character
                // boundary. Example: before 60000, so 5536 more are kept. A trailing CR is dropped
                // so the note does not follow it.
                if (before < kMaxDataLine) {
                    QStringView part = piece.left(Utf8Boundary(piece, kMaxDataLine - before));
                    if (part.endsWith(u'\r')) {
                        part.chop(1);
                    }
                    kept += part;
                }
                if (lineFeed >= 0) {
                    // The note reports the line's full length without its ending, and the CR LF
                    // after it ends the kept line.
                    const qsizetype ending = piece.endsWith(u"\r\n") ? 2 : 1;
                    kept += CutNote(lineLength_ - ending) + QStringLiteral("\r\n");
                }
            }
        }
        if (lineFeed < 0) {
            break;
        }
        lineLength_ = 0;
        // After a line feed, the next line is always a data line.
        inStatusLine_ = false;
        start = end;
    }
    return true;
}

} // namespace kontoblick
