// The engine with its real socket and everything around it, for tests
// against a live server: a settings sandbox, recorded dialogs, a recording
// window and the message list. Given a certificate authority's file, the
// socket also trusts that authority; the trust comes first, since the socket
// reads it when it is made.
// Header only: for tests that link the real socket (kontoblick_net).
#pragma once

#include "KontoblickIdentity.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "TcpPop3Socket.h"
#include "kontoblick/testing/RecordingHost.h"
#include "kontoblick/testing/TrustedTestAuthority.h"
#include "marelkon/Dialogs.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestSandbox.h"

#include <QString>

namespace kontoblick::testing {

struct LiveEngine {
    explicit LiveEngine(const QString& authority = QString())
        : trust(authority) {
        socket.SetEngine(&engine);
    }
    ~LiveEngine() { socket.SetEngine(nullptr); }
    LiveEngine(const LiveEngine&) = delete;
    LiveEngine& operator=(const LiveEngine&) = delete;

    TrustedTestAuthority trust; // before the socket
    marelkon::testing::TestSandbox sandbox{KontoblickIdentity()};
    marelkon::testing::FakeDialogs dialogs;
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope{dialogs};
    RecordingHost host;
    TcpPop3Socket socket;
    MessageList list;
    Pop3Engine engine{host, socket, list};
};

} // namespace kontoblick::testing
