// Everything the service is told at start. Domains, signatures, support
// address and web site default to the values Tarnpost shares, so a Tarnpost
// started without settings talks to a service started without settings.
#pragma once

#include "dienst/engine/PasswordHasher.h"
#include "tarnpost/shared/ServiceDefaults.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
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
    // SQLite: the group that may read the file besides the service's user,
    // for the mail server's lookups (see MailLookup.h); empty = nobody.
    QString lookupGroup;
};

struct HttpLimits {
    int maxRequestHeadBytes = 8 * 1024; // request line and header fields together
    int maxConnections = 8192;          // idle keep-alive connections make room beyond it
    int maxConnectionsPerClient = 16;   // per client network (trusted proxies exempt)
    // From the moment a connection waits for a request to its whole head.
    int requestTimeoutMs = 3'000;
    // Waiting for the next request on a kept-alive connection, in total over
    // the connection's life: an answer does not refill it.
    int keepAliveIdleMs = 5'000;
    int maxRequestsPerConnection = 100;
    int workerThreads = 0;           // hashing and database work; 0 = one per core
    int mailThreads = 4;             // commands that send mail, and the housekeeping
    QList<QHostAddress> exemptPeers; // not counted per client: the trusted proxies
};

// Limits against password-mail floods and guessed log-ons.
struct AbuseLimits {
    int passwordRequestsPerAddress = 3; // per main address and window
    int passwordRequestsPerClient = 20; // per client network and window
    int passwordRequestsTotal = 500;    // password mails in all per window
    int passwordRequestWindowSeconds = 3600;
    int pendingPasswordSeconds = 24 * 3600;   // a mailed password stays valid this long
    int unusedAccountSeconds = 7 * 24 * 3600; // never logged on to: removed after this
    int freeLogonFailures = 5;                // per account before the back-off starts
    int freeClientLogonFailures = 30;         // per client network before the back-off starts
    int maxLogonDelaySeconds = 900;           // the back-off doubles up to this
    int logonFailureMemorySeconds = 3600;     // failures older than this are forgotten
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

    AbuseLimits abuse;
    // Reverse proxies whose X-Forwarded-For names the real client.
    QList<QHostAddress> trustedProxies;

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
