#include "marelkon/TextFields.h"

namespace marelkon {

QString SplitField(const QString& text, int n, const QString& delimiter,
                   Qt::CaseSensitivity compare) {
    if (text.isEmpty() || n < 1) {
        return {};
    }
    const QString separator = delimiter.isEmpty() ? QStringLiteral(" ") : delimiter;
    // Piece n ends at the n-th delimiter, or runs to the end when it is the last
    // of at most n + 1 pieces.
    qsizetype start = 0;
    for (int piece = 1; piece < n; ++piece) {
        const qsizetype found = text.indexOf(separator, start, compare);
        if (found < 0) {
            return {};
        }
        start = found + separator.size();
    }
    const qsizetype end = text.indexOf(separator, start, compare);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

int FindInList(const QString& text, const QStringList& list, bool caseSensitive, bool whole) {
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < list.size(); ++i) {
        const bool match = whole ? list[i].compare(text, cs) == 0 : list[i].contains(text, cs);
        if (match) {
            return i;
        }
    }
    return -1;
}

} // namespace marelkon
