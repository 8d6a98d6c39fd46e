// Reply bodies: the response signature, a colon and the fields. Fields never
// contain ":" except the news at the end of the "auth" reply, which the
// client reads with a limited split.
#pragma once

#include "dienst/Records.h"

#include <QByteArray>
#include <QList>

namespace tarnpost::service {

// "<signature>:<code>"
[[nodiscard]] QByteArray CodeReply(const QByteArray& signature, int code);

struct AccountStatus {
    int level = 0;
    int freeCount = 0;
    int activeCount = 0;
};

// "<signature>:0::<level>:<free>:<active>:<version line>" LF "<news>"
[[nodiscard]] QByteArray AuthReply(const QByteArray& signature, const AccountStatus& status,
                                   const QString& versionLine, const QString& news);

// "<signature>:0::" and one record per address, separated by LF:
// "<address>;DD.MM.YY", or "<address>;" without an expiry date.
[[nodiscard]] QByteArray ListReply(const QByteArray& signature,
                                   const QList<AddressRecord>& addresses);

} // namespace tarnpost::service
