// What the command line asks of a starting Tarnpost. The command line is the
// program's arguments joined by blanks, as one text.
//   "/AUTOSTART"  (any case, blanks around it allowed) starts hidden: the
//                 autostart entry passes it.
//   "/phoenix"    (exactly) opens the options page: the program passes it to
//                 itself when it restarts after the proxy switch.
//   "--menu"      (a word of its own) opens the address menu, also when it
//                 is handed to the running Tarnpost by a later start.
#pragma once

#include <QString>
#include <QStringList>

namespace tarnpost {

[[nodiscard]] QString CommandLineText(const QStringList& arguments);
[[nodiscard]] bool StartsHidden(const QString& commandLine);
[[nodiscard]] bool IsPhoenixRestart(const QString& commandLine);
[[nodiscard]] bool AsksForAddressMenu(const QString& commandLine);

} // namespace tarnpost
