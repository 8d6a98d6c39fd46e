// Reads HTTP/1.0 and HTTP/1.1 request heads from the bytes of one
// connection, without I/O: Feed() what arrived, then take requests with
// Next() until it asks for more.
//
// The service only answers GET requests with a query, so the reader is
// strict: a request with a body (Content-Length above 0, any
// Transfer-Encoding) is refused, as are heads longer than the limit, folded
// header lines, bytes that do not belong in a request line, and an HTTP/1.1
// request without Host. After an error the connection must be closed (the
// reader keeps answering the same error): the stream's framing is no longer
// known.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tarnpost::service {

struct HttpRequestHead {
    QByteArray method;       // "GET", "HEAD", ...
    QByteArray target;       // as sent: "/?..." or "http://host/?..."
    int minorVersion = 1;    // HTTP/1.<minorVersion>
    bool keepAlive = true;   // false: close after the response
    QByteArray forwardedFor; // X-Forwarded-For, several fields joined by ","
};

class HttpRequestReader {
public:
    enum class State { kNeedMore, kRequest, kError };
    struct Result {
        State state = State::kNeedMore;
        HttpRequestHead head; // kRequest
        int errorStatus = 0;  // kError: 400, 413, 414, 431, 501 or 505
    };

    explicit HttpRequestReader(int maxHeadBytes);

    void Feed(QByteArrayView data);
    [[nodiscard]] Result Next();
    // True while bytes of an unfinished request are waiting.
    [[nodiscard]] bool HasPartialRequest() const;

private:
    Result Fail(int status);
    Result Parse(QByteArrayView head);

    QByteArray buffer_;
    int maxHeadBytes_;
    int errorStatus_ = 0;
};

} // namespace tarnpost::service
