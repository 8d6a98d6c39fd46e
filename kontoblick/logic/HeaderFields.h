// The header rules of the message list, as plain functions on texts.
//
// A header is taken only when the line starts with its name, a colon and one
// blank (any letter case): a tab or no blank after the colon, a folded
// continuation line and a name that merely ends in the wanted one are not
// taken. Encoded words stay undecoded.
#pragma once

#include <QString>

#include <optional>

namespace kontoblick {

// The value of header `name` in `line`, blanks removed at both ends; nothing
// when the line is not that header.
[[nodiscard]] std::optional<QString> HeaderValue(const QString& line, const QString& name);

// The first blank-separated piece that holds an "@", without "<" and ">";
// the whole value when no piece holds one. Other punctuation stays.
[[nodiscard]] QString ExtractAddress(const QString& value);

// Upper-case hex digits filled with "0" to 8 characters (never cut), so that
// text order equals numeric order. Values beyond the 32-bit range count as
// its largest value.
[[nodiscard]] QString SortKeyText(qint64 value);

} // namespace kontoblick
