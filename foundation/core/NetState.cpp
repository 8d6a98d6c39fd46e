/*
 * Forwards network-state queries and dial requests to the `NetState` service, whose default
 * instance is an always-online implementation.
 */
#include "marelkon/NetState.h"

namespace marelkon {

template <>
NetState* DefaultService<NetState>() {
    static AlwaysOnlineNetState instance;
    return &instance;
}

bool IsNetConnectOnline() {
    return Service<NetState>().IsOnline();
}

bool IsNetConnectViaModem() {
    return Service<NetState>().IsViaModem();
}

bool DialInternet(quint32 flags, bool force) {
    // Without `force`, the caller's flags are ignored and zero is passed.
    const quint32 dialFlags = force ? (flags | AutodialFlag::kFailIfSecurityCheck) : 0u;
    return Service<NetState>().Autodial(dialFlags);
}

bool HangUpInternet() {
    return Service<NetState>().AutodialHangup();
}

} // namespace marelkon
