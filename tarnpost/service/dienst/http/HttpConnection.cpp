#include "dienst/http/HttpConnection.h"

#include "dienst/http/HttpServer.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>

namespace tarnpost::service {
namespace {

constexpr qint64 kMaxPendingOutput = 1024 * 1024;

} // namespace

HttpConnection::HttpConnection(quint64 id, QTcpSocket* socket, QString network, HttpServer* server)
    : id_(id)
    , socket_(socket)
    , peer_(socket->peerAddress())
    , network_(std::move(network))
    , server_(server)
    , limits_(server->limits_)
    , reader_(limits_.maxRequestHeadBytes) {
    socket_->setParent(this);
    // Pipelined requests wait here while one is being answered; beyond
    // this the kernel's window holds the client back.
    socket_->setReadBufferSize(2 * static_cast<qint64>(limits_.maxRequestHeadBytes));
    lastByte_.start();
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::Read);
    connect(socket_, &QTcpSocket::disconnected, this, &HttpConnection::Finish);
    connect(socket_, &QTcpSocket::errorOccurred, this, &HttpConnection::Finish);
    WaitForRequest();
    if (socket_->bytesAvailable() > 0) {
        Read();
    }
}

HttpConnection::~HttpConnection() {
    socket_->disconnect(this);
}

bool HttpConnection::IsWaiting() const {
    return phase_ == Phase::kIdle || phase_ == Phase::kReceiving;
}

void HttpConnection::Abort() {
    socket_->abort();
}

void HttpConnection::Deliver(const HttpResponse& response) {
    if (phase_ != Phase::kBusy) {
        return;
    }
    ++served_;
    const bool keepAlive = keepAlive_ && served_ < limits_.maxRequestsPerConnection;
    if (!Answer(response, keepAlive, headRequest_)) {
        return;
    }
    WaitForRequest();
    Read();
}

void HttpConnection::Read() {
    if (phase_ == Phase::kClosing) {
        socket_->readAll(); // the answer is out; whatever follows is not read
        return;
    }
    if (phase_ == Phase::kBusy) {
        return; // read once the answer is out
    }
    const QByteArray data = socket_->readAll();
    if (!data.isEmpty()) {
        lastByte_.start();
        if (phase_ == Phase::kIdle) {
            // The keep-alive time ends here; the request's own time runs on.
            idleUsedMs_ += waitingSince_.elapsed();
            phase_ = Phase::kReceiving;
            SetDeadline(std::max<qint64>(0, limits_.requestTimeoutMs - waitingSince_.elapsed()));
        }
    }
    reader_.Feed(data);
    HttpRequestReader::Result next = reader_.Next();
    switch (next.state) {
    case HttpRequestReader::State::kNeedMore:
        if (phase_ == Phase::kReceiving && !reader_.HasPartialRequest()) {
            WaitForRequest(); // only blank lines came
        }
        return;
    case HttpRequestReader::State::kError: {
        HttpResponse response;
        response.status = next.errorStatus;
        Answer(response, false, false);
        return;
    }
    case HttpRequestReader::State::kRequest:
        phase_ = Phase::kBusy;
        ClearDeadline();
        keepAlive_ = next.head.keepAlive;
        headRequest_ = next.head.method == "HEAD";
        server_->Dispatch(id_, HttpRequest{std::move(next.head), peer_});
        return;
    }
}

bool HttpConnection::Answer(const HttpResponse& response, bool keepAlive, bool headRequest) {
    socket_->write(SerialiseResponse(response, keepAlive, headRequest));
    if (!keepAlive || socket_->bytesToWrite() > kMaxPendingOutput) {
        Close();
        return false;
    }
    return true;
}

// Idle until the next request's first byte, within what is left of the
// connection's keep-alive time and of the request's own time.
void HttpConnection::WaitForRequest() {
    const qint64 left = limits_.keepAliveIdleMs - idleUsedMs_;
    if (left <= 0) {
        Close();
        return;
    }
    phase_ = Phase::kIdle;
    waitingSince_.start();
    SetDeadline(std::min<qint64>(left, limits_.requestTimeoutMs));
}

void HttpConnection::SetDeadline(qint64 inMs) {
    deadlineMs_ = QDeadlineTimer::current().deadline() + inMs;
}

void HttpConnection::CheckDeadline(qint64 nowMs) {
    if (nowMs >= deadlineMs_) {
        ClearDeadline();
        TimedOut();
    }
}

void HttpConnection::TimedOut() {
    switch (phase_) {
    case Phase::kClosing:
        socket_->abort();
        return;
    case Phase::kReceiving: {
        HttpResponse response;
        response.status = 408;
        Answer(response, false, false);
        return;
    }
    case Phase::kIdle:
        Close();
        return;
    case Phase::kBusy:
        return;
    }
}

// Sends what is written, then closes; a client that does not take it
// within the grace period is cut off.
void HttpConnection::Close() {
    phase_ = Phase::kClosing;
    SetDeadline(HttpServer::kCloseGraceMs);
    socket_->disconnectFromHost();
}

void HttpConnection::Finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    phase_ = Phase::kClosing;
    ClearDeadline();
    server_->Forget(id_, network_);
    deleteLater();
}

} // namespace tarnpost::service
