// The numbers and German texts of failed transfers, as the communication
// error shows them ("<number>: <text>"). The numbers are those the previous
// HTTP clients reported (QNetworkReply's), so a user's report reads the same;
// an HTTP status of 300 or more is its own number.
#pragma once

#include <QString>

namespace tarnpost {

namespace TransferFailure {
inline constexpr int kConnectionRefused = 1;
inline constexpr int kConnectionClosed = 2; // also after the request was sent
inline constexpr int kHostNotFound = 3;
inline constexpr int kTimeout = 4;
inline constexpr int kTlsFailed = 6;
inline constexpr int kOther = 99;
inline constexpr int kProxyRefused = 101;
inline constexpr int kProxyClosed = 102;
inline constexpr int kProxyNotFound = 103;
inline constexpr int kUnsupportedAddress = 301;
inline constexpr int kMalformedReply = 399;
} // namespace TransferFailure

// The text of one of the numbers above.
[[nodiscard]] QString TransferFailureText(int number);

// Who sent an HTTP status of 300 or more, and what the user told the proxy.
struct StatusOrigin {
    bool fromProxy = false;  // the named proxy, not the service
    bool proxyLogOn = false; // a proxy user name was given
    QString location;        // where a redirect points, if it does
};
// German words for an HTTP status of 300 or more.
[[nodiscard]] QString HttpStatusText(int status, const StatusOrigin& origin);

} // namespace tarnpost
