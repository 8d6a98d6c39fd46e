// Who the running program is: the names and version that settings, about
// boxes, help and web links use. Each program sets it once at start from its
// generated ProgramVersion.h; tests set their own.
#pragma once

#include <QString>

namespace marelkon {

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

struct ProgramIdentity {
    QString displayName;     // "TarnP@st", "Kontoblick", "Funkstille"
    QString settingsSection; // section of the settings store; empty = stores nothing
    QString description;     // one line for the about box
    ProgramVersion version;
};

void SetProgramIdentity(const ProgramIdentity& identity);
[[nodiscard]] const ProgramIdentity& CurrentProgram();

} // namespace marelkon
