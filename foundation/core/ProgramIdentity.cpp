/*
 * Holds one process-wide ProgramIdentity, default-constructed on first use, which
 * SetProgramIdentity overwrites as a whole and CurrentProgram reads by reference.
 */
#include "marelkon/ProgramIdentity.h"

namespace marelkon {

namespace {

ProgramIdentity& Current() {
    static ProgramIdentity identity;
    return identity;
}

} // namespace

void SetProgramIdentity(const ProgramIdentity& identity) {
    Current() = identity;
}

const ProgramIdentity& CurrentProgram() {
    return Current();
}

} // namespace marelkon
