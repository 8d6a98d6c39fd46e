// The date of a message from its "Date" header (RFC 5322 section 3.3, with
// the obsolete forms of section 4.3 that real mail still carries: two-digit
// years, zone names such as "GMT" or "EST", comments such as "(CET)").
// The day name is not checked against the date.
#pragma once

#include <QString>
#include <QStringView>

class QTimeZone;

#include <optional>

namespace kontoblick {

// Seconds since 1970-01-01 00:00 UTC, or nothing when the text is no date.
[[nodiscard]] std::optional<qint64> ParseMailDate(QStringView text);

// The date as the list shows it: day, month, year, hours and minutes in
// `zone` ("06.04.2001 18:23"), of one width whatever the sender wrote.
[[nodiscard]] QString FormatMailDate(qint64 seconds, const QTimeZone& zone);

} // namespace kontoblick
