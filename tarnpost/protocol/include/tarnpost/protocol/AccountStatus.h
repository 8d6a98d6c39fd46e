// What a successful "auth" reply says about the account, and the report the
// account page shows from it.
//
// Reply: <sig>:0:<F1 unused>:<level>:<free>:<active>:<version line>LF<news>
// Everything after the sixth colon of the whole reply (counting the one
// behind the signature) is the version-and-news text, which may hold colons
// and line feeds of its own; its CRs are dropped.
#pragma once

#include "tarnpost/protocol/ReplyFraming.h"

#include <QString>

#include <optional>

namespace tarnpost {

struct AccountStatus {
    QString levelName;   // "Probe", "Bronze", ... or the number when it has no name
    QString freeCount;   // F3 as sent
    QString activeCount; // F4 as sent
    QString versionLine;
    QString news;              // LF line ends, may be empty
    qint32 serviceVersion = 0; // major * 1000 + minor of the version line
};

// The name of an account level number, or the empty text when it has none.
[[nodiscard]] QString AccountLevelName(qint32 levelNumber);

// Reads a successful "auth" reply; nothing when a part that the report needs
// is missing (fewer than six colons, a version line without ".").
[[nodiscard]] std::optional<AccountStatus> ReadAccountStatus(const FramedReply& reply);

// major * 1000 + minor, as the version line is compared.
[[nodiscard]] qint32 VersionNumber(int major, int minor);

// The account page's report. `website` is shown without its scheme, in
// capitals, when a newer version exists.
[[nodiscard]] QString ComposeAccountReport(const AccountStatus& status, qint32 ownVersion,
                                           const QString& website);

} // namespace tarnpost
