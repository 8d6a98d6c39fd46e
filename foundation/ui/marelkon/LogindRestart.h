// SystemRestart backend: systemd-logind's Reboot and PowerOff over the system
// bus, with interactive authorisation (polkit asks the user where needed).
// Logging off is not offered and does nothing. Never used by a test.
#pragma once

#include "marelkon/SystemRestart.h"

namespace marelkon {

class LogindRestart final : public SystemRestart {
public:
    void EnableShutdownPrivilege() override {}
    void ExitWindows(int flags) override;
};

} // namespace marelkon
