// A throw-away PostgreSQL server for tests: initdb into a temporary folder,
// started with pg_ctl on a free loopback port (trust authentication, no
// fsync), stopped and removed by the destructor. PostgreSQL refuses to run
// as root, so under root the server runs as the user "nobody". Every step
// is bounded in time; when one fails, SkipReason() says why and the tests
// skip.
#pragma once

#include "dienst/ServiceSettings.h"

#include <QTemporaryDir>

namespace tarnpost::service::testing {

class PostgresCluster {
public:
    PostgresCluster() = default;
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    [[nodiscard]] bool Start();
    // Stops the running server (fast shutdown: sessions end) and starts it
    // again on the same port and data, for tests of a database restart.
    [[nodiscard]] bool StopServer();
    [[nodiscard]] bool StartServer();
    [[nodiscard]] const QString& SkipReason() const { return skipReason_; }

    // A new, empty database on the cluster, ready for the service.
    [[nodiscard]] bool CreateDatabase(const QString& name, DatabaseSettings* settings);

private:
    bool RunTool(const QString& tool, const QStringList& arguments, int timeoutMs);
    bool RunServer();

    QTemporaryDir dir_;
    QString binDir_;
    quint16 port_ = 0;
    bool running_ = false;
    bool asNobody_ = false;
    QString skipReason_;
};

} // namespace tarnpost::service::testing
