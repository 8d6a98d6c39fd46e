// What a client of the service does, for tests: requests composed the way
// Tarnpost composes them (empty values left out, each value percent-encoded
// inside itself), plain HTTP GETs and raw bytes over TCP. Every wait is
// bounded.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tarnpost::service::testing {

// Percent-encodes "&", "#", "%", "+", blank, control characters and every
// non-ASCII character (as UTF-8 bytes); other printable ASCII stays.
[[nodiscard]] QByteArray EncodeClientValue(const QString& value);

// "<base>/?<signature>&<command>&<value>..." with empty values left out.
[[nodiscard]] QUrl ClientRequestUrl(const QUrl& base, const QByteArray& signature,
                                    const QString& command, const QStringList& values);

struct HttpResult {
    int status = 0; // HTTP status; 0 when there was no answer
    QByteArray body;
    QString error; // transport error, empty on success
};

// GET through QNetworkAccessManager (no proxy), waiting at most `timeoutMs`.
[[nodiscard]] HttpResult HttpGet(const QUrl& url, int timeoutMs = 20'000);

struct RawResult {
    QByteArray received;
    bool closedByServer = false; // false: still open when the wait ended
};

// Connects to 127.0.0.1:`port`, sends `request` and collects what comes
// back until the server closes the connection or `timeoutMs` has passed.
[[nodiscard]] RawResult RawExchange(quint16 port, const QByteArray& request,
                                    int timeoutMs = 10'000);

} // namespace tarnpost::service::testing
