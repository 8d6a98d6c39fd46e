// The scan walk's commands sent ahead of their replies (RFC 2449
// PIPELINING): "LIST n" and "TOP n 0" for n = 1, 2, ... in the very order
// in which the walk issues them, so the replies can be matched to their
// commands in order.
//
// At most `window` commands are unanswered at any time, and the numbers never
// go past what STAT announced: LIST up to count + 1 (the negative listing
// that ends the walk), TOP up to count. A server that counts failing
// commands in a row and drops the connection then never sees more than one.
//
// The window starts small and grows by one command for every reply taken,
// so it doubles with every round trip while the replies keep up: over a
// long distance the walk is not held to one window per round trip. It never
// grows past the largest window given to Start, nor past what keeps the
// replies in flight (estimated from the average reply so far) within
// kMaxBytesInFlight, which bounds what the server has to queue and what
// arrives at once.
#pragma once

#include <QString>

#include <deque>

namespace kontoblick {

class ScanPipeline {
public:
    static constexpr int kDefaultWindow = 64;
    static constexpr int kMaxWindow = 8192;
    static constexpr qsizetype kMaxBytesInFlight = 4 * 1024 * 1024;

    // Starts sending ahead for a mailbox of `count` messages; LIST 1 first.
    // The window starts at `window` and grows up to `maxWindow` (never below
    // `window`).
    void Start(qint64 count, int window, int maxWindow);
    // A reply of `length` characters to a command sent ahead was taken.
    void ReplyTaken(qsizetype length);
    [[nodiscard]] int Window() const { return window_; }
    // Forgets everything; nothing is sent ahead any more.
    void Stop();
    [[nodiscard]] bool Active() const { return active_; }

    // The commands (each with CR LF) to send now, so that the window is full
    // again; empty while less than a quarter of it is free.
    [[nodiscard]] QString Refill();
    // The walk issues `command` (with CR LF). True when it is the next one
    // sent ahead, which is then taken off the queue.
    [[nodiscard]] bool Take(const QString& command);
    // Commands sent ahead and not yet issued by the walk.
    [[nodiscard]] const std::deque<QString>& Ahead() const { return ahead_; }
    // The walk has ended: the commands sent ahead, whose replies are still to
    // come and are dropped. Stops the pipeline.
    [[nodiscard]] std::deque<QString> Abandon();

private:
    std::deque<QString> ahead_;
    qint64 count_ = 0;
    qint64 number_ = 1;      // message number of the next command to send ahead
    bool nextIsTop_ = false; // LIST n goes first, then TOP n 0
    int window_ = kDefaultWindow;
    int maxWindow_ = kDefaultWindow;
    qint64 replies_ = 0;
    qint64 replyLength_ = 0; // of all replies taken
    bool active_ = false;
};

} // namespace kontoblick
