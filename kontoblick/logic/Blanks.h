// Removing blanks (code 32 only, not tabs or line ends) at both ends of a
// text, as the programs' inputs and replies are trimmed.
#pragma once

#include <QString>

namespace kontoblick {

[[nodiscard]] inline QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ') {
        ++first;
    }
    while (last > first && text.at(last - 1) == u' ') {
        --last;
    }
    return text.mid(first, last - first);
}

} // namespace kontoblick
