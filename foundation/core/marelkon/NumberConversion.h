// Conversions from text to numbers as the programs read them: a number from
// the leading characters of a text, and rounding to a 32-bit whole number
// with ties to the even neighbour.
#pragma once

#include <QStringView>
#include <QtGlobal>

namespace marelkon {

// The number that the leading characters of `text` spell: leading blanks and
// tabs are skipped, then an optional sign, digits, an optional "." with
// digits and an optional exponent ("E" or "D", sign, digits). Anything after
// that is ignored; a text without a leading number gives 0.
[[nodiscard]] double LeadingNumber(QStringView text);

// The value of the leading decimal digits of `text` (no sign, no blanks);
// 0 when the text does not start with a digit. Saturates at the int64 limit.
[[nodiscard]] qint64 LeadingDigitsValue(QStringView text);

// Rounds to the nearest whole number, a tie to the even one (2.5 -> 2,
// 3.5 -> 4), and clamps to the 32-bit signed range; NaN gives 0.
[[nodiscard]] qint32 RoundHalfEven(double value);

} // namespace marelkon
