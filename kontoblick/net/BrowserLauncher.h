// Opens an address in the user's web browser: the command named by the
// variable BROWSER when it is set (a ":"-separated list, the first that
// starts is taken; "%s" in it stands for the address, else the address is
// its last argument), otherwise the desktop's default handler (Shell seam).
// The command is started directly, never through a shell, so nothing in the
// address can become a command.
#pragma once

#include <QString>
#include <QUrl>

namespace kontoblick {

// False when BROWSER is set and none of its commands could be started.
bool OpenInBrowser(const QUrl& url);

} // namespace kontoblick
