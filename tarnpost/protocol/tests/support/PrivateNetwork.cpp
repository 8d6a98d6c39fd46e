/*
 * Moves the test process into a new network namespace and brings its loopback interface up,
 * returning an error text or an empty string on success. PrivateNetworkProblem holds that result
 * for the whole process. As root, only the network namespace is unshared. Otherwise a user
 * namespace is created with it, and the current ids are mapped to root inside it. A datagram
 * socket then serves only as a handle for the ioctl calls that read and set the loopback flags.
 */
#include "tarnpost/testing/PrivateNetwork.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnpost::testing {

namespace {

// Reads errno, so it must run right after the failing call, before any other call can change
// errno.
QString SystemError(const char* what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(strerror(errno));
}

// True only when the file opened and every byte of the text was written.
bool WriteProcFile(const char* path, const QByteArray& text) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

QString& PrivateNetworkProblem() {
    // Starts non-empty, so a test whose main never ran EnterPrivateNetwork fails its emptiness
    // check.
    static QString problem = QStringLiteral("EnterPrivateNetwork was not called");
    return problem;
}

QString EnterPrivateNetwork() {
    // Root may create a network namespace directly; no user namespace is needed.
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNET) != 0) {
            return SystemError("unshare(CLONE_NEWNET)");
        }
    } else {
        // Read before unshare, because the maps written below must name the ids from outside the
        // new user namespace.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            return SystemError("unshare(CLONE_NEWUSER | CLONE_NEWNET)");
        }
        // The result is not checked; only the uid and gid maps decide success.
        WriteProcFile("/proc/self/setgroups", "deny");
        // Each map line is "inside outside count": with uid 1000 the text is "0 1000 1", so root
        // inside stands for that one user outside.
        if (!WriteProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1")) {
            return QStringLiteral("cannot map the user into the new namespace");
        }
    }
    // The socket only carries the interface ioctls; SOCK_CLOEXEC keeps it out of servers the test
    // starts later.
    const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0) {
        return SystemError("socket");
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // Read the flags first, so setting them below keeps every other flag the interface already
    // has.
    bool up = ioctl(control, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        up = ioctl(control, SIOCSIFFLAGS, &request) == 0;
    }
    // The error text is built before close(), which could change errno.
    const QString problem = up ? QString() : SystemError("loopback up");
    close(control);
    return problem;
}

} // namespace tarnpost::testing
