// Restart for tests: records, never restarts anything.
#pragma once

#include "marelkon/SystemRestart.h"

#include <QList>

namespace marelkon::testing {

class FakeSystemRestart final : public SystemRestart {
public:
    void EnableShutdownPrivilege() override { ++privilegeRequests; }
    void ExitWindows(int flags) override { exitCalls.append(flags); }
    int privilegeRequests = 0;
    QList<int> exitCalls;
};

} // namespace marelkon::testing
