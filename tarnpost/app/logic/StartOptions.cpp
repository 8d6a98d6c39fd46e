/*
 * Joins the arguments with blanks and reads that one line as a hidden start, a self-restart, or a
 * request for the address menu.
 */
#include "tarnpost/app/StartOptions.h"

#include "marelkon/BlankTrim.h"

namespace tarnpost {

QString CommandLineText(const QStringList& arguments) {
    return arguments.join(u' ');
}

bool StartsHidden(const QString& commandLine) {
    return marelkon::TrimBlanks(commandLine)
               .compare(QStringLiteral("/AUTOSTART"), Qt::CaseInsensitive) == 0;
}

bool IsPhoenixRestart(const QString& commandLine) {
    // Exact and case-sensitive: "/PHOENIX" or surrounding blanks do not count.
    return commandLine == QStringLiteral("/phoenix");
}

} // namespace tarnpost

namespace tarnpost {

bool AsksForAddressMenu(const QString& commandLine) {
    return commandLine.split(u' ', Qt::SkipEmptyParts).contains(QStringLiteral("--menu"));
}

} // namespace tarnpost
