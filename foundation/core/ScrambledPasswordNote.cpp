/*
 * Builds a German notice, naming the program's display name, that passwords sit only scrambled in
 * the settings file and that a keyring would keep them safely, and shows it as an information box
 * just once per settings section, remembered through an app setting.
 */
#include "marelkon/ScrambledPasswordNote.h"

#include "marelkon/Dialogs.h"
#include "marelkon/MessageTemplates.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/SettingsStore.h"

namespace marelkon {

namespace {

// The stored value "1" marks the notice as already shown.
const QString kNoteGivenKey = QStringLiteral("_PasswortHinweis");

} // namespace

QString ScrambledPasswordNoteText() {
    // Both %1 take the display name; the \\n\\n in the literal reaches FormatMessage as
    // backslash-n characters.
    return FormatMessage(
        QStringLiteral(
            "%1 speichert Passwörter auf diesem Rechner nur verschleiert in seiner "
            "Einstellungsdatei, nicht verschlüsselt: Wer die Datei lesen kann, kann sie mit "
            "wenig Aufwand zurückgewinnen. Geschützt sind sie nur dadurch, dass die Datei "
            "allein Ihrem Benutzerkonto gehört.\\n\\n"
            "Sicher aufbewahrt werden sie in einem Schlüsselbund (Secret Service), den Ihre "
            "Anmeldung am Rechner entsperrt. Es steht aber keiner zur Verfügung, oder er "
            "wurde nicht entsperrt. Installieren Sie z. B. den GNOME-Schlüsselbund (Paket "
            "gnome-keyring), KWallet oder KeePassXC mit eingeschalteter Secret-Service-"
            "Anbindung, und melden Sie sich neu an: Beim nächsten Start legt %1 die "
            "Passwörter dort ab und entfernt sie aus der Einstellungsdatei."),
        CurrentProgram().displayName);
}

void GiveScrambledPasswordNoteOnce() {
    // Any other stored value, or none at all, counts as not yet shown.
    if (GetAppSetting(kNoteGivenKey, QString()) == QStringLiteral("1")) {
        return;
    }
    // The mark is saved before the box opens.
    SaveAppSetting(kNoteGivenKey, QStringLiteral("1"));
    MessageBox(ScrambledPasswordNoteText(), MessageStyle::kInformation);
}

} // namespace marelkon
