// The header rules of the message list, as plain functions on texts.
//
// A header is taken only when the line starts with its name and a colon
// (any letter case; white space after the colon is optional, RFC 5322): a
// name that merely ends in the wanted one is not taken. Folded lines are
// joined before these rules apply (UnfoldHeaderLines), and the value is
// decoded to the text the sender wrote (HeaderDecoding.h).
#pragma once

#include <QString>

#include <optional>

namespace kontoblick {

// The value of header `name` in `line`, white space removed at both ends,
// still as wire text; nothing when the line is not that header.
[[nodiscard]] std::optional<QString> HeaderValue(const QString& line, const QString& name);

// Upper-case hex digits filled with "0" to 8 characters (never cut), so that
// text order equals numeric order. Values beyond the 32-bit range count as
// its largest value.
[[nodiscard]] QString SortKeyText(qint64 value);

// The same with 16 digits, for values of the full 64-bit range such as
// sizes of 2 GiB and more; negative values count as 0.
[[nodiscard]] QString WideSortKeyText(qint64 value);

// The sort key of a "Date" header (wire text): its time in UTC as a wide
// key; empty, and so first, when the header is no date.
[[nodiscard]] QString DateSortKeyText(const QString& dateHeader);

} // namespace kontoblick
