/*
 * Opens an address through the desktop's default handler, or by trying the commands in BROWSER one
 * after another until one starts.
 */
#include "BrowserLauncher.h"

#include "marelkon/Shell.h"

#include <QProcess>
#include <QStringList>

namespace kontoblick {

bool OpenInBrowser(const QUrl& url) {
    // FullyEncoded keeps spaces and other special characters percent-encoded, so the address stays
    // one argument.
    const QString address = url.toString(QUrl::FullyEncoded);
    const QString browsers = qEnvironmentVariable("BROWSER");
    // With BROWSER unset or blank, the default handler is used and success is reported whatever
    // its outcome.
    if (browsers.trimmed().isEmpty()) {
        marelkon::ShellOpen(address, marelkon::ShowCommand::kNormal);
        return true;
    }
    for (const QString& command : browsers.split(u':', Qt::SkipEmptyParts)) {
        QStringList arguments = QProcess::splitCommand(command);
        if (arguments.isEmpty()) {
            continue;
        }
        const QString program = arguments.takeFirst();
        bool placed = false;
        // Every "%s" in every argument is replaced, and only when none had one is the address
        // appended: "firefox --new-tab" runs firefox with --new-tab and then the address.
        for (QString& argument : arguments) {
            if (argument.contains(QStringLiteral("%s"))) {
                argument.replace(QStringLiteral("%s"), address);
                placed = true;
            }
        }
        if (!placed) {
            arguments.append(address);
        }
        if (QProcess::startDetached(program, arguments)) {
            return true;
        }
    }
    return false;
}

} // namespace kontoblick
