/*
 * Filters status texts, shortens an account report to its first paragraph and gathers result texts
 * into one line, dropping empty texts and direct repeats.
 */
#include "tarnpost/app/SpokenStatus.h"

#include "tarnpost/protocol/ReplyTexts.h"

#include <QRegularExpression>

namespace tarnpost {

bool IsSpokenStatusText(const QString& text) {
    return text != StatusText::kOk && text != QLatin1String("Starte Anfrage ...") &&
           !text.startsWith(QLatin1String("Erhalte Daten ... ("));
}

QString SpokenAccountReport(const QString& report) {
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList paragraph;
    // E.g. "\n Konto:  aktiv\nRest 3\n\nMehr" gives "Konto: aktiv Rest 3": leading blank lines are
    // skipped, and the first blank line after text ends the paragraph.
    for (const QString& line : report.split(kLineBreak)) {
        const QString words = line.simplified();
        if (words.isEmpty()) {
            if (!paragraph.isEmpty()) {
                break;
            }
            continue;
        }
        paragraph.append(words);
    }
    return paragraph.join(u' ');
}

void SpokenResults::Add(const QString& text) {
    if (!text.isEmpty() && (texts_.isEmpty() || texts_.last() != text)) {
        texts_.append(text);
    }
}

QString SpokenResults::Take() {
    const QString spoken = texts_.join(u' ');
    texts_.clear();
    return spoken;
}

} // namespace tarnpost
