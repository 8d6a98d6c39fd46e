// Seam and primitives: internet connection state and dial-up.
//
// Contract of the primitives (callers decide when to dial and remember that
// they dialled): IsNetConnectOnline - the system reports an internet
// connection; IsNetConnectViaModem - that connection is a modem connection;
// DialInternet - ask the system to dial (dial flags = 0 unless force, then
// flags | 4), true when the connection is up; HangUpInternet - hang up an
// automatically dialled connection. None shows a message or throws.
//
// This platform never has a modem connection: the default backend reports
// "not via modem", so callers never dial. The Qt backend of the programs
// reads QNetworkInformation's reachability where a backend exists.
#pragma once

#include "marelkon/Services.h"

#include <QtGlobal>

namespace marelkon {

namespace AutodialFlag {
inline constexpr quint32 kForceOnline = 1;
inline constexpr quint32 kFailIfSecurityCheck = 4;
} // namespace AutodialFlag

class NetState {
public:
    static constexpr const char* kSeamName = "NetState";
    virtual ~NetState() = default;
    virtual bool IsOnline() = 0;
    virtual bool IsViaModem() = 0;
    virtual bool Autodial(quint32 dialFlags) = 0;
    virtual bool AutodialHangup() = 0;
};

// Online, never a modem, dialling always fails.
class AlwaysOnlineNetState final : public NetState {
public:
    bool IsOnline() override { return true; }
    bool IsViaModem() override { return false; }
    bool Autodial(quint32) override { return false; }
    bool AutodialHangup() override { return false; }
};

template <>
NetState* DefaultService<NetState>();

[[nodiscard]] bool IsNetConnectOnline();
[[nodiscard]] bool IsNetConnectViaModem();
bool DialInternet(quint32 flags, bool force);
bool HangUpInternet();

} // namespace marelkon
