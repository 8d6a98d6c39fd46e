#include "tarnpost/app/SpokenStatus.h"

#include "tarnpost/protocol/ReplyTexts.h"

namespace tarnpost {

bool IsSpokenStatusText(const QString& text) {
    return text != StatusText::kOk && text != QLatin1String("Starte Anfrage ...") &&
           !text.startsWith(QLatin1String("Erhalte Daten ... ("));
}

} // namespace tarnpost
