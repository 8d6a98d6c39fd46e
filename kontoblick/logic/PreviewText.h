// The text of the preview window from a complete "TOP n lines" reply (wire
// text, lines ending in CR LF): the message without the "+OK" line and the
// final "." line, dot-stuffing removed (RFC 1939), read as MessagePreview.h
// describes: decoded headers, the first readable text, the attachments.
#pragma once

#include <QString>
#include <QTimeZone>

namespace kontoblick {

// `requestedLines`: the line count of the TOP command; a body with fewer
// lines is the whole message. `cut`: the reply was not kept whole.
[[nodiscard]] QString PreviewText(const QString& reply, int requestedLines, bool cut,
                                  const QTimeZone& zone);

} // namespace kontoblick
