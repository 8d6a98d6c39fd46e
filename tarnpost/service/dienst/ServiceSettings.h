// Everything the service is told at start. Domains, signatures, support
// address and web site default to the values Tarnpost shares, so a Tarnpost
// started without settings talks to a service started without settings.
#pragma once

#include "dienst/PasswordHasher.h"
#include "tarnpost/shared/ServiceDefaults.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace tarnpost::service {

struct DatabaseSettings {
    enum class Driver { Sqlite, Postgresql };
    Driver driver = Driver::Sqlite;
    QString file; // SQLite: the database file, created on first start
    QString host; // PostgreSQL: empty = libpq's default (local socket)
    int port = 5432;
    QString name = QStringLiteral("tarnpost");
    QString user;    // empty = libpq's default; the password comes from
                     // libpq's own sources (~/.pgpass, PGPASSFILE), never
                     // from the command line
    QString options; // libpq connection options, e.g. "sslmode=require"
};

struct HttpLimits {
    int maxRequestHeadBytes = 8 * 1024; // request line and header fields together
    int maxConnections = 64;
    int requestTimeoutMs = 15'000; // for a whole request, and idle between requests
};

struct ServiceSettings {
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8471; // 0 = any free port
    QString portFile;    // where to write the port once listening

    DatabaseSettings database;

    QString outbox;      // folder for outgoing mail as files
    QString mailCommand; // when set: sendmail-compatible command instead
    QString mailFrom;    // sender of the service's mail

    QStringList domains{shared::kDomain1.defaultValue, shared::kDomain2.defaultValue};
    QByteArray querySignature = shared::kQuerySignature.defaultValue.latin1();
    QByteArray responseSignature = shared::kResponseSignature.defaultValue.latin1();
    QString support = shared::kSupport.defaultValue;
    QString website = shared::kWebsite.defaultValue;

    // The newest Tarnpost: by default the one of this build.
    QString versionLine = QStringLiteral("%1.%2")
                              .arg(shared::kTarnpostReleaseMajor)
                              .arg(shared::kTarnpostReleaseMinor);
    QString news = DefaultNews();

    int newAccountLevel = 0; // Probe
    int newAccountFree = 20;
    int settleSeconds = 60; // a new address cannot be deleted this soon
    int reminderDays = 3;   // reminder before the expiry date

    // Not settable from outside: tests shorten or cheapen them.
    int housekeepingIntervalMs = 60'000;
    HashCost hashCost = HashCost::Interactive();
    HttpLimits http;

    [[nodiscard]] static QString DefaultNews();
    [[nodiscard]] static QString DefaultDataFolder();
    // Paths under DefaultDataFolder() for whatever was left empty.
    void FillDefaultPaths();
    [[nodiscard]] QString EffectiveMailFrom() const;
};

// A German description of the first setting that cannot work, or the empty
// text when all can.
[[nodiscard]] QString CheckSettings(const ServiceSettings& settings);

} // namespace tarnpost::service
