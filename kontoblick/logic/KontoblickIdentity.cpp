/*
 * Builds the program's identity from fixed texts and the version numbers in ProgramVersion.h.
 */
#include "KontoblickIdentity.h"

#include "ProgramVersion.h"

namespace kontoblick {

marelkon::ProgramIdentity KontoblickIdentity() {
    return {QStringLiteral("Kontoblick"),
            QStringLiteral("Kontoblick"),
            QStringLiteral("Komplette eMail-Pflege ohne Download"),
            {kVersionMajor, kVersionMinor, kVersionRevision}};
}

} // namespace kontoblick
