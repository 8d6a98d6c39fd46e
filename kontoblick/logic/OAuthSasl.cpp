/*
 * Builds the SASL initial client response for OAUTHBEARER with its GS2 header, or the shorter
 * "user=" form for the other mechanism. Fields are separated by 0x01, and the bearer part ends in
 * two of them. It also gives the reply sent after a server error and reads the status from that
 * error.
 */
#include "OAuthSasl.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kontoblick {

namespace {

constexpr char kSeparator = '\x01';

bool HasControlCharacter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// RFC 6750's b64token and whatever printable ASCII providers put into theirs.
bool IsPrintableAscii(const QString& text) {
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() < 0x7f;
    });
}

// The authorization identity of the GS2 header (RFC 5801): "," and "=" are
// written as "=2C" and "=3D".
QByteArray Gs2Name(const QString& user) {
    QByteArray name = user.toUtf8();
    name.replace("=", "=3D");
    name.replace(",", "=2C");
    return name;
}

} // namespace

std::optional<QByteArray> OAuthResponse(OAuthMechanism mechanism, const QString& user,
                                        const QString& token) {
    // A control character in the user, or a space or control character in the token, would break
    // the 0x01-separated fields, so no response is built; an empty token is refused too.
    if (HasControlCharacter(user) || !IsPrintableAscii(token)) {
        return std::nullopt;
    }
    const QByteArray bearer = "auth=Bearer " + token.toLatin1() + kSeparator + kSeparator;
    if (mechanism == OAuthMechanism::OAuthBearer) {
        return "n,a=" + Gs2Name(user) + ',' + kSeparator + bearer;
    }
    return "user=" + user.toUtf8() + kSeparator + bearer;
}

// An OAUTHBEARER error challenge needs this dummy reply before the server sends its final failure;
// the other mechanism gets an empty line.
QByteArray FailureAcknowledgement(OAuthMechanism mechanism) {
    return mechanism == OAuthMechanism::OAuthBearer ? QByteArray("AQ==") : QByteArray();
}

// Base64-decodes the challenge and reads "status" from its JSON: 401 gives "401", and
// "invalid_token" stays as it is. Bad JSON or a missing status gives an empty string.
QString OAuthErrorStatus(const QByteArray& challenge) {
    const QJsonObject error = QJsonDocument::fromJson(QByteArray::fromBase64(challenge)).object();
    const QJsonValue status = error.value(QStringLiteral("status"));
    return status.isDouble() ? QString::number(status.toInt()) : status.toString().left(100);
}

} // namespace kontoblick
