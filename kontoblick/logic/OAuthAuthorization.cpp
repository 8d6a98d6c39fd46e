/*
 * Builds the pieces of a browser log-on with PKCE and a loopback redirect.
 * MakeAuthorizationSecrets turns random bytes into the verifier, challenge and state.
 * AuthorizationUrl puts the challenge and state into the address the browser opens. ReadRedirect
 * takes a request that reaches the listener only when it carries that same state. CodeExchangeForm
 * then sends the verifier, and RefreshForm later renews the token; both go through EncodeForm to
 * become a POST body.
 */
#include "OAuthAuthorization.h"

#include <QCryptographicHash>
#include <QUrlQuery>

namespace kontoblick {

namespace {

// Padding is left off, so 32 bytes give 43 characters instead of 44 with one "=", and 16 bytes
// give 22 instead of 24 with "==".
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QString Base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(kBase64Url));
}

// The value of `name` in a query, fully decoded; empty when absent.
QString QueryValue(const QUrlQuery& query, const QString& name) {
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// Cuts the provider's error code to 100 characters and its description to 300, so a long or odd
// redirect cannot flood the message box. "access_denied" gets its own sentence because it usually
// means the user stopped.
QString ProviderRefusal(const QString& error, const QString& description) {
    QString text =
        error == u"access_denied"
            ? QStringLiteral("Die Anmeldung wurde im Browser abgelehnt oder abgebrochen.")
            : QStringLiteral("Der Anbieter hat die Anmeldung abgelehnt (") + error.left(100) + u')';
    if (!description.isEmpty()) {
        text += QStringLiteral(" Er schreibt dazu: ") + description.left(300);
    }
    return text;
}

} // namespace

// The first 32 bytes become the verifier and bytes 32 to 47 the state. The challenge is the
// SHA-256 of the verifier's ASCII text, not of the raw bytes, as S256 requires.
AuthorizationSecrets MakeAuthorizationSecrets(const QByteArray& random48) {
    AuthorizationSecrets secrets;
    secrets.verifier = Base64Url(random48.left(32));
    secrets.challenge = Base64Url(
        QCryptographicHash::hash(secrets.verifier.toLatin1(), QCryptographicHash::Sha256));
    secrets.state = Base64Url(random48.mid(32, 16));
    return secrets;
}

QString LoopbackRedirectUri(quint16 port) {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

// Fields added in order: the fixed PKCE fields, then login_hint when given, then the preset's
// extra parameters, decoded here and encoded again by EncodeForm.
QUrl AuthorizationUrl(const OAuthClient& client, const QString& redirectUri,
                      const AuthorizationSecrets& secrets, const QString& loginHint) {
    FormFields fields{{QStringLiteral("response_type"), QStringLiteral("code")},
                      {QStringLiteral("client_id"), client.clientId},
                      {QStringLiteral("redirect_uri"), redirectUri},
                      {QStringLiteral("scope"), client.endpoints.scope},
                      {QStringLiteral("state"), secrets.state},
                      {QStringLiteral("code_challenge"), secrets.challenge},
                      {QStringLiteral("code_challenge_method"), QStringLiteral("S256")}};
    if (!loginHint.isEmpty()) {
        fields.append({QStringLiteral("login_hint"), loginHint});
    }
    const QUrlQuery extra(client.endpoints.extraAuthorizeParameters);
    for (const auto& [name, value] : extra.queryItems(QUrl::FullyDecoded)) {
        fields.append({name, value});
    }
    // Every reserved character encoded: a provider reads a bare "+" as a blank.
    QUrl url(client.endpoints.authorizeUrl);
    url.setQuery(QString::fromLatin1(EncodeForm(fields)), QUrl::StrictMode);
    return url;
}

RedirectResult ReadRedirect(const QString& target, const QString& expectedState) {
    // The request target is only a path and query, so a fixed host is put in front to let QUrl
    // parse it; "/favicon.ico" fails the path check and keeps the wait going.
    const QUrl url(QStringLiteral("http://127.0.0.1") + target, QUrl::StrictMode);
    if (!url.isValid() || url.path() != u"/") {
        return {RedirectResult::Kind::NotRedirect, {}};
    }
    const QUrlQuery query(url);
    // A foreign state is someone else's redirect, perhaps forged: never taken.
    if (expectedState.isEmpty() || QueryValue(query, QStringLiteral("state")) != expectedState) {
        return {RedirectResult::Kind::WrongState, {}};
    }
    // The state is checked before the error, so an error redirect that belongs to another log-on
    // is ignored rather than ending this one.
    if (query.hasQueryItem(QStringLiteral("error"))) {
        return {RedirectResult::Kind::Refused,
                ProviderRefusal(QueryValue(query, QStringLiteral("error")),
                                QueryValue(query, QStringLiteral("error_description")))};
    }
    const QString code = QueryValue(query, QStringLiteral("code"));
    if (code.isEmpty()) {
        return {RedirectResult::Kind::Refused,
                QStringLiteral("Der Anbieter hat keinen Anmeldecode geschickt.")};
    }
    return {RedirectResult::Kind::Code, code};
}

// The redirect_uri must be the same string sent in the authorization request, and the verifier is
// the one whose hash went out as the challenge.
FormFields CodeExchangeForm(const OAuthClient& client, const QString& code,
                            const QString& redirectUri, const QString& verifier) {
    FormFields form{{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                    {QStringLiteral("code"), code},
                    {QStringLiteral("redirect_uri"), redirectUri},
                    {QStringLiteral("client_id"), client.clientId},
                    {QStringLiteral("code_verifier"), verifier}};
    if (!client.clientSecret.isEmpty()) {
        form.append({QStringLiteral("client_secret"), client.clientSecret});
    }
    return form;
}

FormFields RefreshForm(const OAuthClient& client, const QString& refreshToken) {
    FormFields form{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                    {QStringLiteral("refresh_token"), refreshToken},
                    {QStringLiteral("client_id"), client.clientId}};
    if (!client.clientSecret.isEmpty()) {
        form.append({QStringLiteral("client_secret"), client.clientSecret});
    }
    return form;
}

// toPercentEncoding keeps only letters, digits and "-._~", so "a b+c" becomes "a%20b%2Bc". Pairs
// are joined by "&" in list order, and an empty list gives an empty array.
QByteArray EncodeForm(const FormFields& fields) {
    QByteArray encoded;
    for (const auto& [name, value] : fields) {
        if (!encoded.isEmpty()) {
            encoded += '&';
        }
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

} // namespace kontoblick
