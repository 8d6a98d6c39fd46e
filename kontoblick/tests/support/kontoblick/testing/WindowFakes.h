// The seams every test of Kontoblick's windows replaces: a settings sandbox,
// recorded dialogs, the connection state and the shell.
#pragma once

#include "KontoblickIdentity.h"
#include "marelkon/Dialogs.h"
#include "marelkon/NetState.h"
#include "marelkon/Shell.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeNetState.h"
#include "marelkon/testing/FakeShell.h"
#include "marelkon/testing/TestSandbox.h"

namespace kontoblick::testing {

struct WindowFakes {
    marelkon::testing::TestSandbox sandbox{KontoblickIdentity()};
    marelkon::testing::FakeDialogs dialogs;
    marelkon::testing::FakeNetState net;
    marelkon::testing::FakeShell shell;
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope{dialogs};
    marelkon::ScopedService<marelkon::NetState> netScope{net};
    marelkon::ScopedService<marelkon::Shell> shellScope{shell};
};

} // namespace kontoblick::testing
