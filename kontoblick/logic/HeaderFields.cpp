/*
 * Finds a named header's value and renders numbers and mail dates as fixed-width hexadecimal text,
 * so that comparing the strings orders them as the numbers.
 */
#include "HeaderFields.h"

#include "HeaderDecoding.h"
#include "MailDate.h"
#include "marelkon/NumberFormat.h"

#include <QStringList>

#include <limits>

namespace kontoblick {

namespace {

bool IsWhiteSpace(QChar c) {
    return c == u' ' || c == u'\t';
}

// Dates before 1970 stay positive: the epoch is moved back by this much.
constexpr qint64 kDateKeyBias = qint64{1} << 40;

} // namespace

std::optional<QString> HeaderValue(const QString& line, const QString& name) {
    const qsizetype colon = name.size();
    // The colon must follow the name directly and the name matches in any case: "subject:  Hi "
    // asked for "Subject" gives "Hi", while "Subject : Hi" gives nothing.
    if (line.size() <= colon || line.at(colon) != u':' ||
        !QStringView(line).left(colon).startsWith(name, Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    qsizetype begin = colon + 1;
    qsizetype end = line.size();
    while (begin < end && IsWhiteSpace(line.at(begin))) {
        ++begin;
    }
    while (end > begin && IsWhiteSpace(line.at(end - 1))) {
        --end;
    }
    return line.mid(begin, end - begin);
}

QString SortKeyText(qint64 value) {
    constexpr qint64 kLargest = std::numeric_limits<qint32>::max();
    return marelkon::HexPadded(static_cast<qint32>(qBound<qint64>(0, value, kLargest)), 8);
}

QString WideSortKeyText(qint64 value) {
    // 255 becomes "00000000000000FF"; a negative value counts as 0.
    return QString::number(std::max<qint64>(value, 0), 16).toUpper().rightJustified(16, u'0');
}

QString DateSortKeyText(const QString& dateHeader) {
    const std::optional<qint64> seconds = ParseMailDate(TextFromWire(dateHeader));
    // An unparseable date gives an empty key. The bias keeps a date a day before 1970 (-86400
    // seconds) positive and below the 1970 keys.
    return seconds ? WideSortKeyText(*seconds + kDateKeyBias) : QString();
}

} // namespace kontoblick
