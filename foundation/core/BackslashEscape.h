// Backslash escapes as text files of the platform write them (desktop
// entries, the registry emulation's hive files).
#pragma once

#include <QString>
#include <QStringView>

namespace marelkon {

// `text` with a backslash before each backslash and each character of
// `escaped`; of those, line feed, carriage return, tab and NUL are written as
// \n, \r, \t and \0, every other one as itself (for example \").
[[nodiscard]] QString BackslashEscaped(const QString& text, QStringView escaped);

} // namespace marelkon
