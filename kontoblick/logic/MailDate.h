// The date of a message from its "Date" header (RFC 5322 section 3.3, with
// the obsolete forms of section 4.3 that real mail still carries: two-digit
// years, zone names such as "GMT" or "EST", comments such as "(CET)").
// The day name is not checked against the date.
#pragma once

#include <QStringView>

#include <optional>

namespace kontoblick {

// Seconds since 1970-01-01 00:00 UTC, or nothing when the text is no date.
[[nodiscard]] std::optional<qint64> ParseMailDate(QStringView text);

} // namespace kontoblick
