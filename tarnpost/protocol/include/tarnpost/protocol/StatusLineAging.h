// The aging of the status line: a status text stays five ticks of the
// one-second timer, then the line returns to "Bereit".
//
// The window keeps one counter (StatusTicks): SetStatusText restarts it, and
// the ProtocolHost's AgeStatusLine advances it once per tick and shows
// "Bereit" directly (without restarting the counter) when Tick() says so.
#pragma once

#include <QString>

namespace tarnpost {

inline const QString kReadyStatusText = QStringLiteral("Bereit");

class StatusTickCounter {
public:
    // A status text was set: StatusTicks := 0.
    void Restart() { ticks_ = 0; }
    // One tick: while not negative, count up; at 5 the counter becomes -1
    // and the result is true (show "Bereit" now).
    bool Tick() {
        if (ticks_ < 0) {
            return false;
        }
        if (++ticks_ >= kTicksShown) {
            ticks_ = -1;
            return true;
        }
        return false;
    }
    [[nodiscard]] int StatusTicks() const { return ticks_; }

private:
    static constexpr int kTicksShown = 5;
    int ticks_ = 0;
};

} // namespace tarnpost
