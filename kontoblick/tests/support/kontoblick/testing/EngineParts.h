// One POP3 engine with everything around it faked: sandboxed settings,
// scripted dialogs, the connection state, the recording host and socket and
// the message list. Engine tests derive their session from it.
#pragma once

#include "KontoblickIdentity.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "kontoblick/testing/FakePop3Socket.h"
#include "kontoblick/testing/RecordingHost.h"
#include "marelkon/Dialogs.h"
#include "marelkon/NetState.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeNetState.h"
#include "marelkon/testing/TestSandbox.h"

namespace kontoblick::testing {

struct EngineParts {
    marelkon::testing::TestSandbox sandbox{KontoblickIdentity()};
    marelkon::testing::FakeDialogs dialogs;
    marelkon::testing::FakeNetState net;
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope{dialogs};
    marelkon::ScopedService<marelkon::NetState> netScope{net};
    RecordingHost host;
    FakePop3Socket socket;
    MessageList list;
    Pop3Engine engine{host, socket, list};
};

} // namespace kontoblick::testing
