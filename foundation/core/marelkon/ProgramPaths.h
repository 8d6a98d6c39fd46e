// The program's folder and file, and the existence test for plain files.
//
// Paths use the platform's separator: WithBackslash appends "/" here and "\"
// on Windows, so AppPath() + "hilfe" + separator + "index.htm" works on both.
#pragma once

#include <QString>

namespace marelkon {

// The platform's path separator ("/" here).
[[nodiscard]] QChar PathSeparator();

// `path` with a separator appended unless it already ends in one; an empty
// path becomes a lone separator.
[[nodiscard]] QString WithBackslash(const QString& path);

// The folder of the program file, ending in a separator.
[[nodiscard]] QString AppPath();

// The program file itself. On Windows AppPath + base name + ".exe"; here the
// real executable, which has no extension.
[[nodiscard]] QString ExePath();

// True when `path` (wildcards * and ? allowed in its last part) names at least
// one plain file that is not hidden; folders do not count; errors give false.
[[nodiscard]] bool FileExists(const QString& path);

// `path` as one word of a command line: in double quotes when it holds a
// blank or another character that a command line would split or interpret,
// with double quote, backquote, dollar and backslash escaped by a backslash;
// unchanged otherwise.
[[nodiscard]] QString QuotedCommandArgument(const QString& path);

} // namespace marelkon
