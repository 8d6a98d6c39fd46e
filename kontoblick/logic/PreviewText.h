// The text of the preview window from a complete "TOP n 200" reply (wire
// text, lines ending in CR LF): the "+OK" line, the head with every header
// unfolded and decoded like the list's (HeaderDecoding.h), the first lines
// of the body read as UTF-8 when valid else Windows-1252, and the final "."
// line. The dot-stuffing of lines starting with ".." is removed (RFC 1939).
// Control characters other than tabs become U+FFFD. No MIME decoding of the
// body is done.
#pragma once

#include <QString>

namespace kontoblick {

[[nodiscard]] QString PreviewText(const QString& reply);

} // namespace kontoblick
