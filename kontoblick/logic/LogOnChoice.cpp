/*
 * Reads what a POP3 server offers, namely its SASL mechanism list and the timestamp in its
 * greeting. From these and the account's options, ChooseLogOnMechanism picks one mechanism by a
 * fixed order of preference. MechanismName gives the name of that mechanism for display.
 */
#include "LogOnChoice.h"

#include <QRegularExpression>

namespace kontoblick {

// Only the first line whose first word is "SASL", in any case, counts. The names are upper-cased
// so the upper-case lookups in ChooseLogOnMechanism also match "plain". With no such line the list
// is empty.
QStringList SaslMechanisms(const QStringList& capabilityLines) {
    for (const QString& line : capabilityLines) {
        const QStringList words = line.simplified().split(u' ');
        if (words.first().compare(u"SASL", Qt::CaseInsensitive) == 0) {
            QStringList mechanisms;
            for (qsizetype i = 1; i < words.size(); ++i) {
                mechanisms.append(words[i].toUpper());
            }
            return mechanisms;
        }
    }
    return {};
}

QString GreetingTimestamp(const QString& greeting) {
    // RFC 1939: a msg-id of RFC 822, "<" local "@" domain ">", printable and
    // without blanks.
    static const QRegularExpression timestamp(QStringLiteral("<[!-;=?-~]+@[!-;=?-~]+>"));
    // Only the first line of the greeting is searched. The match keeps its angle brackets.
    const QString firstLine = greeting.section(u'\n', 0, 0);
    const QRegularExpressionMatch match = timestamp.match(firstLine);
    return match.hasMatch() ? match.captured() : QString();
}

std::optional<LogOnMechanism> ChooseLogOnMechanism(const LogOnOptions& options,
                                                   const QStringList& saslMechanisms,
                                                   bool greetingHasTimestamp) {
    const auto offers = [&saslMechanisms](const char* name) {
        return saslMechanisms.contains(QLatin1String(name));
    };
    // With OAuth2 no password mechanism is ever tried: nothing is returned when neither token
    // mechanism is offered.
    if (options.method == LogOnMethod::OAuth2) {
        if (offers("OAUTHBEARER")) {
            return LogOnMechanism::OAuthBearer;
        }
        if (offers("XOAUTH2")) {
            return LogOnMechanism::XOAuth2;
        }
        return std::nullopt;
    }
    if (offers("SCRAM-SHA-256")) {
        return LogOnMechanism::ScramSha256;
    }
    if (options.allowApop && greetingHasTimestamp) {
        return LogOnMechanism::Apop;
    }
    if (offers("PLAIN")) {
        return LogOnMechanism::Plain;
    }
    // The password path always ends in a mechanism, since USER/PASS needs no capability.
    return LogOnMechanism::UserPass;
}

QString MechanismName(LogOnMechanism mechanism) {
    switch (mechanism) {
    case LogOnMechanism::UserPass:
        return QStringLiteral("USER/PASS");
    case LogOnMechanism::Apop:
        return QStringLiteral("APOP");
    case LogOnMechanism::Plain:
        return QStringLiteral("PLAIN");
    case LogOnMechanism::ScramSha256:
        return QStringLiteral("SCRAM-SHA-256");
    case LogOnMechanism::OAuthBearer:
        return QStringLiteral("OAUTHBEARER");
    case LogOnMechanism::XOAuth2:
        return QStringLiteral("XOAUTH2");
    }
    // Reached only for a value outside the enumerators; it gives empty text.
    return {};
}

} // namespace kontoblick
