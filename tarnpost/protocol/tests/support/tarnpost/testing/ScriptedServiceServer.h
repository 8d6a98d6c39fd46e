// A local HTTP server that speaks the Tarnpost service protocol with
// scripted replies, for tests (protocol, window, self-hosted service).
//
//   tarnpost::testing::ScriptedServiceServer server;
//   QVERIFY(server.Listen());                       // 127.0.0.1, a free port
//   server.QueueFields("0:x:a@tarnpost.example;");  // "<response sig>:" + that
//   server.Queue({.body = "kaputt"});               // any body, status, type
//   server.Queue({.body = ..., .hold = true});      // answer only on ReleaseHeld()
//   server.Queue({.body = {}, .drop = true});       // read the request, hang up
//   ServiceClient client(http, host, server.Settings());
//   ... server.Requests()[0].Values() == {"auth", "me@example.org", "pw"}
//
// Replies go out in the order they were queued, one per request; a request
// without a queued reply gets status 500 and "Kein Skript". Each answer
// closes its connection. Everything runs on the test's event loop.
#pragma once

#include "tarnpost/protocol/ServiceSettings.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

#include <deque>

class QTcpSocket;

namespace tarnpost::testing {

struct ScriptedReply {
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8"; // empty: no Content-Type
    int status = 200;
    QByteArray reason = "OK";
    bool hold = false; // sent only when the test calls ReleaseHeld()
    bool drop = false; // the connection is closed after the request, no answer
};

struct ReceivedRequest {
    QByteArray method;
    QByteArray target;                    // as on the request line
    QMap<QByteArray, QByteArray> headers; // names in lower case

    // The query's raw pieces after "?", split at every "&".
    [[nodiscard]] QList<QByteArray> RawValues() const;
    // The same pieces percent-decoded as UTF-8, as the service reads them:
    // query signature, command word, then the positional values.
    [[nodiscard]] QStringList Values() const;
    // Values() without the query signature.
    [[nodiscard]] QStringList CommandAndValues() const;
};

class ScriptedServiceServer : public QObject {
    Q_OBJECT
public:
    // The signatures and the rest of `settings` are those Settings() hands out.
    explicit ScriptedServiceServer(ServiceSettings settings = ServiceSettings::Defaults(),
                                   QObject* parent = nullptr);
    ~ScriptedServiceServer() override;

    bool Listen();
    [[nodiscard]] quint16 Port() const;
    [[nodiscard]] QString BaseUrl() const; // "http://127.0.0.1:<port>"
    // The given settings with the service address pointing here.
    [[nodiscard]] ServiceSettings Settings() const;

    void Queue(const ScriptedReply& reply);
    // A well-framed reply: response signature, ":", then `afterSignature`.
    void QueueFields(const QString& afterSignature);
    // Answers every request held so far.
    void ReleaseHeld();
    [[nodiscard]] qsizetype HeldCount() const { return held_.size(); }

    [[nodiscard]] const QList<ReceivedRequest>& Requests() const { return requests_; }
    // Command word and values of every request so far, one list per request.
    [[nodiscard]] QList<QStringList> Commands() const;

signals:
    void requestReceived();

private:
    void OnConnection();
    void OnReadable(QTcpSocket* socket);
    static void Answer(QTcpSocket* socket, const ScriptedReply& reply);

    ServiceSettings settings_;
    QTcpServer server_;
    std::deque<ScriptedReply> script_;
    QList<ReceivedRequest> requests_;
    struct Held {
        QPointer<QTcpSocket> socket;
        ScriptedReply reply;
    };
    QList<Held> held_;
};

} // namespace tarnpost::testing
