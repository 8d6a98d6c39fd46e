/*
 * Serves HTTP on loopback for tests and answers each request with the next scripted reply. Each
 * connection collects bytes in a socket property until the blank line that ends the head. The head
 * is then parsed into a ReceivedRequest, recorded, and paired with the front of the script queue.
 * That reply is sent, kept in held_ until ReleaseHeld, or replaced by a hang-up. Any request body
 * is not parsed, and each answer closes its connection.
 */
#include "tarnpost/testing/ScriptedServiceServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace tarnpost::testing {

namespace {

// Name of the dynamic property on each socket that holds head bytes received so far, between
// readyRead signals.
constexpr const char* kHeadBuffer = "tarnpostHead";

} // namespace

QList<QByteArray> ReceivedRequest::RawValues() const {
    // Example: target "/?sig&auth&a%40b" gives "sig", "auth" and "a%40b"; a target without '?'
    // gives an empty list.
    const qsizetype question = target.indexOf('?');
    if (question < 0) {
        return {};
    }
    return target.mid(question + 1).split('&');
}

QStringList ReceivedRequest::Values() const {
    QStringList values;
    for (const QByteArray& raw : RawValues()) {
        values.append(QString::fromUtf8(QByteArray::fromPercentEncoding(raw)));
    }
    return values;
}

QStringList ReceivedRequest::CommandAndValues() const {
    // Drops the first value, the query signature, so the list starts at the command word.
    return Values().mid(1);
}

ScriptedServiceServer::ScriptedServiceServer(ServiceSettings settings, QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings)) {
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedServiceServer::OnConnection);
}

ScriptedServiceServer::~ScriptedServiceServer() {
    // Held sockets are aborted so none is answered after the server is gone; QPointer is null for
    // sockets already deleted.
    for (const Held& held : held_) {
        if (held.socket) {
            held.socket->abort();
        }
    }
}

bool ScriptedServiceServer::Listen() {
    // Port 0 lets the system pick a free port; Port() reports it afterwards.
    return server_.listen(QHostAddress::LocalHost, 0);
}

quint16 ScriptedServiceServer::Port() const {
    return server_.serverPort();
}

QString ScriptedServiceServer::BaseUrl() const {
    return QStringLiteral("http://127.0.0.1:") + QString::number(Port());
}

ServiceSettings ScriptedServiceServer::Settings() const {
    // Works on a copy, so settings_ keeps the service address it was given.
    ServiceSettings settings = settings_;
    settings.serviceUrl = BaseUrl();
    return settings;
}

void ScriptedServiceServer::Queue(const ScriptedReply& reply) {
    script_.push_back(reply);
}

void ScriptedServiceServer::QueueFields(const QString& afterSignature) {
    // With response signature "S" and "0:x", the body is "S:0:x".
    Queue({.body = (settings_.responseSignature + u':' + afterSignature).toUtf8()});
}

void ScriptedServiceServer::ReleaseHeld() {
    // held_ is emptied before any answer is written, so the list being walked cannot change during
    // the loop.
    const QList<Held> held = std::exchange(held_, {});
    for (const Held& entry : held) {
        if (entry.socket) {
            Answer(entry.socket, entry.reply);
        }
    }
}

QList<QStringList> ScriptedServiceServer::Commands() const {
    QList<QStringList> commands;
    for (const ReceivedRequest& request : requests_) {
        commands.append(request.CommandAndValues());
    }
    return commands;
}

void ScriptedServiceServer::OnConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The socket is captured as a raw pointer; it stays valid because it is deleted only after
        // it disconnects.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedServiceServer::OnReadable(QTcpSocket* socket) {
    // Appends the new bytes to any partial head kept from earlier reads.
    QByteArray head = socket->property(kHeadBuffer).toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    // No blank line yet: keep the bytes and wait for more.
    if (end < 0) {
        socket->setProperty(kHeadBuffer, head);
        return;
    }
    // Cleared so a later head on the same socket starts empty; bytes after the blank line are
    // dropped.
    socket->setProperty(kHeadBuffer, QByteArray());
    // Splitting at '\n' leaves '\r' at the end of each line, which trimmed() removes below.
    const QList<QByteArray> lines = head.left(end).split('\n');
    // "GET /?a&b HTTP/1.1" gives method "GET" and target "/?a&b"; missing parts become empty.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    ReceivedRequest request{requestLine.value(0), requestLine.value(1), {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines without a colon and lines that begin with one.
        if (colon > 0) {
            // Names are lower-cased; a repeated header keeps its last value because insert
            // replaces.
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
    }
    requests_.append(request);

    // Used when the script is empty, so an unexpected request gets a visible error reply.
    ScriptedReply reply{.body = "Kein Skript", .status = 500, .reason = "Internal Server Error"};
    if (!script_.empty()) {
        reply = script_.front();
        script_.pop_front();
    }
    // drop is checked before hold, so a reply with both set only hangs up.
    if (reply.drop) {
        socket->disconnectFromHost();
    } else if (reply.hold) {
        held_.append({socket, reply});
    } else {
        Answer(socket, reply);
    }
    // Emitted for every complete head, whether it was answered, held or dropped.
    emit requestReceived();
}

void ScriptedServiceServer::Answer(QTcpSocket* socket, const ScriptedReply& reply) {
    // Content-Length is the body's byte count; "Connection: close" matches the hang-up after the
    // write.
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason +
                          "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                          "\r\nConnection: close\r\n";
    if (!reply.contentType.isEmpty()) {
        response += "Content-Type: " + reply.contentType + "\r\n";
    }
    response += "\r\n" + reply.body;
    socket->write(response);
    // disconnectFromHost closes only after pending data is written, unlike abort.
    socket->disconnectFromHost();
}

} // namespace tarnpost::testing
