// Programs a test starts beside itself (a bus, an X server, a tray): they end
// with the test process even when it dies, are stopped politely first, and
// name what they set up (an address, a display) on their first output line.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

#include <csignal>
#include <sys/prctl.h>

namespace marelkon::testing {

inline void EndWithThisProcess(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

inline void StopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The first line the program writes, trimmed; empty when none came in time
// or the program ended first.
inline QString ReadFirstLine(QProcess& process, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!process.canReadLine() && !deadline.hasExpired() &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace marelkon::testing
