// The mailboxes of an address header ("From", "To", ...) as RFC 5322
// section 3.4 writes them: display names as atoms, quoted strings or
// encoded words, addresses in angle brackets or bare, comments, groups
// ("Team: a@x.example, b@x.example;") and several mailboxes separated by
// commas. The structure is read from the header as sent, before encoded
// words are decoded, so a "=40" in an encoded display name can never become
// the "@" of an address. Only display names are decoded (HeaderDecoding.h);
// an address is shown as written.
//
// Real mail breaks the grammar often; the parser never fails: what is not an
// address (no "@" with text on both sides) is kept as a name without one.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace kontoblick {

struct Mailbox {
    QString name;       // display name (or the comment of an old "a@b (Name)"), decoded
    QString address;    // empty when the entry holds no address
    bool group = false; // an empty group: `name` is the group's name
};

// The mailboxes of a header value, given as wire text (HeaderDecoding.h).
[[nodiscard]] QList<Mailbox> ParseAddressList(QStringView wire);

// The address-like texts in a display name ("service@paypal.com",
// "support＠bank.de"), lower case with the at sign as "@"; empty when the
// name looks like no address.
[[nodiscard]] QStringList AddressesInName(const QString& name);

} // namespace kontoblick
