// Connection state for tests: online or a modem connection, as set.
#pragma once

#include "marelkon/NetState.h"

#include <QList>

namespace marelkon::testing {

// Autodial records every flag word it is given, but only turns the state online when dialSucceeds
// is set; a failed dial leaves online as it was, so a test can start offline and see it stay
// offline.
class FakeNetState final : public NetState {
public:
    bool online = true;
    bool viaModem = false;
    bool dialSucceeds = true;
    QList<quint32> dialCalls;
    int hangUps = 0;

    bool IsOnline() override { return online; }
    bool IsViaModem() override { return viaModem; }
    bool Autodial(quint32 dialFlags) override {
        dialCalls.append(dialFlags);
        if (dialSucceeds) {
            online = true;
        }
        return dialSucceeds;
    }
    // Hanging up always reports success and goes offline, even when nothing was dialled; hangUps
    // counts each call.
    bool AutodialHangup() override {
        ++hangUps;
        online = false;
        return true;
    }
};

} // namespace marelkon::testing
