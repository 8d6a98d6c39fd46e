// Ends the event loop cleanly on SIGTERM and SIGINT (systemd, Ctrl+C), so
// the database is closed properly. The signal handler only writes a byte to
// a socket pair; the quit happens on the event loop.
#pragma once

namespace tarnpost::service {

// Call once, after the QCoreApplication exists. False when the signal
// handlers could not be installed.
bool QuitOnTerminationSignals();

} // namespace tarnpost::service
