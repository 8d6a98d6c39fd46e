/*
 * Builds the German delete question, worded in the singular for one address, and asks it in a
 * Yes/No box; deletion goes ahead only on Yes.
 */
#include "tarnpost/app/DeleteQuestion.h"

#include "marelkon/Dialogs.h"

namespace tarnpost {

QString DeleteQuestionText(int count) {
    const QString question =
        count == 1 ? QStringLiteral("Soll die markierte Adresse endgültig gelöscht werden?")
                   : QStringLiteral("Sollen die %1 markierten Adressen endgültig gelöscht werden?")
                         .arg(count);
    // The two carriage returns set the warning apart as its own paragraph, e.g. count 3 reads
    // "Sollen die 3 markierten Adressen ..." before it.
    return question + QStringLiteral("\r\rEine gelöschte Adresse bleibt für immer reserviert: "
                                     "Sie kann nicht wieder angelegt werden und empfängt keine "
                                     "Mails mehr.");
}

bool ConfirmDeletion(int count) {
    const int answer =
        marelkon::MessageBox(DeleteQuestionText(count),
                             marelkon::MessageStyle::kQuestion | marelkon::MessageStyle::kYesNo |
                                 marelkon::MessageStyle::kDefaultButton2);
    return answer == marelkon::MessageAnswer::kYes;
}

} // namespace tarnpost
