/*
 * Matches the connection count to the process's open-file limit. When the soft limit is too low it
 * is raised, up to the hard limit, and if that is still not enough the connection count is reduced
 * instead.
 */
#include "dienst/program/OpenFileLimit.h"

#include <algorithm>
#include <sys/resource.h>

namespace tarnpost::service {

int FitConnectionsToFileLimit(int wanted, QString* warning) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        // If the limit cannot be read, the wanted count is returned unchecked.
        return wanted;
    }
    const rlim_t needed = rlim_t(wanted) + kFilesBesideConnections;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        rlimit raised = limit;
        raised.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed) {
        return wanted;
    }
    // Example: with wanted 1000 and soft and hard limits of 512, the raise stays at 512, which is
    // less than needed, so 512 minus kFilesBesideConnections connections are allowed, and never
    // fewer than one. The warning is written only on this path, so `warning` must point to a
    // string whenever the limit can fall short.
    const int fitting =
        std::max(1, int(std::min<rlim_t>(limit.rlim_cur, needed)) - kFilesBesideConnections);
    *warning = QStringLiteral("Nur %1 offene Dateien erlaubt (LimitNOFILE): höchstens %2 "
                              "Verbindungen statt %3 (max-connections).")
                   .arg(limit.rlim_cur)
                   .arg(fitting)
                   .arg(wanted);
    return fitting;
}

} // namespace tarnpost::service
