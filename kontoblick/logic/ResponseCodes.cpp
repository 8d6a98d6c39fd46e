/*
 * Reads the bracketed response code at the start of a "-ERR" reply and turns it into a decision or
 * a text. Both public functions go through ResponseCode, which yields the code in upper case or an
 * empty string. RefusesCredentials treats a missing code like "[AUTH]". LogOnRefusalText maps the
 * known codes to their own German texts and falls back to the caller's general text.
 */
#include "ResponseCodes.h"

#include "marelkon/BlankTrim.h"

namespace kontoblick {

namespace {

// The code of "-ERR [CODE/SUB] text", upper case; empty without one.
QString ResponseCode(const QString& reply) {
    const QString text = marelkon::TrimBlanks(reply);
    if (!text.startsWith(QStringLiteral("-ERR ["))) {
        return {};
    }
    // The search starts at 6, the length of "-ERR [". For "-ERR [in-use] busy", end is 12 and the
    // code is "IN-USE". Without a closing bracket the reply counts as having no code.
    const qsizetype end = text.indexOf(u']', 6);
    return end < 0 ? QString() : text.mid(6, end - 6).toUpper();
}

} // namespace

bool RefusesCredentials(const QString& reply) {
    const QString code = ResponseCode(reply);
    // An empty code covers both a reply without brackets and one with an empty "[]".
    return code.isEmpty() || code == u"AUTH";
}

QString LogOnRefusalText(const QString& reply, bool afterPassword, const QString& general) {
    const QString code = ResponseCode(reply);
    if (code == u"IN-USE") {
        return QStringLiteral("Das Postfach wird gerade von einem anderen Programm benutzt. Bitte "
                              "versuchen Sie es später noch einmal.");
    }
    if (code == u"LOGIN-DELAY") {
        return QStringLiteral("Der Server erlaubt die nächste Anmeldung erst nach einer "
                              "Wartezeit. Bitte versuchen Sie es später noch einmal.");
    }
    // The code must equal "SYS/TEMP" or continue with "/", so "SYS/TEMP/FOO" matches while
    // "SYS/TEMPFOO" falls through to the general text.
    if (code == u"SYS/TEMP" || code.startsWith(QStringLiteral("SYS/TEMP/"))) {
        return QStringLiteral("Der Server hat gerade ein vorübergehendes Problem. Bitte versuchen "
                              "Sie es später noch einmal.");
    }
    if (code == u"SYS/PERM" || code.startsWith(QStringLiteral("SYS/PERM/"))) {
        return QStringLiteral("Der Server kann das Postfach wegen eines Fehlers auf seiner Seite "
                              "nicht öffnen. Bitte wenden Sie sich an den Betreiber des Servers.");
    }
    // "[AUTH]" gets the wrong-credentials text only after PASS; after USER it gets the general
    // text.
    if (code == u"AUTH" && afterPassword) {
        return QStringLiteral("Postfach und/oder Passwort nicht korrekt.");
    }
    return general;
}

} // namespace kontoblick
