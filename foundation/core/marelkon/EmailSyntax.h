// The programs' lenient e-mail syntax check.
#pragma once

#include <QString>

namespace marelkon {

// True when the first "@" is neither the first nor the last character and
// every character (lower-cased) is a to z, 0 to 9, "-", ".", "_" or "@".
// Several "@", doubled or missing dots are accepted.
[[nodiscard]] bool IsValidEmailSyntax(const QString& text);

} // namespace marelkon
