// The address list as the service sends it, and the menu's copy of it.
//
// Records are separated by LF and empty records are skipped; fields are
// separated by ";": field 1 is the address, field 2 the expiry date in the
// wire form DD.MM.YY or empty, further fields are ignored. Nothing is trimmed
// or unescaped.
#pragma once

#include <QList>
#include <QString>

namespace tarnpost {

// The date column's text for an address without an expiry date.
inline const QString kNoExpiryText = QStringLiteral("(kein)");

struct AddressRecord {
    QString address; // field 1
    QString expiry;  // field 2 as received ("" when the record has none)

    // Field 2 when it is longer than one character, else "(kein)".
    [[nodiscard]] QString ExpiryColumnText() const;
    bool operator==(const AddressRecord&) const = default;
};

[[nodiscard]] QList<AddressRecord> ParseAddressList(const QString& listText);

// The addresses of every record, in order, joined by single blanks, without
// blanks at either end: the plain text of "Local4PUM".
[[nodiscard]] QString MenuAddressesText(const QString& listText);

// SaveMenuAddresses: stores MenuAddressesText scrambled as "Local4PUM". False
// when the list holds characters that cannot be stored (the user is told and
// the menu keeps its previous list).
bool SaveMenuAddresses(const QString& listText);

// The plain text of "Local4PUM"; empty when nothing is stored.
[[nodiscard]] QString LoadMenuAddresses();

} // namespace tarnpost
