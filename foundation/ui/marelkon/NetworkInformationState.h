// NetState backend: QNetworkInformation's reachability where the platform
// has a backend for it, otherwise online. Never a modem connection, so the
// programs never dial.
#pragma once

#include "marelkon/NetState.h"

namespace marelkon {

class NetworkInformationState final : public NetState {
public:
    NetworkInformationState();
    bool IsOnline() override;
    bool IsViaModem() override { return false; }
    bool Autodial(quint32) override { return false; }
    bool AutodialHangup() override { return false; }

private:
    bool haveBackend_ = false;
};

} // namespace marelkon
