/*
 * Converts between the server field's text and a server plus port, builds log-on data from the
 * dialog's fields and checks it before anything is sent. ParseServerAndPort and ServerFieldText
 * undo each other for valid ports. For example, "[::1]:995" parses to "::1" and 995, which prints
 * back as "[::1]:995".
 */
#include "LogOnData.h"

#include "marelkon/BlankTrim.h"
#include "marelkon/NumberConversion.h"
#include "marelkon/TextConstants.h"
#include "marelkon/Windows1252.h"

#include <QStringList>

namespace kontoblick {

namespace {

const QString kPasswordKey = QStringLiteral("PASS");

bool IsValidPort(qint64 port) {
    return port >= 1 && port <= kHighestPort;
}

bool HasLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

// ":995" gives 995. A value of 0 or 70000 lies outside 1 to 65535 and gives 110.
qint32 PortAfterColon(QStringView rest) {
    const qint64 port = marelkon::LeadingDigitsValue(rest);
    return IsValidPort(port) ? static_cast<qint32>(port) : kDefaultPort;
}

} // namespace

ServerAndPort ParseServerAndPort(const QString& text) {
    // An IPv6 literal holds colons of its own: "[::1]:995".
    if (const qsizetype close = text.indexOf(u']'); text.startsWith(u'[') && close > 0) {
        const QStringView rest = QStringView(text).mid(close + 1);
        // Text after "]" that does not start with ":" is ignored, and the port is then 110.
        return {text.mid(1, close - 1),
                rest.startsWith(u':') ? PortAfterColon(rest.mid(1)) : kDefaultPort};
    }
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        return {text, kDefaultPort};
    }
    return {text.left(colon), PortAfterColon(QStringView(text).mid(colon + 1))};
}

QString ServerFieldText(const QString& server, qint32 port) {
    // Any server holding ":" is bracketed as an IPv6 literal, so ParseServerAndPort reads it back
    // whole.
    QString text = server.contains(u':') ? u'[' + server + u']' : server;
    // Port 110 and invalid ports are left out; both parse back as 110.
    if (port != kDefaultPort && IsValidPort(port)) {
        text += u':' + QString::number(port);
    }
    return text;
}

bool LooksLikeServerName(const QString& server) {
    return server.contains(u'.') || server.contains(u':') ||
           server.compare(u"localhost", Qt::CaseInsensitive) == 0;
}

// A function-local static: it is created on the first call and shared by every caller for the rest
// of the run.
marelkon::PasswordSetting& MailboxPassword() {
    static marelkon::PasswordSetting password(kPasswordKey);
    return password;
}

LogOnData LogOnFromFields(const LogOnFields& fields) {
    // Blanks are trimmed before parsing, so " host:995 " gives "host" and 995.
    const ServerAndPort target = ParseServerAndPort(marelkon::TrimBlanks(fields.server));
    return {target.server, target.port, marelkon::TrimBlanks(fields.mailbox), fields.password};
}

// The checks run in this order, and only the first problem is reported. Once the Windows-1252
// check has passed, each character is one UTF-16 unit and one byte on the line, so size() counts
// octets of the command.
QString LogOnInputProblem(const LogOnData& data) {
    if (HasLineBreak(data.server) || HasLineBreak(data.mailbox) || HasLineBreak(data.password)) {
        return QStringLiteral("Server, Postfach und Passwort dürfen keinen Zeilenumbruch "
                              "enthalten. Bitte korrigieren Sie Ihre Eingabe.");
    }
    const QString foreign =
        marelkon::CharactersOutsideWindows1252(data.server + data.mailbox + data.password);
    if (!foreign.isEmpty()) {
        return QStringLiteral("Diese Zeichen lassen sich nicht an den POP3-Server übertragen: ") +
               foreign + marelkon::kCRLF + marelkon::kCRLF +
               QStringLiteral("Bitte korrigieren Sie Ihre Eingabe.");
    }
    if (data.mailbox.size() > kMaxLogOnFieldLength || data.password.size() > kMaxLogOnFieldLength) {
        return QStringLiteral("Postfach und Passwort dürfen je höchstens ") +
               QString::number(kMaxLogOnFieldLength) +
               QStringLiteral(" Zeichen lang sein. Bitte korrigieren Sie Ihre Eingabe.");
    }
    return {};
}

QString PortHelpText() {
    // The paragraphs are separated by an empty line in CR LF form.
    const QString paragraphBreak = marelkon::kCRLF + marelkon::kCRLF;
    return QStringList{
        QStringLiteral("Zusatzinfo:"),
        QStringLiteral("Normalerweise verläuft die Kommunikation zwischen POP3-Client und "
                       "Server über den Port 110, auf den das Programm auch standardmäßig "
                       "eingestellt ist."),
        QStringLiteral("Nichtsdestotrotz können Sie Ihr Mailkonto (falls nötig) auch über einen "
                       "anderen Port ansteuern. Geben Sie direkt nach dem Server-Namen einen "
                       "Doppelpunkt ein, gefolgt von der zu verwendenden Portnummer."),
        QStringLiteral("Hier ein Beispiel für den Port 3125:"),
        kExampleServer + QStringLiteral(":3125"),
    }
        .join(paragraphBreak);
}

} // namespace kontoblick
