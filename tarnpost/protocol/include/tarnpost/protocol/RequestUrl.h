// The request URL: <base>/?<query signature>&<command>&<value1>&<value2>...
//
// The query has no keys; the service knows each value by its position after
// the command word. An empty value is left out together with its "&", so the
// later values move one position forward. Each value is percent-encoded
// inside itself wherever a character would change the query's structure or
// is not allowed in a URL, so a value can never split into two.
#pragma once

#include <QString>
#include <QStringList>

namespace tarnpost {

// Encodes "&", "#", "%", "+", blank, control characters and every non-ASCII
// character (as the percent-encoded UTF-8 bytes, upper-case hex); "@", "."
// and the other printable ASCII characters stay as they are.
[[nodiscard]] QString PercentEncodeValue(const QString& value);

// `serviceUrl` may end in "/"; it is not doubled. At most nine values.
[[nodiscard]] QString ComposeRequestUrl(const QString& serviceUrl, const QString& querySignature,
                                        const QString& command, const QStringList& values);

} // namespace tarnpost
