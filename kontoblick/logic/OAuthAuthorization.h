// The authorization code flow with PKCE (RFC 6749, RFC 7636 with S256) and a
// loopback redirect (RFC 8252), as plain functions: the request that opens
// in the browser, the check of what comes back to the redirect, and the
// forms posted to the token endpoint.
#pragma once

#include "OAuthClient.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace kontoblick {

using FormFields = QList<QPair<QString, QString>>;

// The random parts of one log-on: the code verifier and the state.
struct AuthorizationSecrets {
    QString verifier;  // 43 characters of base64url (32 random bytes)
    QString challenge; // base64url(SHA-256(verifier)) without padding
    QString state;     // 22 characters of base64url (16 random bytes)
};

// Needs 48 random bytes from a cryptographic source.
[[nodiscard]] AuthorizationSecrets MakeAuthorizationSecrets(const QByteArray& random48);

// "http://127.0.0.1:<port>/"
[[nodiscard]] QString LoopbackRedirectUri(quint16 port);

// The address the browser opens; `loginHint` (the mailbox) spares the user
// typing it again and may be empty.
[[nodiscard]] QUrl AuthorizationUrl(const OAuthClient& client, const QString& redirectUri,
                                    const AuthorizationSecrets& secrets, const QString& loginHint);

// What a request to the loopback listener brought.
struct RedirectResult {
    enum class Kind {
        NotRedirect, // another path (a favicon): not ours, keep waiting
        WrongState,  // state missing or foreign: refused, keep waiting
        Code,        // `value` is the authorization code
        Refused,     // the provider sent an error; `value` says it in German
    };
    Kind kind = Kind::NotRedirect;
    QString value;
};

// `target` is the request target of the HTTP request line ("/?code=...").
[[nodiscard]] RedirectResult ReadRedirect(const QString& target, const QString& expectedState);

[[nodiscard]] FormFields CodeExchangeForm(const OAuthClient& client, const QString& code,
                                          const QString& redirectUri, const QString& verifier);
[[nodiscard]] FormFields RefreshForm(const OAuthClient& client, const QString& refreshToken);
// "a=b&c=d", each name and value percent-encoded
// (application/x-www-form-urlencoded).
[[nodiscard]] QByteArray EncodeForm(const FormFields& fields);

} // namespace kontoblick
