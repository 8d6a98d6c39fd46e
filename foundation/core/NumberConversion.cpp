/*
 * Converts text to numbers and rounds doubles. `LeadingNumber` reads a decimal number at the start
 * of the text, `LeadingDigitsValue` reads leading digits and saturates, and `RoundHalfEven` rounds
 * to `qint32` with clamping.
 */
#include "marelkon/NumberConversion.h"

#include <QString>

#include <cmath>
#include <limits>

namespace marelkon {

namespace {

bool IsDigit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

} // namespace

// Example: "  -3.5d2xyz" skips the blanks, takes "-3.5", then appends "E2", giving -350. An
// exponent marker without digits is ignored, so "7e" gives 7. Text without any digit gives 0.
double LeadingNumber(QStringView text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    const auto skipDigits = [&](qsizetype from) {
        while (from < n && IsDigit(text[from])) {
            ++from;
        }
        return from;
    };
    const qsizetype intEnd = skipDigits(i);
    qsizetype end = intEnd;
    bool anyDigit = intEnd > i;
    if (end < n && text[end] == u'.') {
        const qsizetype fracEnd = skipDigits(end + 1);
        anyDigit = anyDigit || fracEnd > end + 1;
        end = fracEnd;
    }
    if (!anyDigit) {
        return 0.0;
    }
    QString number = text.mid(start, end - start).toString();
    if (end < n && (text[end].toUpper() == u'E' || text[end].toUpper() == u'D')) {
        qsizetype j = end + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) {
            ++j;
        }
        const qsizetype expEnd = skipDigits(j);
        if (expEnd > j) {
            // Copies the exponent's sign together with its digits, so "e-3" becomes "E-3".
            number += u'E' + text.mid(end + 1, expEnd - end - 1).toString();
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0.0;
}

qint64 LeadingDigitsValue(QStringView text) {
    qint64 value = 0;
    for (const QChar ch : text) {
        if (!IsDigit(ch)) {
            break;
        }
        const int digit = ch.unicode() - u'0';
        // Checked before multiplying. A value that would pass the `qint64` maximum returns that
        // maximum instead.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return std::numeric_limits<qint64>::max();
        }
        value = value * 10 + digit;
    }
    return value;
}

qint32 RoundHalfEven(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // Ties go to even, so 2.5 gives 2 and 3.5 gives 4. Results outside the `qint32` range,
    // infinities included, are clamped to its limits.
    const double rounded = std::nearbyint(value); // default mode: to nearest, ties to even
    if (rounded >= static_cast<double>(std::numeric_limits<qint32>::max())) {
        return std::numeric_limits<qint32>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<qint32>::min())) {
        return std::numeric_limits<qint32>::min();
    }
    return static_cast<qint32>(rounded);
}

} // namespace marelkon
