// Removing the blanks at the ends of a text, as the programs' fields are
// stored "without leading and trailing blanks".
#pragma once

#include <QString>

namespace marelkon {

// `text` without the blanks (U+0020) at either end. Tabs, line ends and other
// white space stay: only the blank counts, unlike QString::trimmed().
[[nodiscard]] QString TrimBlanks(const QString& text);

} // namespace marelkon
