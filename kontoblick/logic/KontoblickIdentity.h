// Who this program is: display name and settings section "Kontoblick", the
// about box's description and the version of the build.
#pragma once

#include "marelkon/ProgramIdentity.h"

namespace kontoblick {

[[nodiscard]] marelkon::ProgramIdentity KontoblickIdentity();

} // namespace kontoblick
