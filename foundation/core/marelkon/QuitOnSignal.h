// Ends the event loop cleanly on SIGTERM and SIGINT (systemd, the end of a
// desktop session, Ctrl+C), so that what the program still holds (a
// database, settings not yet written) is closed properly. The signal handler
// only writes a byte to a socket pair; the quit happens on the event loop.
#pragma once

namespace marelkon {

// Call after the QCoreApplication exists; a second call changes nothing.
// False when the signal handlers could not be installed.
bool QuitOnTerminationSignals();

} // namespace marelkon
