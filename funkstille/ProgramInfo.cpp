/*
 * Builds the identity shown in the about box and help: name, an empty second field, description
 * and version numbers.
 */
#include "ProgramInfo.h"

#include "ProgramVersion.h"

namespace funkstille {

marelkon::ProgramIdentity FunkstilleIdentity() {
    return {QStringLiteral("Funkstille"),
            QString(),
            QStringLiteral("Verhindert Popups über den Windows-Net-Nachrichtendienst"),
            {kVersionMajor, kVersionMinor, kVersionRevision}};
}

} // namespace funkstille
