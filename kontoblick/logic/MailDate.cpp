/*
 * Reads a date header into UTC seconds and formats seconds for the list. Parenthesised comments
 * are removed first. One regular expression then takes the day, month name, year, time and zone,
 * and helper functions turn the month, short years and zone into numbers. The time is read as if
 * it were UTC, and the zone's offset is subtracted.
 */
#include "MailDate.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace kontoblick {

namespace {

// Tracks nesting by depth; a ")" with no open "(" is kept as text. "... +0200 (CEST)" leaves a
// trailing space, which the pattern allows.
QString WithoutComments(QStringView text) {
    QString result;
    int depth = 0;
    for (const QChar c : text) {
        if (c == u'(') {
            ++depth;
        } else if (c == u')' && depth > 0) {
            --depth;
        } else if (depth == 0) {
            result += c;
        }
    }
    return result;
}

// Compares the three letters the pattern captured, so "June" and "Sept." count as "Jun" and "Sep".
// An unknown name gives 0.
int MonthNumber(QStringView name) {
    static const QStringView kMonths[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                          u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    for (int month = 0; month < 12; ++month) {
        if (name.compare(kMonths[month], Qt::CaseInsensitive) == 0) {
            return month + 1;
        }
    }
    return 0;
}

// Offset east of UTC in minutes; obsolete and unknown zone names count as
// UTC ("-0000", RFC 5322 section 4.3).
int ZoneMinutes(QStringView zone) {
    // "+0130" gives 90 minutes and "-0500" gives -300.
    if (zone.size() == 5 && (zone.at(0) == u'+' || zone.at(0) == u'-')) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(3, 2).toInt();
        const int offset = hours * 60 + minutes;
        return zone.at(0) == u'-' ? -offset : offset;
    }
    struct Named {
        QStringView name;
        int hours;
    };
    static const Named kZones[] = {{u"EST", -5}, {u"EDT", -4}, {u"CST", -6}, {u"CDT", -5},
                                   {u"MST", -7}, {u"MDT", -6}, {u"PST", -8}, {u"PDT", -7}};
    for (const Named& named : kZones) {
        if (zone.compare(named.name, Qt::CaseInsensitive) == 0) {
            return named.hours * 60;
        }
    }
    return 0;
}

// "01" gives 2001, "99" gives 1999 and "101" gives 2001; four digits stand as written.
int FullYear(QStringView digits) {
    const int year = digits.toInt();
    if (digits.size() == 2) {
        return year < 50 ? 2000 + year : 1900 + year;
    }
    if (digits.size() == 3) {
        return 1900 + year;
    }
    return year;
}

} // namespace

std::optional<qint64> ParseMailDate(QStringView text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(?:[A-Za-z]+\s*,)?\s*(\d{1,2})\s+([A-Za-z]{3})[A-Za-z]*\.?\s+(\d{2,4})\s+)"
        R"((\d{1,2})\s*:\s*(\d{2})(?:\s*:\s*(\d{2}))?\s*([+-]\d{4}|[A-Za-z]{1,5})?\s*$)"));
    const QString plain = WithoutComments(text);
    const QRegularExpressionMatch match = pattern.match(plain);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int month = MonthNumber(match.capturedView(2));
    const QDate date(FullYear(match.capturedView(3)), month, match.capturedView(1).toInt());
    // A leap second counts as the second before it.
    const int seconds = std::min(match.capturedView(6).toInt(), 59);
    const QTime time(match.capturedView(4).toInt(), match.capturedView(5).toInt(), seconds);
    // An unknown month gives 0, which also makes the date invalid. Dates such as 31 February are
    // refused.
    if (month == 0 || !date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    const QDateTime local(date, time, Qt::UTC);
    // "18:23 +0200" is read as 18:23 UTC; subtracting 120 minutes gives 16:23 UTC.
    return local.toSecsSinceEpoch() - qint64{ZoneMinutes(match.capturedView(7))} * 60;
}

QString FormatMailDate(qint64 seconds, const QTimeZone& zone) {
    return QDateTime::fromSecsSinceEpoch(seconds, zone)
        .toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

} // namespace kontoblick
