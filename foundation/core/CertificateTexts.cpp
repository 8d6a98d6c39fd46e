/*
 * Builds German messages about a server certificate that failed validation. There is a trust
 * question, a refusal notice, a one-line problem summary and fact lines ending with the
 * fingerprint. Paragraphs are separated by two CRLFs and list lines by one. `CertificateQuestion`
 * adds a warning and the old fingerprint when a fingerprint accepted earlier differs from the one
 * now shown.
 */
#include "marelkon/CertificateTexts.h"

#include "marelkon/TextConstants.h"

#include <QStringList>

namespace marelkon {

namespace {

const QString kParagraph = kCRLF + kCRLF;

QString Quoted(const QString& text) {
    return QStringLiteral("„") + text + QStringLiteral("“");
}

// The date is converted to local time before being written as day.month.year. An invalid date is
// shown as "unbekannt".
QString DateText(const QDateTime& date) {
    return date.isValid() ? date.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"))
                          : QStringLiteral("unbekannt");
}

QString FailedCheckHeading(const QString& server, qint32 port) {
    return QStringLiteral("Das Zertifikat des Servers ") + Quoted(server) +
           QStringLiteral(" (Port ") + QString::number(port) +
           QStringLiteral(") hat die Prüfung nicht bestanden:");
}

// Each problem gives one dash line. `Other` instead gives one line per entry in `otherDetails`, so
// `Other` with no details adds no line here.
QString ProblemList(const ServerCertificate& certificate, const QString& server) {
    QStringList lines;
    for (const CertificateProblem problem : certificate.problems) {
        if (problem == CertificateProblem::Other) {
            for (const QString& detail : certificate.otherDetails) {
                lines.append(QStringLiteral("- Sonstiger Fehler: ") + detail);
            }
        } else {
            lines.append(QStringLiteral("- ") + CertificateProblemText(problem, server));
        }
    }
    return lines.join(kCRLF);
}

} // namespace

// `Other`, and any value not listed here, ends in the generic sentence below.
QString CertificateProblemText(CertificateProblem problem, const QString& server) {
    switch (problem) {
    case CertificateProblem::HostNameMismatch:
        return QStringLiteral("Es ist nicht für den Namen ") + Quoted(server) +
               QStringLiteral(" ausgestellt.");
    case CertificateProblem::SelfSigned:
        return QStringLiteral("Es ist selbst ausgestellt; keine vertrauenswürdige Stelle bürgt "
                              "dafür.");
    case CertificateProblem::UnknownIssuer:
        return QStringLiteral("Sein Aussteller ist keine bekannte vertrauenswürdige Stelle.");
    case CertificateProblem::Expired:
        return QStringLiteral("Es ist abgelaufen.");
    case CertificateProblem::NotYetValid:
        return QStringLiteral("Es ist noch nicht gültig.");
    case CertificateProblem::Revoked:
        return QStringLiteral("Es wurde zurückgezogen.");
    case CertificateProblem::NoCertificate:
        return QStringLiteral("Der Server hat kein Zertifikat vorgelegt.");
    case CertificateProblem::Other:
        break;
    }
    return QStringLiteral("Es ist aus einem anderen Grund ungültig.");
}

// The sentences are joined with blanks. The `Other` details are joined with "; " and closed by a
// period; without details, `Other` uses the generic sentence.
QString CertificateProblemsText(const ServerCertificate& certificate, const QString& server) {
    QStringList sentences;
    for (const CertificateProblem problem : certificate.problems) {
        if (problem == CertificateProblem::Other && !certificate.otherDetails.isEmpty()) {
            sentences.append(certificate.otherDetails.join(QStringLiteral("; ")) + u'.');
        } else {
            sentences.append(CertificateProblemText(problem, server));
        }
    }
    return sentences.join(u' ');
}

QString CertificateQuestion(const ServerCertificate& certificate, const QString& server,
                            qint32 port, const QString& previousFingerprint) {
    // With no previously stored fingerprint (first contact), no warning is shown. The comparison
    // is exact, so a fingerprint differing only in letter case counts as changed.
    const bool changed =
        !previousFingerprint.isEmpty() && previousFingerprint != certificate.fingerprint;
    QString text;
    if (changed) {
        text += QStringLiteral("ACHTUNG: Der Server zeigt ein anderes Zertifikat als das, dem Sie "
                               "bisher vertraut haben. Das kann bedeuten, dass jemand die "
                               "Verbindung abfängt, um Ihr Passwort zu erfahren.") +
                kParagraph;
    }
    // Order: heading, problem lines, then the certificate facts.
    text += FailedCheckHeading(server, port) + kCRLF + ProblemList(certificate, server) +
            kParagraph + CertificateFacts(certificate, kCRLF);
    if (changed) {
        text += kParagraph + QStringLiteral("Bisher angenommener Fingerabdruck:") + kCRLF +
                FingerprintLines(previousFingerprint, kCRLF);
    }
    return text + kParagraph +
           QStringLiteral("Vertrauen Sie dem Zertifikat nur, wenn dieser Fingerabdruck mit dem "
                          "übereinstimmt, den Ihr Anbieter nennt. Mit „Ja“ wird er für diesen "
                          "Server gespeichert; ein anderes Zertifikat wird wieder abgelehnt.") +
           kParagraph + QStringLiteral("Diesem Zertifikat trotzdem vertrauen?");
}

QString CertificateRefusedMessage(const ServerCertificate& certificate, const QString& server,
                                  qint32 port) {
    return FailedCheckHeading(server, port) + kCRLF + ProblemList(certificate, server) +
           kParagraph +
           QStringLiteral("Die Verbindung wird abgebrochen; Ihr Passwort wurde nicht gesendet.");
}

// `lineEnd` lets the caller choose the separator, for example CRLF for message text.
QString CertificateFacts(const ServerCertificate& certificate, const QString& lineEnd) {
    return QStringLiteral("Ausgestellt für: ") + certificate.subject + lineEnd +
           QStringLiteral("Ausgestellt von: ") + certificate.issuer + lineEnd +
           QStringLiteral("Gültig bis: ") + DateText(certificate.expiry) + lineEnd +
           QStringLiteral("SHA-256-Fingerabdruck:") + lineEnd +
           FingerprintLines(certificate.fingerprint, lineEnd);
}

// Example: a 95-character SHA-256 fingerprint (32 octets) splits into its first 47 characters,
// `lineEnd`, then characters 48 onward (47 more). A fingerprint of 48 characters or fewer is
// returned unchanged.
QString FingerprintLines(const QString& fingerprint, const QString& lineEnd) {
    // 16 octets are 47 characters ("AB:" x 15 + "CD"); the colon between the
    // halves gives way to the line end.
    constexpr qsizetype kHalf = 16 * 3;
    if (fingerprint.size() <= kHalf) {
        return fingerprint;
    }
    return fingerprint.left(kHalf - 1) + lineEnd + fingerprint.mid(kHalf);
}

} // namespace marelkon
