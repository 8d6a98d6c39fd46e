// Expiry dates as they travel between Tarnpost and the service: DD.MM.YY,
// the year read as 2000 plus the two digits.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace tarnpost::service {

// The date of an exact "DD.MM.YY" text (digits only, a real calendar day);
// nullopt for anything else.
[[nodiscard]] std::optional<QDate> ParseWireDate(QStringView text);

// "DD.MM.YY" of a date between 2000 and 2099.
[[nodiscard]] QString FormatWireDate(QDate date);

} // namespace tarnpost::service
