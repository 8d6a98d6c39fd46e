// Who Funkstille is: display name, description and version for the about
// box, the help and the web links. It keeps no settings.
#pragma once

#include "marelkon/ProgramIdentity.h"

namespace funkstille {

[[nodiscard]] marelkon::ProgramIdentity FunkstilleIdentity();

} // namespace funkstille
