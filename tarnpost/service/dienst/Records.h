// The rows the service keeps: accounts keyed by their main address, and the
// forwarding addresses that belong to them.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace tarnpost::service {

// Account levels as the client names them: Probe, Bronze, Silber, Gold.
inline constexpr int kTrialLevel = 0;
[[nodiscard]] constexpr bool IsKnownLevel(int level) {
    return level == 0 || level == 100 || level == 250 || level == 1000;
}

struct Account {
    QString mainAddress;  // normalised (lower case)
    QString passwordHash; // Argon2id string; empty until a mailed password is first used
    QString pendingHash;  // the last mailed password, valid beside the current one
    int level = kTrialLevel;
    int freeCount = 0; // addresses the account may still create
};

struct AddressRecord {
    QString address;             // local part "@" domain, normalised
    QString account;             // main address of the owner
    std::optional<QDate> expiry; // forwarding ends when this day is over
    qint64 createdAt = 0;        // seconds since the epoch
};

} // namespace tarnpost::service
