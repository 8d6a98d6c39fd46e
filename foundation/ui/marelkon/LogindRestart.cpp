#include "marelkon/LogindRestart.h"

#include <QDBusConnection>
#include <QDBusInterface>

namespace marelkon {

void LogindRestart::ExitWindows(int flags) {
    QString method;
    if ((flags & ExitWindowsFlag::kReboot) != 0) {
        method = QStringLiteral("Reboot");
    } else if ((flags & ExitWindowsFlag::kShutdown) != 0) {
        method = QStringLiteral("PowerOff");
    } else {
        return;
    }
    QDBusInterface manager(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
    // The result is not checked, as with the platform call this stands for.
    manager.call(method, true);
}

} // namespace marelkon
