// What the user is told when the service password cannot be sent because the
// secret store has not given it (still loading, or locked).
#pragma once

#include "marelkon/TextConstants.h"

#include <QString>

namespace tarnpost {

inline const QString kPasswordLoadingStatusText =
    QStringLiteral("Bitte warten, das Passwort wird noch aus dem Schlüsselbund geladen ...");
inline const QString kKeyringLockedStatusText = QStringLiteral("Schlüsselbund gesperrt");

// The box: nothing was sent, and how to go on.
[[nodiscard]] inline QString KeyringLockedMessage() {
    using marelkon::kCR;
    return QStringLiteral("Der Schlüsselbund ist gesperrt oder nicht erreichbar. Tarnpost kann "
                          "Ihr Passwort daher nicht lesen und hat nichts an den Tarnpost-Dienst "
                          "gesendet.") +
           kCR + kCR +
           QStringLiteral("Bitte entsperren Sie den Schlüsselbund in der Abfrage, die sich "
                          "gleich öffnet, und versuchen Sie es dann noch einmal. Oder geben Sie "
                          "das Passwort hier auf der Seite \"Konto\" neu ein.");
}

} // namespace tarnpost
