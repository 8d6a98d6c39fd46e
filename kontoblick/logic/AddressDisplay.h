// What the sender and recipient columns show of an address header: the
// address first, as the server delivered it, then the display name in
// brackets, so that a name can never stand where the address belongs, not
// even when the column is too narrow for the whole text. A display name
// that holds another address than the mailbox's own ("service@paypal.com"
// <phish@evil.example>) or a name with no address that looks like one is
// flagged with a warning sign and a German note.
#pragma once

#include "AddressList.h"

#include <QString>

namespace kontoblick {

struct AddressCell {
    QString text;    // the column: every mailbox, separated by ", "
    QString details; // tool tip and screen reader: one line per fact, LF
    QString sortKey; // the first address (else the first name), lower case
    bool warning = false;
};

[[nodiscard]] AddressCell DescribeAddresses(const QList<Mailbox>& mailboxes);

} // namespace kontoblick
