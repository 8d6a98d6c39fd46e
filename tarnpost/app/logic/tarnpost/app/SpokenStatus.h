// Which status texts a screen reader speaks. The results of commands, errors,
// "Bitte warten ..." and "Keine Verbindung ..." are spoken; the transfer's
// own steps ("Starte Anfrage ...", "Erhalte Daten ... (n byte)", "OK") only
// show, since every request passes them and its result follows at once.
#pragma once

#include <QString>

namespace tarnpost {

[[nodiscard]] bool IsSpokenStatusText(const QString& text);

} // namespace tarnpost
