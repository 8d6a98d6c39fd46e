// Hexadecimal and byte-size texts, clamping and counting.
#pragma once

#include <QString>

namespace marelkon {

// Upper-case hex digits of `value` (negative values as 32-bit two's
// complement), filled with "0" on the left to `width`; never shortened.
[[nodiscard]] QString HexPadded(qint32 value, int width);

// "50 KB", "1,5 KB", "1023 Byte": the size in the largest fitting unit
// (Byte, KB, MB, GB, TB; powers of 1024) with up to `decimals` decimals,
// exactly that many when fixedDecimals, with the locale's decimal separator
// (QLocale()).
[[nodiscard]] QString FormatByteSize(double bytes, int decimals, bool fixedDecimals);

// `value` when low <= value <= high, else `fallback`.
[[nodiscard]] qint32 ClampLong(qint32 value, qint32 low, qint32 high, qint32 fallback);

void IncLong(qint32& counter);
void DecLong(qint32& counter);

} // namespace marelkon
