/*
 * Builds "major.minor" plus a revision suffix, bare or wrapped in " (V…)"; a low flag byte naming
 * neither form gives an empty text.
 */
#include "marelkon/VersionText.h"

#include "marelkon/NumberConversion.h"

namespace marelkon {

QString VersionText(int flags, const ProgramVersion& version) {
    QString suffix;
    if ((flags & VersionFlag::kShortForm) != 0) {
        // The short form turns the revision's hundreds into a letter: 250 gives 2.5 + 96 = 98.5,
        // rounded half-even to 98, "b"; below 100 there is no suffix.
        if (version.revision >= 100) {
            suffix = QChar(static_cast<char16_t>(RoundHalfEven(version.revision / 100.0 + 96)));
        }
    } else {
        suffix = u'.' + QString::number(version.revision);
    }
    const QString core =
        QString::number(version.major) + u'.' + QString::number(version.minor) + suffix;
    switch (flags & 0xFF) {
    case VersionFlag::kWrapped:
        return QStringLiteral(" (V") + core + u')';
    case VersionFlag::kPlain:
        return core;
    default:
        return {};
    }
}

QString VersionText(int flags) {
    return VersionText(flags, CurrentProgram().version);
}

} // namespace marelkon
