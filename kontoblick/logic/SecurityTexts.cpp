/*
 * Builds the German texts about connection security from fixed phrases and from the protocol,
 * cipher and certificate in TlsDetails. Texts meant for message boxes separate paragraphs with two
 * CR LF. SecurityDetails instead joins its lines with LF for the panel's tool tip. The server name
 * always appears in German quotation marks, through Quoted and ServerText.
 */
#include "SecurityTexts.h"

#include "marelkon/TextConstants.h"

#include <QStringList>

namespace kontoblick {

using marelkon::CertificateFacts;
using marelkon::kCRLF;

namespace {

// Two line ends leave an empty line between paragraphs.
const QString kParagraph = kCRLF + kCRLF;

QString Quoted(const QString& text) {
    return QStringLiteral("„") + text + QStringLiteral("“");
}

// Server "h" on port 110 gives: Der Server „h“ (Port 110).
QString ServerText(const QString& server, qint32 port) {
    return QStringLiteral("Der Server ") + Quoted(server) + QStringLiteral(" (Port ") +
           QString::number(port) + u')';
}

} // namespace

QString PlainTextQuestion(const QString& server, qint32 port) {
    return ServerText(server, port) +
           QStringLiteral(" bietet keine verschlüsselte Verbindung an.") + kParagraph +
           QStringLiteral("Wenn Sie fortfahren, gehen Postfachname und Passwort unverschlüsselt "
                          "über das Netz und können unterwegs mitgelesen werden. Fragen Sie "
                          "Ihren Anbieter nach POP3 mit TLS (Port 995).") +
           kParagraph + QStringLiteral("Trotzdem ohne Verschlüsselung anmelden?") + kParagraph +
           QStringLiteral("Mit „Ja“ merkt sich Kontoblick Ihre Entscheidung für diesen Server "
                          "und fragt nicht mehr.");
}

// Protocol and cipher come first. The tail then says either that the user accepted the certificate
// or that it was checked for `server`.
QString EncryptedLogStatus(const TlsDetails& details, const QString& server, bool acceptedByUser) {
    return QStringLiteral("Verbindung verschlüsselt: ") + details.protocol + QStringLiteral(", ") +
           details.cipher +
           (acceptedByUser
                ? QStringLiteral(" - Zertifikat von Ihnen angenommen")
                : QStringLiteral(" - Zertifikat für ") + server + QStringLiteral(" geprüft"));
}

// Only the protocol is shown. An accepted certificate adds its note inside the same parentheses.
QString SecuritySummary(const TlsDetails& details, bool acceptedByUser) {
    return QStringLiteral("Verschlüsselt (") + details.protocol +
           (acceptedByUser ? QStringLiteral(", Zertifikat angenommen)") : QStringLiteral(")"));
}

// `mode` picks the first line. CertificateFacts gets the same LF so that its lines fit in. The
// last line says whether the certificate passed the check or the user overrode it.
QString SecurityDetails(const TlsDetails& details, TlsMode mode, qint32 port, bool acceptedByUser) {
    const QString lineEnd = QStringLiteral("\n");
    return (mode == TlsMode::Implicit ? QStringLiteral("TLS von Anfang an (POP3S), Port ")
                                      : QStringLiteral("Mit STLS verschlüsselt, Port ")) +
           QString::number(port) + lineEnd + QStringLiteral("Protokoll: ") + details.protocol +
           lineEnd + QStringLiteral("Verfahren: ") + details.cipher + lineEnd +
           CertificateFacts(details.certificate, lineEnd) + lineEnd +
           (acceptedByUser
                ? QStringLiteral("Sie haben dieses Zertifikat angenommen, obwohl es die Prüfung "
                                 "nicht bestanden hat.")
                : QStringLiteral("Das Zertifikat hat die Prüfung bestanden."));
}

QString PlainTextSummary() {
    return QStringLiteral("Unverschlüsselt");
}

// The text states that the user agreed, so it fits only after PlainTextQuestion was answered with
// yes.
QString PlainTextDetails(qint32 port) {
    return QStringLiteral("Der Server bietet auf Port ") + QString::number(port) +
           QStringLiteral(" keine Verschlüsselung an; Sie haben der Anmeldung ohne "
                          "Verschlüsselung zugestimmt.");
}

} // namespace kontoblick
