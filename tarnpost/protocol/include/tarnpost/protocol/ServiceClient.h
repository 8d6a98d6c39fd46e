// The service protocol as the main window owns it: the request transfer and
// the commands, wired together (the transfer's replies go to the commands).
//
//   tarnpost::CurlHttpTransfer http;
//   tarnpost::ServiceClient client(http, host);   // host: the main window
//   client.Commands().RequestAuth();              // after client.Transfer().IsRequestBusy()
//   ticker -> client.Transfer().Form1_Ticker_Timer();
#pragma once

#include "tarnpost/protocol/HttpTransfer.h"
#include "tarnpost/protocol/ProtocolHost.h"
#include "tarnpost/protocol/RequestTransfer.h"
#include "tarnpost/protocol/ServiceCommands.h"
#include "tarnpost/protocol/ServiceSettings.h"

namespace tarnpost {

class ServiceClient {
public:
    // `http` and `host` must outlive the client.
    ServiceClient(HttpTransfer& http, ProtocolHost& host,
                  ServiceSettings settings = ServiceSettings::FromEnvironment())
        : transfer_(http, host)
        , commands_(host, transfer_, std::move(settings)) {}

    RequestTransfer& Transfer() { return transfer_; }
    ServiceCommands& Commands() { return commands_; }

private:
    RequestTransfer transfer_;
    ServiceCommands commands_;
};

} // namespace tarnpost
