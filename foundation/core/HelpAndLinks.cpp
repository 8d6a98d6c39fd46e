/*
 * Locates the local HTML help, opens the maker's site, sends an update query and starts a support
 * mail. Each action builds an address or path and hands it to `ShellOpen`. The update query and
 * the mail subject carry the program name, its version and the OS version.
 */
#include "marelkon/HelpAndLinks.h"

#include "MakerConfig.h"
#include "marelkon/Dialogs.h"
#include "marelkon/MessageTemplates.h"
#include "marelkon/OsVersion.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/ProgramPaths.h"
#include "marelkon/Shell.h"
#include "marelkon/VersionText.h"

namespace marelkon {

QString MakerWebHost() {
    return QString::fromUtf8(kMakerWebHost);
}

QString MakerSupportAddress() {
    return QString::fromUtf8(kMakerSupportAddress);
}

// The program folder is searched before its "hilfe" subfolder. Within each, "index" comes before
// "hilfe" and ".htm" before ".html". The first of these eight files that exists wins; if none
// exists, the result is empty.
QString FindHelpFile(const QString& programFolder) {
    const QString subFolders[] = {QString(), QStringLiteral("hilfe") + PathSeparator()};
    const QString baseNames[] = {QStringLiteral("index"), QStringLiteral("hilfe")};
    const QString endings[] = {QStringLiteral(".htm"), QStringLiteral(".html")};
    for (const QString& subFolder : subFolders) {
        for (const QString& baseName : baseNames) {
            for (const QString& ending : endings) {
                const QString candidate = programFolder + subFolder + baseName + ending;
                if (FileExists(candidate)) {
                    return candidate;
                }
            }
        }
    }
    return {};
}

QString FindHelpFile() {
    return FindHelpFile(AppPath());
}

void ShowHelp() {
    const QString path = FindHelpFile();
    // Without a help file the user gets a notice and nothing is opened.
    if (path.isEmpty()) {
        MessageBox(QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ..."),
                   MessageStyle::kInformation);
        return;
    }
    ShellOpen(path, ShowCommand::kHide);
}

void OpenMakerSite() {
    ShellOpen(MakerWebHost(), ShowCommand::kMaximized);
}

QString UpdateQueryAddress() {
    // `FormatMessage` fills %1 to %3 and then expands backslash escapes. The whole address,
    // program name included, is lower-cased.
    const QString query = MakerWebHost() + QStringLiteral("/?find_update&app=%1&ver=%2&win=%3");
    return FormatMessage(query, CurrentProgram().displayName, VersionText(VersionFlag::kPlain),
                         WindowsVersionText())
        .toLower();
}

void CheckForUpdate() {
    ShellOpen(UpdateQueryAddress(), ShowCommand::kHide);
}

QString MakerMailAddress() {
    // Builds a mailto link whose subject names the program, its short version and the OS name and
    // version.
    return QStringLiteral("mailto:") + MakerSupportAddress() + QStringLiteral("?subject=") +
           QStringLiteral("Ihre Software ") + CurrentProgram().displayName +
           VersionText(VersionFlag::kShortForm) + QStringLiteral(" unter ") +
           OperatingSystemName() + u' ' + WindowsVersionText();
}

void MailToMaker() {
    ShellOpen(MakerMailAddress(), ShowCommand::kHide);
}

} // namespace marelkon
