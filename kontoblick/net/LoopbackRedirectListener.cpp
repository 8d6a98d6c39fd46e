/*
 * Runs a small HTTP/1.x server that hands each GET request target to a handler and writes back the
 * page it returns. Listen starts the server and a wait timer. Accept admits sockets up to a limit,
 * gives each a deadline and sends its readyRead to Serve. Serve waits for a complete head, checks
 * the request line, calls the handler and answers through Answer, which ends the connection. Stop
 * closes the server and timer but leaves connections already accepted to finish.
 */
#include "LoopbackRedirectListener.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace kontoblick {

namespace {

// Marks a socket whose head has been read and answered, so any bytes after it are discarded.
const char* kHeadEndProperty = "kontoblickHead";

// Reason phrases for the statuses used here; any other status reads "Error".
QByteArray Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Error";
    }
}

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QObject* parent)
    : QObject(parent) {
    wait_.setSingleShot(true);
    // Stop runs before the signal, so a receiver finds the listener already closed.
    connect(&wait_, &QTimer::timeout, this, [this] {
        Stop();
        emit timedOut();
    });
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackRedirectListener::Accept);
}

LoopbackRedirectListener::~LoopbackRedirectListener() {
    Stop();
}

quint16 LoopbackRedirectListener::Listen(Handler handler, int waitSeconds, QString* failure) {
    Stop();
    // 127.0.0.1 only: nothing outside this machine can reach it.
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        if (failure != nullptr) {
            *failure = server_.errorString();
        }
        return 0;
    }
    handler_ = std::move(handler);
    // The wait counts from the moment listening starts, not from the first connection.
    wait_.start(waitSeconds * 1000);
    return server_.serverPort();
}

void LoopbackRedirectListener::Stop() {
    wait_.stop();
    server_.close();
}

void LoopbackRedirectListener::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Over the limit, a socket is dropped at once; the count only falls again when an admitted
        // socket disconnects.
        if (connections_ >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++connections_;
        // With this listener as parent, any sockets still open are destroyed along with it.
        socket->setParent(this);
        // A child of the socket, so it dies with it. It aborts any connection still open after
        // kConnectionSeconds, answered or not.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
        deadline->start(kConnectionSeconds * 1000);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --connections_;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
    }
}

void LoopbackRedirectListener::Serve(QTcpSocket* socket) {
    if (socket->property(kHeadEndProperty).toBool()) {
        socket->readAll(); // answered already; a body is not wanted
        return;
    }
    // The head stays in the socket's buffer until it is complete.
    const QByteArray head = socket->peek(kMaxRequestBytes + 1);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > kMaxRequestBytes) {
            socket->abort();
        }
        return;
    }
    // Only the head and its blank line are consumed; anything after it goes to the flag branch
    // above.
    socket->read(end + 4);
    socket->setProperty(kHeadEndProperty, true);
    // The request line is the text before the first CRLF, split on single spaces: "GET /?code=x
    // HTTP/1.1" gives three parts, while doubled spaces give more and are refused.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
        Answer(socket, 400, {});
        return;
    }
    if (requestLine.at(0) != "GET") {
        Answer(socket, 405, {});
        return;
    }
    // After Stop or a finished redirect, any later request gets 404.
    if (!server_.isListening() || !handler_) {
        Answer(socket, 404, {});
        return;
    }
    const RedirectPage page = handler_(QString::fromLatin1(requestLine.at(1)));
    // The handler is dropped after the awaited redirect, so no second redirect can reach it.
    if (page.done) {
        Stop();
        handler_ = nullptr;
    }
    Answer(socket, page.status, page.html);
}

void LoopbackRedirectListener::Answer(QTcpSocket* socket, int status, const QByteArray& html) {
    // For example, status 200 with a 12-byte page gives "HTTP/1.1 200 OK" followed by
    // "Content-Length: 12".
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\n";
    reply += "Content-Type: text/html; charset=utf-8\r\n";
    reply += "Content-Length: " + QByteArray::number(html.size()) + "\r\n";
    reply += "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += html;
    socket->write(reply);
    socket->disconnectFromHost();
}

} // namespace kontoblick
