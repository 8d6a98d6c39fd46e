#include "tarnpost/app/ScrambledSetting.h"

#include "marelkon/Dialogs.h"
#include "marelkon/MessageTemplates.h"
#include "marelkon/Scrambler.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/Windows1252.h"

namespace tarnpost {

namespace {

// A scrambled value consists of hexadecimal digits only, so this text can
// never be a stored one.
const QString kAbsent = QStringLiteral("<absent>");

} // namespace

QString UnstorableTextMessage(const QString& what, const QString& plainText) {
    return marelkon::FormatMessage(
        QStringLiteral("%1 enthält Zeichen, die Tarnpost nicht speichern kann: %2\\n\\n"
                       "Bitte verwenden Sie nur Zeichen westeuropäischer Sprachen."),
        what, marelkon::CharactersOutsideWindows1252(plainText));
}

bool SaveScrambledSetting(const QString& key, const QString& plainText, const QString& what) {
    const QString scrambled = marelkon::ScrambleText(plainText, true);
    if (scrambled.isNull()) {
        marelkon::MessageBox(UnstorableTextMessage(what, plainText),
                             marelkon::MessageStyle::kCritical);
        return false;
    }
    marelkon::SaveAppSetting(key, scrambled);
    return true;
}

QString LoadScrambledSetting(const QString& key, const QString& defaultText) {
    const QString stored = marelkon::GetAppSetting(key, kAbsent);
    if (stored == kAbsent) {
        return defaultText;
    }
    return marelkon::ScrambleText(stored, false);
}

} // namespace tarnpost
