/*
 * Converts expiry dates between QDate and the eight-character DD.MM.YY wire form: parsing checks
 * where the dots are, reads each two-digit field from ASCII digits only, and leaves impossible
 * days to QDate to reject.
 */
#include "dienst/engine/WireDate.h"

namespace tarnpost::service {
namespace {

constexpr int kCentury = 2000;

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

std::optional<int> TwoDigits(QStringView text) {
    if (text.size() != 2 || !IsAsciiDigit(text[0]) || !IsAsciiDigit(text[1])) {
        return std::nullopt;
    }
    // Built from the code units, so "07" gives 7 and no digit outside 0 to 9 gets this far.
    return (text[0].unicode() - u'0') * 10 + (text[1].unicode() - u'0');
}

} // namespace

std::optional<QDate> ParseWireDate(QStringView text) {
    if (text.size() != 8 || text[2] != u'.' || text[5] != u'.') {
        return std::nullopt;
    }
    const auto day = TwoDigits(text.mid(0, 2));
    const auto month = TwoDigits(text.mid(3, 2));
    const auto year = TwoDigits(text.mid(6, 2));
    if (!day || !month || !year) {
        return std::nullopt;
    }
    // "29.02.24" gives 29 February 2024; "31.02.24" gives an invalid QDate and so nullopt.
    const QDate date(kCentury + *year, *month, *day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QString FormatWireDate(QDate date) {
    return date.toString(QStringLiteral("dd.MM.yy"));
}

} // namespace tarnpost::service
