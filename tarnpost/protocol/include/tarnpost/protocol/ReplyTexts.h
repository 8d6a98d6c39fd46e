// The German texts of the service exchange: reply codes, command errors,
// log-on problems, the communication error and the closing report. Pure
// functions; line ends are exact (CR, or CR LF where stated).
#pragma once

#include <QString>

namespace tarnpost {

// Text of a reply code; with wrap = 1 it is enclosed as "»" + text + "«",
// any other wrap returns it bare. Code 777 names `supportAddress`.
[[nodiscard]] QString ReplyCodeText(qint32 code, qint32 wrap, const QString& supportAddress);

// The text of code 700 (single CRs, a blank before the first lone CR).
[[nodiscard]] QString TrialAccountText();

// Heading, two line breaks and the wrapped code text, for the kinds "add"
// (200), "date" (310) and "hearen" (700) with CR and "reqpw" (950) with CR LF.
// Any other kind gives the empty text: those kinds word their errors alone.
[[nodiscard]] QString CommandErrorText(qint32 requestKind, qint32 code,
                                       const QString& supportAddress);

// The account page's text after a refused log-on, escapes still unexpanded
// ("\n", "\l"): its own texts for 190 and 191, the generic one otherwise.
[[nodiscard]] QString LogOnProblemTemplate(qint32 code, const QString& supportAddress);

// The box of a failed or malformed exchange, around `problem`.
[[nodiscard]] QString CommunicationErrorText(const QString& problem);

// The box of a refused command, around `errorText`.
[[nodiscard]] QString ApplicationErrorText(const QString& errorText);

// The correction message of the e-mail syntax check.
[[nodiscard]] QString AddressSyntaxMessage();

namespace StatusText {
inline const QString kCommunicationError = QStringLiteral("Kommunikationsfehler");
inline const QString kApplicationError = QStringLiteral("Anwendungsfehler");
inline const QString kOk = QStringLiteral("OK");
} // namespace StatusText

} // namespace tarnpost
