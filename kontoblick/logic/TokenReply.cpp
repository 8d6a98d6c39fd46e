/*
 * Turns what the HTTP client got from the token endpoint into a TokenResult: a transport failure,
 * an HTTP error sorted by the OAuth "error" field, or a success whose tokens and lifetime are
 * checked before they are accepted. ReadTokenReply is the only entry point, and the helpers build
 * failures and bound or check the provider's text.
 */
#include "TokenReply.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kontoblick {

namespace {

// Shown with the provider's own words, which are outside input: bounded.
QString ProviderSays(const QJsonObject& object) {
    // The caps of 100 and 300 characters keep a provider from filling the message with text of any
    // length. A description is only shown next to an error code, and with no code nothing is
    // added; for example, error "invalid_grant" with description "expired" gives " (invalid_grant:
    // expired)".
    const QString error = object.value(QStringLiteral("error")).toString().left(100);
    const QString description =
        object.value(QStringLiteral("error_description")).toString().left(300);
    if (error.isEmpty()) {
        return {};
    }
    return QStringLiteral(" (") + error +
           (description.isEmpty() ? QString() : QStringLiteral(": ") + description) + u')';
}

// Leaves both token fields empty and expiresInSeconds at 0, so a failure never carries a token.
TokenResult Failure(TokenResult::Kind kind, const QString& problem) {
    TokenResult result;
    result.kind = kind;
    result.problem = problem;
    return result;
}

// Space (0x20), control characters such as CR and LF, and anything outside ASCII fail, so a token
// cannot end or split the command line; an empty token fails too.
bool IsTokenText(const QString& token) {
    // A token goes into a POP3 command: printable ASCII only.
    for (const QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return !token.isEmpty();
}

} // namespace

TokenResult ReadTokenReply(const TokenHttpReply& reply) {
    // Status 0 is the client's mark for "no HTTP answer", with the reason in transportFailure.
    if (reply.status == 0) {
        return Failure(TokenResult::Kind::Failed,
                       QStringLiteral("Der Anmeldedienst des Anbieters ist nicht erreichbar: ") +
                           reply.transportFailure);
    }
    // A body that is not a JSON object gives an empty object, so the lookups below return empty
    // strings; the parse error itself is only held against a 200 reply.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    const QJsonObject object = document.object();
    // Any status other than 200 is a failure, even one in the 2xx range; only invalid_grant is
    // sorted as a refused grant that a new log-on can help.
    if (reply.status != 200) {
        const QString error = object.value(QStringLiteral("error")).toString();
        // invalid_grant: the code or refresh token is expired or revoked.
        if (error == u"invalid_grant") {
            return Failure(TokenResult::Kind::GrantRefused,
                           QStringLiteral("Der Anbieter hat die gespeicherte Anmeldung nicht mehr "
                                          "angenommen") +
                               ProviderSays(object) + u'.');
        }
        if (error == u"invalid_client" || error == u"unauthorized_client") {
            return Failure(TokenResult::Kind::Failed,
                           QStringLiteral("Der Anbieter kennt die Client-ID dieses Programms nicht "
                                          "oder lässt sie nicht zu") +
                               ProviderSays(object) + u'.');
        }
        return Failure(TokenResult::Kind::Failed,
                       QStringLiteral("Der Anmeldedienst des Anbieters hat mit dem Fehler %1 "
                                      "geantwortet")
                               .arg(reply.status) +
                           ProviderSays(object) + u'.');
    }
    const QString type = object.value(QStringLiteral("token_type")).toString();
    const QString access = object.value(QStringLiteral("access_token")).toString();
    const QString refresh = object.value(QStringLiteral("refresh_token")).toString();
    // A refresh token is optional, since an empty one means the old one stays, but when present it
    // must pass the same check. token_type is compared without case, so "bearer" passes.
    if (parseError.error != QJsonParseError::NoError || !IsTokenText(access) ||
        type.compare(u"Bearer", Qt::CaseInsensitive) != 0 ||
        (!refresh.isEmpty() && !IsTokenText(refresh))) {
        return Failure(TokenResult::Kind::Failed,
                       QStringLiteral("Der Anmeldedienst des Anbieters hat keine verwertbare "
                                      "Antwort geschickt."));
    }
    TokenResult result;
    result.kind = TokenResult::Kind::Tokens;
    result.accessToken = access;
    result.refreshToken = refresh;
    const double expiresIn = object.value(QStringLiteral("expires_in")).toDouble(0);
    // Some providers send the number as text.
    const qint64 seconds = expiresIn > 0
                               ? static_cast<qint64>(expiresIn)
                               : object.value(QStringLiteral("expires_in")).toString().toLongLong();
    // Anything outside 1 second up to just under ten years (315,360,000 seconds) becomes 0, the
    // value for "not said": 3600 stays 3600, while -5 or 400000000 becomes 0.
    result.expiresInSeconds = seconds > 0 && seconds < 10LL * 365 * 86400 ? seconds : 0;
    return result;
}

} // namespace kontoblick
