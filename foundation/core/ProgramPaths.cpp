/*
 * Builds the program's folder and executable paths with native separators, tests whether a path or
 * wildcard pattern matches an existing file, and wraps command arguments in double quotes when a
 * character among a fixed set calls for it.
 */
#include "marelkon/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace marelkon {

QChar PathSeparator() {
#ifdef Q_OS_WIN
    return u'\\';
#else
    return u'/';
#endif
}

// Appends the platform separator, which is '/' outside Windows, only when it is not already last,
// so "C:\App" and "C:\App\" both give "C:\App\".
QString WithBackslash(const QString& path) {
    return path.endsWith(PathSeparator()) ? path : path + PathSeparator();
}

QString AppPath() {
    return WithBackslash(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

QString ExePath() {
#ifdef Q_OS_WIN
    // The path is rebuilt from the folder and the complete base name, so it always ends in ".exe":
    // "my.tool.exe" gives base "my.tool" and then "my.tool.exe" again.
    return AppPath() + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
           QStringLiteral(".exe");
#else
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
#endif
}

bool FileExists(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    // Converted to '/' first so QFileInfo splits "C:\dir\*.txt" into folder "C:/dir" and pattern
    // "*.txt".
    const QFileInfo info(QDir::fromNativeSeparators(path));
    const QString pattern = info.fileName();
    // A path that ends in a separator has no file name and never counts as an existing file.
    if (pattern.isEmpty()) {
        return false;
    }
    // A directory listing of the path, as the pattern may hold wildcards;
    // folders and hidden files do not count.
    const QDir folder = info.dir();
    if (!folder.exists()) {
        return false;
    }
    return !folder.entryList({pattern}, QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}

QString QuotedCommandArgument(const QString& path) {
    static const QString kSpecial = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is always quoted, giving "" so that it still stands as one argument.
    bool needsQuotes = path.isEmpty();
    for (const QChar ch : path) {
        if (kSpecial.contains(ch)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes) {
        return path;
    }
    QString quoted = QStringLiteral("\"");
    for (const QChar ch : path) {
        // Inside the double quotes only these four characters get a backslash, so a"b becomes
        // "a\"b" while a single quote or space passes unchanged.
        if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\') {
            quoted += u'\\';
        }
        quoted += ch;
    }
    return quoted + u'"';
}

} // namespace marelkon
