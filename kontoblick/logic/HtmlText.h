// Plain text from the HTML of a mail, for the preview: what a reader of the
// rendered mail would read, line breaks where blocks end, list items with a
// bullet, the alternative text of pictures, and the target of a link beside
// its text when the two differ (the link text of a phishing mail names one
// site, its target another). Nothing is fetched or run: scripts, styles and
// the document head are dropped unread, and pictures are only named.
//
// A small reader of its own rather than a browser engine: it knows the tags
// that shape text and the character references of HTML (named ones of
// Latin-1, typography and the euro; numeric ones), and passes everything else
// by.
#pragma once

#include <QString>

namespace kontoblick {

[[nodiscard]] QString HtmlToText(const QString& html);

} // namespace kontoblick
