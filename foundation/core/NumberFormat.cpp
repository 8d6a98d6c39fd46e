/*
 * Formats numbers for display: padded upper-case hex, byte sizes with binary units and locale
 * decimals, and clamping with a fallback value.
 */
#include "marelkon/NumberFormat.h"

#include <QLocale>

#include <cmath>

namespace marelkon {

QString HexPadded(qint32 value, int width) {
    // Negative values appear as their 32-bit two's complement, so −1 gives "FFFFFFFF". `width` is
    // only a minimum; longer output is never cut.
    const QString digits = QString::number(static_cast<quint32>(value), 16).toUpper();
    return digits.size() >= width ? digits : QString(width - digits.size(), u'0') + digits;
}

QString FormatByteSize(double bytes, int decimals, bool fixedDecimals) {
    struct Unit {
        int shift;
        const char* name;
    };
    // Checked from largest to smallest against powers of two; anything below 1024 stays in "Byte".
    // For example, 1536 with 2 optional decimals gives "1.50", shown as "1.5 KB".
    static constexpr Unit kUnits[] = {{40, "TB"}, {30, "GB"}, {20, "MB"}, {10, "KB"}};
    int shift = 0;
    QString unit = QStringLiteral("Byte");
    for (const Unit& candidate : kUnits) {
        if (bytes >= std::ldexp(1.0, candidate.shift)) {
            shift = candidate.shift;
            unit = QString::fromLatin1(candidate.name);
            break;
        }
    }
    const double value = bytes / std::ldexp(1.0, shift);
    const QLocale locale;
    QString number = locale.toString(value, 'f', decimals);
    // Group separators are removed, so large values show no thousands grouping.
    number.remove(locale.groupSeparator());
    if (!fixedDecimals && decimals > 0) {
        // Optional decimals: drop trailing zeros, then a bare separator.
        while (number.endsWith(u'0')) {
            number.chop(1);
        }
        if (number.endsWith(locale.decimalPoint())) {
            number.chop(locale.decimalPoint().size());
        }
    }
    return number + u' ' + unit;
}

qint32 ClampLong(qint32 value, qint32 low, qint32 high, qint32 fallback) {
    return (value >= low && value <= high) ? value : fallback;
}

void IncLong(qint32& counter) {
    ++counter;
}

void DecLong(qint32& counter) {
    --counter;
}

} // namespace marelkon
