/*
 * Builds the German texts shown to the user for service reply codes, failed commands, log-on
 * problems, connection problems and input errors. ReplyCodeText maps one numeric code to its
 * sentence, and CommandErrorText puts a heading for the request kind above it. The other functions
 * return fixed texts with line breaks, using CR or CRLF as each one chooses.
 */
#include "tarnpost/protocol/ReplyTexts.h"

#include "marelkon/TextConstants.h"
#include "tarnpost/protocol/RequestKind.h"

using marelkon::kCR;
using marelkon::kCRLF;

namespace tarnpost {

// Lines are separated by CR alone, and an empty line by two CRs.
QString TrialAccountText() {
    return QStringLiteral(
               "Diese Funktion steht Anwendern mit Probe-Account leider nicht zur Verfügung.") +
           kCR + kCR +
           QStringLiteral("Um Ihren Probe-Account in einen Bronze-, Silber- oder Gold-Account "
                          "umzuwandeln, ") +
           kCR + QStringLiteral("müssen Sie zumindest einmal Ihr Adresskonto aufladen.") + kCR +
           kCR + QStringLiteral("Möchten Sie mehr darüber erfahren?");
}

// Each known code has a fixed sentence; any other code, including negative ones, gives "Fehler"
// followed by the number.
QString ReplyCodeText(qint32 code, qint32 wrap, const QString& supportAddress) {
    QString text;
    switch (code) {
    case 0:
        text = QStringLiteral("OK");
        break;
    case 101:
        text = QStringLiteral("Ihr Vorrat an freien E-Mail-Adressen ist aufgebraucht.");
        break;
    case 102:
        text = QStringLiteral("Die Haupt-Email-Adresse ist offenbar nicht korrekt.");
        break;
    case 103:
        text = QStringLiteral("Der Domain-Name in der neuen E-Mail-Adresse ist nicht erlaubt.");
        break;
    case 104:
        text = QStringLiteral("Der Benutzer-Name in der neuen E-Mail-Adresse ist nicht korrekt.");
        break;
    case 105:
        text = QStringLiteral("Diese Adresse ist bereits belegt.");
        break;
    case 106:
        text = QStringLiteral("Diese Ziel-Adresse ist nicht erlaubt.");
        break;
    case 107:
        text = QStringLiteral("Keine freien Adressen mehr verfügbar, bitte Konto aufladen.");
        break;
    case 109:
        text = QStringLiteral("Das Verfallsdatum liegt in der Vergangenheit. Bitte wählen Sie ein "
                              "Datum ab morgen.");
        break;
    case 120:
        text = QStringLiteral("Für diese Adresse wurden gerade zu viele Passwörter angefordert – "
                              "bitte versuchen Sie es in einer Stunde erneut.");
        break;
    case 121:
        text =
            QStringLiteral("Zu viele Anfragen – bitte versuchen Sie es in einigen Minuten erneut.");
        break;
    case 122:
        text = QStringLiteral("Zu viele falsche Anmeldeversuche – bitte warten Sie einige "
                              "Minuten, bevor Sie es erneut versuchen.");
        break;
    case 113:
        text = QStringLiteral("Ihre Haupt-Email-Adresse darf keine Tarnpost-Adresse sein.");
        break;
    case 114:
        text = QStringLiteral("Die Domain in der angegebenen Haupt-Email-Adresse existiert nicht "
                              "oder verfügt über keinen Mailer. Tippfehler?");
        break;
    case 190:
        text = QStringLiteral("Dieses Konto existiert nicht.");
        break;
    case 191:
        text = QStringLiteral("Passwort nicht korrekt.");
        break;
    case 199:
        text = QStringLiteral("Dieser Eintrag existiert nicht.");
        break;
    case 700:
        text = TrialAccountText();
        break;
    case 702:
        text = QStringLiteral("Die neue Haupt-Email-Adresse ist offenbar nicht korrekt.");
        break;
    case 713:
        text = QStringLiteral("Ihre neue Haupt-Email-Adresse darf keine Tarnpost-Adresse sein.");
        break;
    case 714:
        text = QStringLiteral("Die Domain in der neuen Haupt-Email-Adresse existiert nicht oder "
                              "verfügt über keinen Mailer. Tippfehler?");
        break;
    // Only this code puts the support address into the text.
    case 777:
        text = QStringLiteral("Ihre neue Haupt-Email-Adresse ist bereits belegt - bitte setzen Sie "
                              "sich mit dem Tarnpost-Support in Verbindung (") +
               supportAddress + QStringLiteral(").");
        break;
    case 999:
        text = QStringLiteral("Authentifizierung fehlgeschlagen, Zugriff verboten.");
        break;
    default:
        text = QStringLiteral("Fehler ") + QString::number(code);
        break;
    }
    // Only a wrap value of exactly 1 adds the guillemets; any other value returns the text bare.
    return wrap == 1 ? QStringLiteral("»") + text + QStringLiteral("«") : text;
}

// An unknown request kind returns an empty string. For example, kAdd with code 105 gives the
// heading, two CRs and »Diese Adresse ist bereits belegt.«.
QString CommandErrorText(qint32 requestKind, qint32 code, const QString& supportAddress) {
    QString heading;
    QString lineBreak = kCR;
    switch (requestKind) {
    case RequestKind::kAdd:
        heading = QStringLiteral("Fehler beim Anlegen der gewünschten E-Mail-Adresse:");
        break;
    case RequestKind::kDateChange:
        heading = QStringLiteral("Fehler beim Ändern des Verfallsdatums:");
        break;
    case RequestKind::kRename:
        heading = QStringLiteral("Fehler beim Umbenennen der Haupt-Email-Adresse:");
        break;
    case RequestKind::kNewPassword:
        heading = QStringLiteral("Fehler beim Anlegen Ihres Kontos:");
        // Only this kind separates the heading with CRLF instead of CR.
        lineBreak = kCRLF;
        break;
    default:
        return {};
    }
    return heading + lineBreak + lineBreak + ReplyCodeText(code, 1, supportAddress);
}

// The escaped backslashes make these texts hold the two-character marks \n and \l literally, not
// line breaks, so whatever shows them must expand those marks.
QString LogOnProblemTemplate(qint32 code, const QString& supportAddress) {
    switch (code) {
    case 190:
        return QStringLiteral(
            "Problem bei der Anmeldung:\\n\\l  Für die genannte Email-Adresse wurde noch kein "
            "\\n\\l  Konto eingerichtet.\\n\\l\\n\\lLösung:\\n\\l  Tragen Sie Ihre "
            "Haupt-Email-Adresse in das \\n\\l  betreffende Feld ein und fordern Sie ein "
            "Passwort über \\n\\l  den gleichnamigen Taster an. Das Passwort wird \\n\\l  Ihnen "
            "per E-Mail an die oben angegebene Adresse \\n\\l  zugeschickt. Tragen Sie das neue "
            "Passwort in das \\n\\l  betreffende Feld ein. Anschließend können Sie Ihr \\n\\l  "
            "Konto erneut über den Taster 'Status ... abfragen' \\n\\l  verifizieren.");
    case 191:
        return QStringLiteral(
            "Problem bei der Anmeldung:\\n\\l  Ihr Mail-Konto ist bereits eingerichtet, aber "
            "das\\n\\l  Passwort ist nicht korrekt.\\n\\l\\n\\lLösung:\\n\\l  Bitte korrigieren "
            "Sie Ihr Passwort oder fordern Sie \\n\\l  ein neues über den gleichnamigen Taster "
            "an.\\n\\l  Bei Neuanforderung wird Ihnen das Passwort per \\n\\l  E-Mail an die oben "
            "angegebene Adresse zugeschickt. \\n\\l  Tragen Sie das neue Passwort in das "
            "betreffende \\n\\l  Feld ein. Anschließend können Sie Ihr Konto \\n\\l  erneut über "
            "den Taster 'Status ... abfragen' verifizieren.");
    case 122:
        return QStringLiteral(
            "Problem bei der Anmeldung:\\n\\l  Zu viele falsche Anmeldeversuche.\\n\\l\\n\\l"
            "Lösung:\\n\\l  Bitte warten Sie einige Minuten, bevor Sie \\n\\l  es erneut "
            "versuchen.");
    default:
        // Codes without a template name the support address in upper case.
        return QStringLiteral("Fehler ") + QString::number(code) +
               QStringLiteral(" bei der Anmeldung. Bitte setzen Sie sich per E-Mail mit ") +
               supportAddress.toUpper() + QStringLiteral(" in Verbindung.");
    }
}

// The problem text sits between CR-separated blank lines above the advice to check the connection.
QString CommunicationErrorText(const QString& problem) {
    return QStringLiteral("Beim Zugriff auf den Server gab es folgendes Problem:") + kCR + kCR +
           problem + kCR + kCR +
           QStringLiteral("Bitte überprüfen Sie Ihre Verbindung und deren Einstellungen.");
}

QString ApplicationErrorText(const QString& errorText) {
    return errorText + kCR + kCR + QStringLiteral("Bitte überprüfen Sie Ihre Eingaben ...");
}

QString AddressSyntaxMessage() {
    // Unlike most texts here, this one separates lines with CRLF.
    return QStringLiteral("Problem: Die angegebene Email-Adresse weißt Fehler auf!") + kCRLF +
           kCRLF + QStringLiteral("Ein Beispiel für korrekte Syntax: ihr.name@anbieter.example") +
           kCRLF + kCRLF + QStringLiteral("Bitte korrigieren.");
}

} // namespace tarnpost
