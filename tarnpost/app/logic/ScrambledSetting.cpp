#include "tarnpost/app/ScrambledSetting.h"

#include "marelkon/Dialogs.h"
#include "marelkon/MessageTemplates.h"
#include "marelkon/Scrambler.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/Windows1252.h"

#include <QHash>

namespace tarnpost {

namespace {

// A scrambled value consists of hexadecimal digits only, so this text can
// never be a stored one.
const QString kAbsent = QStringLiteral("<absent>");

// The last value stored or read under each key, scrambled and plain. The
// menu's address list is read again after every list reply; unscrambling its
// hundreds of kilobytes each time would stall the window, and the stored
// text decides alone what the plain text is.
struct KnownValue {
    QString scrambled;
    QString plain;
};

QHash<QString, KnownValue>& KnownValues() {
    static QHash<QString, KnownValue> known;
    return known;
}

} // namespace

QString UnstorableTextMessage(const QString& what, const QString& plainText) {
    return marelkon::FormatMessage(
        QStringLiteral("%1 enthält Zeichen, die Tarnpost nicht speichern kann: %2\\n\\n"
                       "Bitte verwenden Sie nur Zeichen westeuropäischer Sprachen."),
        what, marelkon::CharactersOutsideWindows1252(plainText));
}

bool SaveScrambledSetting(const QString& key, const QString& plainText, const QString& what) {
    // A list renewed without change is not written again: scrambling takes
    // a random key, so the stored text would change all the same, and the
    // whole settings file be rewritten for nothing.
    const auto known = KnownValues().constFind(key);
    if (known != KnownValues().constEnd() && !known->scrambled.isNull() &&
        known->plain == plainText && marelkon::GetAppSetting(key, kAbsent) == known->scrambled) {
        return true;
    }
    const QString scrambled = marelkon::ScrambleText(plainText, true);
    if (scrambled.isNull()) {
        marelkon::MessageBox(UnstorableTextMessage(what, plainText),
                             marelkon::MessageStyle::kCritical);
        return false;
    }
    marelkon::SaveAppSetting(key, scrambled);
    KnownValues().insert(key, {scrambled, plainText});
    return true;
}

QString LoadScrambledSetting(const QString& key, const QString& defaultText) {
    const QString stored = marelkon::GetAppSetting(key, kAbsent);
    if (stored == kAbsent) {
        return defaultText;
    }
    KnownValue& known = KnownValues()[key];
    if (known.scrambled != stored || known.scrambled.isNull()) {
        known = {stored, marelkon::ScrambleText(stored, false)};
    }
    return known.plain;
}

} // namespace tarnpost
