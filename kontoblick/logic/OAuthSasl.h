// The client messages of the two SASL mechanisms that carry an OAuth2
// access token: OAUTHBEARER (RFC 7628) and Google's and Microsoft's XOAUTH2.
// Both are sent after an empty "+" continuation, never as an initial
// response (Microsoft 365 refuses the one-line form). A refused token is
// answered by the server with a "+" continuation holding a JSON error; the
// client then sends FailureAcknowledgement and reads the final "-ERR".
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kontoblick {

enum class OAuthMechanism {
    OAuthBearer,
    XOAuth2,
};

// The response carrying the token, not yet base64; nullopt when the user
// name or the token holds characters that the message cannot carry
// (control characters; the token must be printable ASCII).
[[nodiscard]] std::optional<QByteArray> OAuthResponse(OAuthMechanism mechanism, const QString& user,
                                                      const QString& token);
// What the client answers to the error continuation, base64 ("AQ==", a
// single ^A, for OAUTHBEARER; an empty line for XOAUTH2).
[[nodiscard]] QByteArray FailureAcknowledgement(OAuthMechanism mechanism);
// The "status" of the server's JSON error (base64 as it came), for the log;
// empty when there is none.
[[nodiscard]] QString OAuthErrorStatus(const QByteArray& challenge);

} // namespace kontoblick
