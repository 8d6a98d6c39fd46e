// "tarnpost-dienst --read-bounce": Postfix's pipe transport hands it every
// mail to the SRS domain (bounces of forwarded mail) on standard input. It
// reads the bounce, logs which address's forward failed and drops it: the
// original sender gets nothing that could name the main address.
#pragma once

#include "dienst/mail/BounceReport.h"

#include <QIODevice>
#include <QStringList>

namespace tarnpost::service {

// Reads `input` to its end (keeping at most kBounceReadLimit bytes, so that
// a huge mail neither fills the memory nor blocks the writer) and reads the
// report from it.
[[nodiscard]] BounceReport ReadBounce(QIODevice& input, const QStringList& serviceDomains);

// The German log line about a bounce, naming only the service's address.
[[nodiscard]] QString BounceLogLine(const BounceReport& report);

} // namespace tarnpost::service
