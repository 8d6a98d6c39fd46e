// The service running inside the test process on a free loopback port,
// with a temporary SQLite database (or a given PostgreSQL database), a
// temporary outbox, a hand-set clock and the cheapest password hash. Tests
// of the service and of Tarnpost's protocol layer talk to it over real HTTP.
//
//   ServiceFixture service;
//   QVERIFY(service.Start());
//   qputenv for the client: service.ClientEnvironment()
//   service.Send("reqpw", {"max@example.org"});
//   QString password = service.LatestPassword("max@example.org");
//
// Restart() stops the service and starts it again on the same port,
// database and outbox. Destroying the fixture stops the service.
#pragma once

#include "dienst/program/ServiceHost.h"
#include "dienst/testing/ManualClock.h"
#include "dienst/testing/ServiceClient.h"

#include <QMap>
#include <QTemporaryDir>

#include <memory>

namespace tarnpost::service::testing {

class ServiceFixture {
public:
    ServiceFixture();
    ~ServiceFixture();
    ServiceFixture(const ServiceFixture&) = delete;
    ServiceFixture& operator=(const ServiceFixture&) = delete;

    // Change before Start() (or between Stop() and Start()).
    [[nodiscard]] ServiceSettings& Settings() { return settings_; }

    [[nodiscard]] bool Start(QString* error = nullptr);
    void Stop();
    [[nodiscard]] bool Restart(QString* error = nullptr);
    [[nodiscard]] bool IsRunning() const { return host_ != nullptr; }

    [[nodiscard]] quint16 Port() const;
    [[nodiscard]] QUrl BaseUrl() const; // "http://127.0.0.1:<port>"
    // The environment that points a Tarnpost client at this service.
    [[nodiscard]] QMap<QString, QString> ClientEnvironment() const;

    [[nodiscard]] ManualClock& Clock() { return clock_; }
    HousekeepingResult RunHousekeeping();
    // The running service's store, for levels and free counts.
    [[nodiscard]] AccountStore& Store();

    // One request as Tarnpost would send it.
    HttpResult Send(const QString& command, const QStringList& values);
    // The reply code of that request, or -1 without a proper reply.
    int Code(const QString& command, const QStringList& values);

    [[nodiscard]] QString OutboxPath() const { return settings_.outbox; }
    // The mails in the outbox, oldest first.
    [[nodiscard]] QStringList Mails() const;
    // The password in the newest password mail to `mainAddress`, or empty.
    [[nodiscard]] QString LatestPassword(const QString& mainAddress) const;
    // Requests a password for `mainAddress` and returns it (empty on failure).
    QString OpenAccount(const QString& mainAddress);

private:
    QTemporaryDir dir_;
    ServiceSettings settings_;
    ManualClock clock_;
    std::unique_ptr<ServiceHost> host_;
};

} // namespace tarnpost::service::testing
