// The longest time one reply may take to arrive completely. The silence
// rule (90 s without any data) does not see a server that drips a byte
// every few seconds; this bound does. A head or a preview of 200 lines
// takes seconds even on a slow line, so ten minutes leave a wide margin.
#pragma once

#include <QtGlobal>

namespace kontoblick {

class ReplyDeadline {
public:
    static constexpr int kSeconds = 10 * 60;

    // One second of waiting for the reply to request number `request` (a
    // new number starts the count anew); true once that reply has taken
    // kSeconds.
    [[nodiscard]] bool Tick(quint64 request) {
        if (request != request_) {
            request_ = request;
            seconds_ = 0;
        }
        return ++seconds_ >= kSeconds;
    }

private:
    quint64 request_ = 0;
    int seconds_ = 0;
};

} // namespace kontoblick
