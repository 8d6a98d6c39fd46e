// Splitting a text into fields and searching a list of texts.
#pragma once

#include <QString>
#include <QStringList>

namespace marelkon {

// Piece n (counting from 1) of `text` split at `delimiter` into at most n + 1
// pieces; the empty text when there is no such piece. An empty delimiter
// means a single blank; an empty text has no pieces. n must be at least 1.
[[nodiscard]] QString SplitField(const QString& text, int n, const QString& delimiter,
                                 Qt::CaseSensitivity compare = Qt::CaseSensitive);

// Index of the first entry equal to (whole) or containing (not whole) `text`;
// -1 (the lower bound minus one) when none matches.
[[nodiscard]] int FindInList(const QString& text, const QStringList& list, bool caseSensitive,
                             bool whole);

} // namespace marelkon
