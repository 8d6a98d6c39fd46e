// Many clients of the service at once, from one thread: non-blocking
// sockets on epoll, so the load tool itself costs a few microseconds per
// request and the service, not the tool, sets the pace. For the benchmark
// and for tests of concurrent users and of attackers holding connections.
//
// A user keeps one connection alive from a source address of its own
// (127.x.y.z), sends its next request as soon as the answer is in and
// opens a new connection when the service ends one between requests. Its
// check decides whether an answer is the one the user wanted: only those
// count as successes; everything else (another code, another HTTP status,
// no answer within the timeout, the connection closed under a request) is
// an error, and so is a request still waiting for its answer after a second
// when the run ends. A user's latency runs from the moment its request
// began: the connect included when it needed a new connection. A holder is an attacker's
// connection: it sends `holdBytes` (nothing, or a request head that never ends) and keeps the
// connection open; when the service closes it, it comes back at once.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace tarnpost::service::testing {

struct LoadUser {
    QString source; // local address to send from, e.g. "127.0.3.7"
    // The whole next request; empty when this user is done.
    std::function<QByteArray()> next;
    // True when the answer (HTTP status, body) is what the user wanted.
    std::function<bool(int status, const QByteArray& body)> check;
};

struct LoadHolder {
    QString source;
    QByteArray holdBytes; // sent once connected; the connection then stays silent
};

struct LoadFigures {
    double seconds = 0;
    qint64 successes = 0;
    qint64 errors = 0;
    std::vector<qint64> latenciesUs;         // of the successes, sorted
    std::map<QByteArray, qint64> errorKinds; // e.g. "code 500", "HTTP 503", "timeout"
    qint64 heldConnections = 0;              // holders connected at the end

    [[nodiscard]] double PerSecond() const { return seconds > 0 ? successes / seconds : 0; }
    [[nodiscard]] double PercentileMs(int percent) const;
    // "code 500: 12, timeout: 1" or "-"
    [[nodiscard]] QByteArray ErrorSummary() const;
};

struct LoadPlan {
    quint16 port = 0; // service on 127.0.0.1
    std::vector<LoadUser> users;
    std::vector<LoadHolder> holders;
    int durationMs = 2'000;        // ends then, or when every user is done
    int requestTimeoutMs = 10'000; // an answer later than this is an error
    int holdersFirstMs = 0;        // holders connect this long before the users start
    int holderComebackMs = 50;     // a closed holder connects again after this
};

// Runs the plan on the calling thread and returns what happened.
[[nodiscard]] LoadFigures DriveLoad(LoadPlan plan);
// The same on a thread of its own, while this thread's Qt events go on: a
// service in this process, or the pipe of a ServiceProcess that must be
// read lest the program stall on its log, keeps running.
[[nodiscard]] LoadFigures DriveLoadBesideEvents(LoadPlan plan);

// The reply code of a service answer ("<signature>:<code>..."), -1 for none.
[[nodiscard]] int ServiceCode(const QByteArray& body);
// A keep-alive GET of "/?tpq-a7c3k9x2&<query>", with X-Forwarded-For when given.
[[nodiscard]] QByteArray ServiceGet(const QByteArray& query, const QByteArray& forwardedFor = {});
// A check that wants exactly one reply code under HTTP 200.
[[nodiscard]] std::function<bool(int, const QByteArray&)> Wants(int code);

} // namespace tarnpost::service::testing
