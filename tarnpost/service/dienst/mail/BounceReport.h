// What a bounce says about a forwarded mail. Bounces of forwarded mail come
// back to the SRS domain (the forwarded mail's envelope sender), from this
// machine's Postfix or from the main mailbox's server, and name the main
// address. The service reads them instead of passing them on to the
// original sender, so nobody learns the main address from a bounce.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace tarnpost::service {

struct BounceReport {
    bool isStatusReport = false; // a delivery status notification (RFC 3464)
    QString address;             // the service's address the mail was sent to; empty: unknown
    QString action;              // "failed", "delayed", ... (lower case); empty: unknown
    QString status;              // "5.1.1"; empty: unknown
};

// How much of a bounce is read; the status part comes first.
inline constexpr qsizetype kBounceReadLimit = 1024 * 1024;

// Reads the first kBounceReadLimit bytes of `message`; only a status report
// yields the other fields. `address` is the
// first original recipient (Original-Recipient, or Postfix's "expanded
// from <...>") under one of `serviceDomains` that passes the address rules;
// anything else in the message is never taken over, so the fields are safe
// to log.
[[nodiscard]] BounceReport ReadBounceReport(QByteArrayView message,
                                            const QStringList& serviceDomains);

} // namespace tarnpost::service
