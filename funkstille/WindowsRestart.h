// Restarting the system after a change of the start type, through the
// foundation's SystemRestart seam (logind here; a recording fake in tests).
#pragma once

namespace funkstille {

// Enables the shutdown right first on the NT family, then asks the system to
// log off, shut down or restart (marelkon::ExitWindowsFlag). The result is
// not checked: by then the window is closing anyway.
void RestartWindows(int flags);

// Enables the process's shutdown right where the platform has one; a no-op
// elsewhere. Nothing is reported.
void EnableShutdownPrivilege();

} // namespace funkstille
