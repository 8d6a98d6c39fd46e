// Seam: restarting the operating system. No test ever reaches the real
// backend; it is installed by the program that needs it and nowhere else.
#pragma once

#include "marelkon/Services.h"

namespace marelkon {

namespace ExitWindowsFlag {
inline constexpr int kLogoff = 0;
inline constexpr int kShutdown = 1;
inline constexpr int kReboot = 2;
} // namespace ExitWindowsFlag

class SystemRestart {
public:
    static constexpr const char* kSeamName = "SystemRestart";
    virtual ~SystemRestart() = default;
    // Enables the process's right to shut the system down, where the platform
    // has such a right; a no-op elsewhere. Results are not reported.
    virtual void EnableShutdownPrivilege() = 0;
    // Asks the system to log off, shut down or restart (ExitWindowsFlag).
    virtual void ExitWindows(int flags) = 0;
};

template <>
SystemRestart* DefaultService<SystemRestart>();

} // namespace marelkon
