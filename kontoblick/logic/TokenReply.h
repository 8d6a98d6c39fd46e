// The token endpoint's answer (RFC 6749 section 5): the tokens on success,
// or what went wrong in German, told apart by whether a new log-on in the
// browser can help.
#pragma once

#include <QByteArray>
#include <QString>

namespace kontoblick {

// What the HTTP client got: a status and body, or a failure below HTTP.
struct TokenHttpReply {
    int status = 0;           // 0 when no HTTP answer came
    QByteArray body;          // at most kMaxTokenReplyBytes
    QString transportFailure; // German, set when status is 0
};

inline constexpr qsizetype kMaxTokenReplyBytes = 64 * 1024;

struct TokenResult {
    enum class Kind {
        Tokens,       // access token (and perhaps a new refresh token)
        GrantRefused, // code or refresh token no longer valid: log on anew
        Failed,       // anything else: a log-on in the browser would not help
    };
    Kind kind = Kind::Failed;
    QString accessToken;
    QString refreshToken;        // empty when the provider keeps the old one
    qint64 expiresInSeconds = 0; // 0 when the provider did not say
    QString problem;             // German, for GrantRefused and Failed
};

[[nodiscard]] TokenResult ReadTokenReply(const TokenHttpReply& reply);

} // namespace kontoblick
