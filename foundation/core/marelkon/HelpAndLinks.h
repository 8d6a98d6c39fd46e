// The program's help pages, the maker's web site and the two links of the
// about boxes.
#pragma once

#include <QString>

namespace marelkon {

// The maker's web host (without scheme) and support address, from the build.
[[nodiscard]] QString MakerWebHost();
[[nodiscard]] QString MakerSupportAddress();

// The first existing plain file of index.htm, index.html, hilfe.htm,
// hilfe.html, then the same four in the sub-folder "hilfe", relative to
// `programFolder` (ending in a separator); empty when none exists.
[[nodiscard]] QString FindHelpFile(const QString& programFolder);
// FindHelpFile(AppPath()).
[[nodiscard]] QString FindHelpFile();

// Opens the help page, or tells the user that there is none.
void ShowHelp();

// Opens the maker's web site, maximised.
void OpenMakerSite();

// "<maker host>/?find_update&app=<name>&ver=<version>&win=<os version>", all
// lower case.
[[nodiscard]] QString UpdateQueryAddress();
void CheckForUpdate();

// "mailto:<support>?subject=Ihre Software <name> (V<short version>) unter
// Windows <os version>".
[[nodiscard]] QString MakerMailAddress();
void MailToMaker();

} // namespace marelkon
