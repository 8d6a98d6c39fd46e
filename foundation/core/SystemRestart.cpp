#include "marelkon/SystemRestart.h"

namespace marelkon {

// Deliberately no fallback: only the program that restarts the system
// installs a backend, so a test can never reach the real one by accident.
template <>
SystemRestart* DefaultService<SystemRestart>() {
    return nullptr;
}

} // namespace marelkon
