/*
 * Drives load against a service on the loopback interface for tests, using many nonblocking TCP
 * connections in one epoll loop. Holders send their holdBytes once and then keep the connection
 * open, reconnecting after holderComebackMs whenever it closes. Users send one request at a time
 * from their next(), judge each answer with check(), and record either a latency or an error kind.
 * Each connection moves through Phase states: Handle advances it on socket events, while Sweep
 * starts due connects and times out slow requests. DriveLoadBesideEvents runs the same loop on its
 * own thread while the caller keeps processing Qt events.
 */
#include "dienst/testing/LoadDriver.h"

#include <QByteArrayList>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tarnpost::service::testing {
namespace {

// A request still unanswered this long when the run ends counts as an error.
constexpr qint64 kOpenAtEndUs = 1'000'000;

// kWaiting lasts until startedUs, kConnecting until the socket is writable, kSending until the
// request is out, and kAwaiting until the answer arrives. A finished user sits in kIdle; a holder
// that has sent its bytes sits in kHeld.
enum class Phase { kWaiting, kConnecting, kSending, kAwaiting, kIdle, kHeld };

// Kept behind unique_ptr so its address, stored in epoll's data.ptr, stays valid while
// connections_ grows.
struct Connection {
    // -1 marks no open socket; Handle ignores events for such a connection.
    int fd = -1;
    bool holder = false;
    std::size_t index = 0; // into the users or the holders
    Phase phase = Phase::kWaiting;
    // Bytes to send, and how many of them have gone out so far.
    QByteArray out;
    qsizetype sent = 0;
    // Received bytes not yet consumed as an answer; holders discard theirs instead.
    QByteArray in;
    // User: when the request began for its user (the connect included when
    // it needs a new connection); kWaiting: the moment to connect again.
    qint64 startedUs = 0;
    bool done = false; // user: no further requests
};

// Status, body and whether the service closes, once a whole answer is in `in`.
struct Answer {
    int status = 0;
    QByteArray body;
    bool closes = false;
    qsizetype length = 0; // bytes of the answer in the buffer
};

// Returns false until the head and the whole body are in. For example, "HTTP/1.1 200
// OK\r\nContent-Length: 5\r\n\r\nhello" gives headEnd 34, status 200, body "hello" and length 43.
// Without Content-Length the body counts as empty.
bool ReadAnswer(const QByteArray& in, Answer* answer) {
    const qsizetype headEnd = in.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return false;
    }
    const QByteArray head = in.first(headEnd).toLower();
    qsizetype bodyLength = 0;
    const qsizetype field = head.indexOf("\r\ncontent-length:");
    if (field >= 0) {
        // 17 is the length of "\r\ncontent-length:". Up to 20 characters follow, cut at the next
        // "\r" and trimmed.
        bodyLength = head.mid(field + 17, 20).split('\r').front().trimmed().toLongLong();
    }
    if (in.size() < headEnd + 4 + bodyLength) {
        return false;
    }
    // In the lowercased "http/1.1 200 ok", the status occupies characters 9 to 11.
    answer->status = head.size() >= 12 ? head.mid(9, 3).toInt() : 0;
    answer->body = in.mid(headEnd + 4, bodyLength);
    // Matching only after "\r\n" keeps the status line out of the search; "close" is matched as a
    // prefix of the value.
    answer->closes = head.contains("\r\nconnection: close");
    answer->length = headEnd + 4 + bodyLength;
    return true;
}

class Driver {
public:
    // All times are microseconds since construction, measured by clock_.
    explicit Driver(LoadPlan plan)
        : plan_(std::move(plan))
        , epoll_(epoll_create1(EPOLL_CLOEXEC)) {
        clock_.start();
    }
    ~Driver() {
        for (auto& connection : connections_) {
            if (connection->fd >= 0) {
                ::close(connection->fd);
            }
        }
        ::close(epoll_);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Holders start at 0 and users holdersFirstMs later. The loop ends durationMs after the users
    // start, or earlier once every user is done; with holdersFirstMs 500 and durationMs 2000 it
    // ends at 2.5 s. Requests still underway for more than kOpenAtEndUs then count as "offen", and
    // latencies are sorted for PercentileMs.
    LoadFigures Run() {
        for (std::size_t i = 0; i < plan_.holders.size(); ++i) {
            Add(true, i, 0);
        }
        const qint64 usersAtUs = qint64(plan_.holdersFirstMs) * 1000;
        for (std::size_t i = 0; i < plan_.users.size(); ++i) {
            Add(false, i, usersAtUs);
        }
        const qint64 endUs = usersAtUs + qint64(plan_.durationMs) * 1000;
        qint64 measuredFromUs = -1;
        std::vector<epoll_event> events(1024);
        while (Now() < endUs && !AllUsersDone()) {
            if (measuredFromUs < 0 && Now() >= usersAtUs) {
                measuredFromUs = Now();
            }
            // The 10 ms timeout lets Sweep run about that often even when no socket is ready.
            const int ready = epoll_wait(epoll_, events.data(), int(events.size()), 10);
            for (int i = 0; i < ready; ++i) {
                Handle(*static_cast<Connection*>(events[i].data.ptr), events[i].events);
            }
            Sweep();
        }
        // measuredFromUs stays -1 if no pass of the loop reached usersAtUs, so the max falls back
        // to usersAtUs.
        figures_.seconds = double(Now() - std::max<qint64>(measuredFromUs, usersAtUs)) / 1e6;
        for (const auto& connection : connections_) {
            if (connection->holder && connection->phase == Phase::kHeld) {
                ++figures_.heldConnections;
            }
            if (!connection->holder && Underway(*connection) &&
                Now() - connection->startedUs > kOpenAtEndUs) {
                Fail("offen");
            }
        }
        std::sort(figures_.latenciesUs.begin(), figures_.latenciesUs.end());
        return figures_;
    }

private:
    qint64 Now() const { return clock_.nsecsElapsed() / 1000; }

    static bool Underway(const Connection& connection) {
        return connection.phase == Phase::kConnecting || connection.phase == Phase::kSending ||
               connection.phase == Phase::kAwaiting;
    }

    // A plan without users never counts as done, so a holders-only run lasts the whole duration.
    bool AllUsersDone() const { return !plan_.users.empty() && doneUsers_ == plan_.users.size(); }

    // The new connection waits in kWaiting until `atUs`, when Sweep connects it.
    void Add(bool holder, std::size_t index, qint64 atUs) {
        auto connection = std::make_unique<Connection>();
        connection->holder = holder;
        connection->index = index;
        connection->startedUs = atUs;
        connections_.push_back(std::move(connection));
    }

    const QString& SourceOf(const Connection& connection) const {
        return connection.holder ? plan_.holders[connection.index].source
                                 : plan_.users[connection.index].source;
    }

    // Binds to the plan's source address so the service sees distinct client addresses, then
    // connects to loopback on the plan's port. A nonblocking connect normally reports EINPROGRESS,
    // and EPOLLOUT then signals completion. startedUs is reset here so that a user's latency
    // includes the connect.
    void Connect(Connection& connection) {
        connection.in.clear();
        connection.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (connection.fd < 0) {
            Retry(connection, "socket", 100);
            return;
        }
        const int one = 1;
        ::setsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, SourceOf(connection).toLatin1().constData(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(plan_.port);
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(connection.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            (::connect(connection.fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 &&
             errno != EINPROGRESS)) {
            Drop(connection);
            Retry(connection, "connect", 100);
            return;
        }
        connection.phase = Phase::kConnecting;
        connection.startedUs = Now();
        epoll_event event{};
        event.events = EPOLLOUT;
        event.data.ptr = &connection;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, connection.fd, &event);
    }

    // Replaces the events watched for an already registered socket.
    void Watch(Connection& connection, std::uint32_t events) {
        epoll_event event{};
        event.events = events;
        event.data.ptr = &connection;
        epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.fd, &event);
    }

    void Drop(Connection& connection) {
        if (connection.fd >= 0) {
            ::close(connection.fd); // also leaves the epoll set
            connection.fd = -1;
        }
    }

    // Counts an error only for users, and only when a reason is given. An empty reason means an
    // expected reconnect. Either way Sweep connects again `afterMs` from now.
    void Retry(Connection& connection, const QByteArray& why, int afterMs) {
        if (!connection.holder && !why.isEmpty()) {
            Fail(why);
        }
        connection.phase = Phase::kWaiting;
        connection.startedUs = Now() + qint64(afterMs) * 1000;
    }

    // Counts toward the total and toward the count for its kind.
    void Fail(const QByteArray& why) {
        ++figures_.errors;
        ++figures_.errorKinds[why];
    }

    // The user's next request on this connection, or idle when it is done.
    void SendNext(Connection& connection, bool fresh = false) {
        // An empty request ends the user: it is counted in doneUsers_ once, its socket closes, and
        // kIdle keeps Sweep from reconnecting it.
        const QByteArray request = plan_.users[connection.index].next();
        if (request.isEmpty()) {
            connection.done = true;
            ++doneUsers_;
            Drop(connection);
            connection.phase = Phase::kIdle;
            return;
        }
        connection.out = request;
        connection.sent = 0;
        if (!fresh) {
            connection.startedUs = Now(); // on a kept connection; else since the connect
        }
        connection.phase = Phase::kSending;
        Write(connection);
    }

    // Sends until all of `out` is gone. EAGAIN waits for EPOLLOUT, and any other error is handled
    // as a closed connection. MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of
    // SIGPIPE. Once everything is sent, the connection watches for input and peer hangup.
    void Write(Connection& connection) {
        while (connection.sent < connection.out.size()) {
            const ssize_t n =
                ::send(connection.fd, connection.out.constData() + connection.sent,
                       std::size_t(connection.out.size() - connection.sent), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN) {
                    Watch(connection, EPOLLOUT);
                    return;
                }
                Closed(connection);
                return;
            }
            connection.sent += n;
        }
        connection.phase = connection.holder ? Phase::kHeld : Phase::kAwaiting;
        Watch(connection, EPOLLIN | EPOLLRDHUP);
    }

    void Handle(Connection& connection, std::uint32_t events) {
        if (connection.fd < 0) {
            return;
        }
        if (connection.phase == Phase::kConnecting) {
            // SO_ERROR tells whether the nonblocking connect succeeded.
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(connection.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0 || (events & (EPOLLERR | EPOLLHUP)) != 0) {
                Drop(connection);
                // A failed holder connect is not an error and waits holderComebackMs; a user
                // retries after 10 ms and counts "connect".
                Retry(connection, connection.holder ? QByteArray() : "connect",
                      connection.holder ? plan_.holderComebackMs : 10);
                return;
            }
            if (connection.holder) {
                connection.out = plan_.holders[connection.index].holdBytes;
                connection.sent = 0;
                Write(connection);
            } else {
                SendNext(connection, true);
            }
            return;
        }
        if (connection.phase == Phase::kSending) {
            Write(connection);
            return;
        }
        // Reads until EAGAIN, so edge cases with several buffers' worth arrive in one call.
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                if (!connection.holder) {
                    connection.in.append(buffer, n);
                }
                continue;
            }
            if (n < 0 && errno == EAGAIN) {
                break;
            }
            // End of stream or error: an answer that came whole before it counts.
            if (!connection.holder && connection.phase == Phase::kAwaiting) {
                Answer answer;
                if (ReadAnswer(connection.in, &answer)) {
                    Answered(connection);
                    // Answered drops the socket when the answer asked to close; otherwise Closed
                    // below reschedules the connection.
                    if (connection.fd < 0) {
                        return; // closed as the answer said
                    }
                }
            }
            Closed(connection);
            return;
        }
        // Takes an answer if one is complete; a partial one waits for more input.
        if (!connection.holder && connection.phase == Phase::kAwaiting) {
            Answered(connection);
        }
    }

    // Handles one complete answer. A passed check records the time since startedUs. A failed one
    // counts "HTTP n" for a non-200 status, or "Code n" with the body's service code, so a 200
    // whose body holds ":17" counts "Code 17". A closing answer makes the next request start on a
    // new connection, immediately and without an error.
    void Answered(Connection& connection) {
        Answer answer;
        if (!ReadAnswer(connection.in, &answer)) {
            return;
        }
        connection.in.remove(0, answer.length);
        const LoadUser& user = plan_.users[connection.index];
        if (user.check(answer.status, answer.body)) {
            ++figures_.successes;
            figures_.latenciesUs.push_back(Now() - connection.startedUs);
        } else {
            const int code = ServiceCode(answer.body);
            Fail(answer.status != 200 ? "HTTP " + QByteArray::number(answer.status)
                                      : "Code " + QByteArray::number(code));
        }
        if (answer.closes) {
            Drop(connection);
            Retry(connection, QByteArray(), 0);
            return;
        }
        SendNext(connection);
    }

    // Holders come back after holderComebackMs. A user closed in the middle of a request counts
    // "ohne Antwort geschlossen"; either way it reconnects at once.
    void Closed(Connection& connection) {
        Drop(connection);
        if (connection.holder) {
            Retry(connection, QByteArray(), plan_.holderComebackMs);
            return;
        }
        // Closed between requests (its share of requests or waiting time is
        // used up): a new connection, as a browser would open.
        const bool underRequest =
            connection.phase == Phase::kAwaiting || connection.phase == Phase::kSending;
        Retry(connection, underRequest ? QByteArray("ohne Antwort geschlossen") : QByteArray(), 0);
    }

    // Connects what waits for its moment; fails requests past their time.
    void Sweep() {
        const qint64 now = Now();
        for (auto& owned : connections_) {
            Connection& connection = *owned;
            if (connection.phase == Phase::kWaiting && !connection.done &&
                now >= connection.startedUs) {
                Connect(connection);
            } else if (!connection.holder && Underway(connection) &&
                       now - connection.startedUs > qint64(plan_.requestTimeoutMs) * 1000) {
                Drop(connection);
                Retry(connection, "Zeitüberschreitung", 0);
            }
        }
    }

    LoadPlan plan_;
    int epoll_;
    QElapsedTimer clock_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::size_t doneUsers_ = 0;
    LoadFigures figures_;
};

} // namespace

// Expects latenciesUs sorted, as Run leaves them. With 200 values, percent 99 picks index 198, and
// 100 picks 200, capped to 199.
double LoadFigures::PercentileMs(int percent) const {
    if (latenciesUs.empty()) {
        return 0;
    }
    const std::size_t at = std::min(latenciesUs.size() - 1, latenciesUs.size() * percent / 100);
    return double(latenciesUs[at]) / 1000;
}

// Lists "kind: count" pairs joined by ", " in the map's order, or "-" when there were no errors.
QByteArray LoadFigures::ErrorSummary() const {
    QByteArray summary;
    for (const auto& [kind, count] : errorKinds) {
        summary += (summary.isEmpty() ? "" : ", ") + kind + ": " + QByteArray::number(count);
    }
    return summary.isEmpty() ? QByteArray("-") : summary;
}

LoadFigures DriveLoad(LoadPlan plan) {
    Driver driver(std::move(plan));
    return driver.Run();
}

// The caller's thread keeps handling Qt events, up to 20 ms at a time with 5 ms pauses, so a
// service in the same process can answer. `figures` is written before the atomic flag is set, and
// join() completes before it is returned.
LoadFigures DriveLoadBesideEvents(LoadPlan plan) {
    LoadFigures figures;
    std::atomic<bool> finished = false;
    std::thread driver([&] {
        figures = DriveLoad(std::move(plan));
        finished = true;
    });
    while (!finished) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    driver.join();
    return figures;
}

// Reads the digits right after the first colon: "x:42 y" gives 42. A body with no colon, or with
// no digit after it, gives -1.
int ServiceCode(const QByteArray& body) {
    const qsizetype colon = body.indexOf(':');
    if (colon < 0) {
        return -1;
    }
    qsizetype end = colon + 1;
    while (end < body.size() && body[end] >= '0' && body[end] <= '9') {
        ++end;
    }
    bool ok = false;
    const int code = body.mid(colon + 1, end - colon - 1).toInt(&ok);
    return ok ? code : -1;
}

// Builds a bodyless HTTP/1.1 GET whose query starts with the service's signature. X-Forwarded-For
// is added only when one is given, and a blank line ends the head.
QByteArray ServiceGet(const QByteArray& query, const QByteArray& forwardedFor) {
    QByteArray request = "GET /?tpq-a7c3k9x2&" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!forwardedFor.isEmpty()) {
        request += "X-Forwarded-For: " + forwardedFor + "\r\n";
    }
    return request + "\r\n";
}

// The resulting check accepts only status 200 with exactly the given service code.
std::function<bool(int, const QByteArray&)> Wants(int code) {
    return [code](int status, const QByteArray& body) {
        return status == 200 && ServiceCode(body) == code;
    };
}

} // namespace tarnpost::service::testing
