// Every connection is an open file. The service raises its own limit of
// open files (the soft one, up to the hard one that systemd or the shell
// allows) so that `max-connections` fit, and lowers `max-connections` to
// what fits when it cannot: running out of file descriptors would stop it
// from accepting anyone at all.
#pragma once

#include <QString>

namespace tarnpost::service {

// Files the service needs beside its connections: database, mail, logs, pipes.
inline constexpr int kFilesBesideConnections = 256;

// The number of connections that fit, `wanted` at most; `warning` says
// why fewer (else it stays empty).
[[nodiscard]] int FitConnectionsToFileLimit(int wanted, QString* warning);

} // namespace tarnpost::service
