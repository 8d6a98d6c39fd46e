// Turns the bytes of a reply body into text.
//
// By the charset the Content-Type header declares; without one, UTF-8 when
// the body is valid UTF-8 and Windows-1252 otherwise. The labels
// "iso-8859-1", "latin1", "us-ascii" and "ascii" mean Windows-1252, as web
// clients read them; an unknown label is treated as no declaration.
#pragma once

#include <QByteArray>
#include <QString>

namespace tarnpost {

// `contentType` is the header's value, e.g. "text/plain; charset=utf-8".
[[nodiscard]] QString DecodeReplyBody(const QByteArray& body, const QByteArray& contentType);

// The charset parameter of a Content-Type value, lower-cased, unquoted;
// empty when there is none.
[[nodiscard]] QByteArray CharsetOf(const QByteArray& contentType);

} // namespace tarnpost
