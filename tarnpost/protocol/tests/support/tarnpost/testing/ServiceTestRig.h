// The protocol against the scripted local server, wired for a test: real
// CurlHttpTransfer, recording FakeProtocolHost with the page entry actions,
// ServiceClient with the server's settings.
//
//   ServiceTestRig rig;
//   QVERIFY(rig.Start());
//   rig.server.QueueFields("0");
//   rig.Commands().RequestAuth();
//   QVERIFY(rig.WaitUntilIdle());   // the whole chain has run
#pragma once

#include "tarnpost/protocol/CurlHttpTransfer.h"
#include "tarnpost/protocol/ServiceClient.h"
#include "tarnpost/testing/FakeProtocolHost.h"
#include "tarnpost/testing/ScriptedServiceServer.h"

#include <QTest>

#include <functional>
#include <memory>

namespace tarnpost::testing {

struct ServiceTestRig {
    ScriptedServiceServer server;
    CurlHttpTransfer http;
    FakeProtocolHost host;
    std::unique_ptr<ServiceClient> client;

    // `adjust` may change the settings the client gets from the server.
    bool Start(const std::function<void(ServiceSettings&)>& adjust = {}) {
        if (!server.Listen()) {
            return false;
        }
        ServiceSettings settings = server.Settings();
        if (adjust) {
            adjust(settings);
        }
        client = std::make_unique<ServiceClient>(http, host, std::move(settings));
        host.AttachPageEntryActions(client->Commands());
        return true;
    }
    ServiceCommands& Commands() { return client->Commands(); }
    RequestTransfer& Transfer() { return client->Transfer(); }

    // Processes events until no request runs or waits to be read (bounded).
    [[nodiscard]] bool WaitUntilIdle(int timeoutMs = 10000) {
        return QTest::qWaitFor([this] { return !client->Transfer().IsActive(); }, timeoutMs);
    }
    // Processes events until the server has received `count` requests.
    [[nodiscard]] bool WaitForRequests(qsizetype count, int timeoutMs = 10000) {
        return QTest::qWaitFor([this, count] { return server.Requests().size() >= count; },
                               timeoutMs);
    }
};

} // namespace tarnpost::testing
