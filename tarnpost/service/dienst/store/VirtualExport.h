// The forwarding table for a mail server: every address the service keeps,
// with its owner's main address, in the format of Postfix's virtual(5)
// ("address whitespace target", "#" comments). Postfix reads it after
// "postmap FILE" through virtual_alias_maps.
#pragma once

#include "dienst/store/AccountStore.h"

#include <QDateTime>
#include <QString>

namespace tarnpost::service {

// The table's text: a comment header, then one line per address.
[[nodiscard]] QByteArray VirtualTable(const QList<AddressRecord>& addresses,
                                      const QDateTime& written);

// Purges expired addresses, then replaces `path` atomically with the table,
// so a mail server never reads half a file. On failure `error` holds a German
// description.
[[nodiscard]] bool ExportVirtualTable(AccountStore& store, const QDateTime& now,
                                      const QString& path, QString* error);

} // namespace tarnpost::service
