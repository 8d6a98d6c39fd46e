// The reversible scrambling under which passwords and other private values
// are stored in the settings.
//
// A scrambled text holds 4 upper-case hex digits per character and a final
// group with the random 16-bit key. Character group i: bits 15..12 and 3..0
// random nibbles, bits 11..4 the Windows-1252 code XOR the low byte of
// round(key / 2^(i AND 7)) (ties to even). The key and nibbles come from the
// program's RandomSource, reseeded from the clock before each scrambling.
#pragma once

#include <QString>

namespace marelkon {

// scramble = true: the scrambled form of `text`. A text with a character that
// Windows-1252 cannot hold cannot be stored this way: the result is then a
// null QString (isNull()), and the caller refuses the input with a message
// (CharactersOutsideWindows1252 names the characters).
//
// scramble = false: the plain text of a scrambled text. A text that is not a
// scrambled one is read group by group from each group's leading hex digits
// and never fails.
[[nodiscard]] QString ScrambleText(const QString& text, bool scramble);

} // namespace marelkon
