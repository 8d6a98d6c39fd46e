/*
 * Both functions reach the SystemRestart service installed at startup; the shutdown right is
 * requested only on the NT family.
 */
#include "WindowsRestart.h"

#include "marelkon/OsVersion.h"
#include "marelkon/SystemRestart.h"

namespace funkstille {

void RestartWindows(int flags) {
    if (marelkon::IsWinNT()) {
        EnableShutdownPrivilege();
    }
    marelkon::Service<marelkon::SystemRestart>().ExitWindows(flags);
}

void EnableShutdownPrivilege() {
    marelkon::Service<marelkon::SystemRestart>().EnableShutdownPrivilege();
}

} // namespace funkstille
