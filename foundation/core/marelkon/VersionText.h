// The program's version as text.
#pragma once

#include "marelkon/ProgramIdentity.h"

#include <QString>

namespace marelkon {

namespace VersionFlag {
inline constexpr int kWrapped = 0;       // " (V3.2.37)"
inline constexpr int kPlain = 1;         // "3.2.37"
inline constexpr int kShortForm = 0x100; // revision as a letter: " (V1.0a)", " (V3.2)"
} // namespace VersionFlag

// Low byte 0 wraps as " (V" + version + ")", 1 gives the version alone, any
// other low byte the empty text. With 0x100 a revision of 100 or more becomes
// one lower-case letter (round(revision / 100 + 96), ties to even) and a
// smaller one is left out; without it the revision follows after a ".".
[[nodiscard]] QString VersionText(int flags, const ProgramVersion& version);

// VersionText of the running program (CurrentProgram()).
[[nodiscard]] QString VersionText(int flags);

} // namespace marelkon
