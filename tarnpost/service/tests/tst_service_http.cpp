// The service's HTTP face over a real loopback connection: what it answers
// to requests that are not the protocol's, and the limits that keep a
// misbehaving client from holding it.
#include "dienst/testing/LoadDriver.h"
#include "dienst/testing/ServiceFixture.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace tarnpost::service;
using namespace tarnpost::service::testing;

namespace {

// Drives a ServiceFixture with hand-built HTTP/1.1 byte streams, sent through RawExchange or
// through QTcpSocket. It checks status lines, headers, bodies and whether the server closed the
// connection. Get builds one request with optional extra header lines. StatusOf and BodyOf read
// the first response's status and everything after its header block. Most cases tune the fixture's
// http or abuse settings before Start. Some hold connections open from distinct loopback sources,
// and some use a slow mail command to keep one request busy while other clients are checked.
const QByteArray kQuery = "/?tpq-a7c3k9x2&auth&max@example.org&x";

// Each extra header line must end in CRLF. The closing blank line is added here, so requests can
// be concatenated to pipeline them.
QByteArray Get(const QByteArray& target, const QByteArray& extra = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

int StatusOf(const QByteArray& response) {
    // Gives 0 unless the bytes start with an HTTP/1.1 status line, for instance when nothing was
    // received. The code sits after the 9-byte "HTTP/1.1 " prefix.
    return response.startsWith("HTTP/1.1 ") ? response.mid(9, 3).toInt() : 0;
}

QByteArray BodyOf(const QByteArray& response) {
    // Cuts at the first header block only. With pipelined responses the result also holds every
    // later response, so callers use startsWith and contains.
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : response.mid(end + 4);
}

} // namespace

class ServiceHttpTest : public QObject {
    Q_OBJECT

private slots:
    void answersTheProtocol();
    void refusesOtherRequests_data();
    void refusesOtherRequests();
    void servesSeveralRequestsOnOneConnection();
    void closesAfterHttp10();
    void refusesHeadWithoutBody();
    void closesIdleAndSlowConnections();
    void limitsOpenConnections();
    void limitsConnectionsPerClient();
    void servesUsersWhileConnectionsAreHeld();
    void servesUsersAmongManyAttackingAddresses();
    void answersOneRequestAtATimePerConnection();
};

void ServiceHttpTest::answersTheProtocol() {
    ServiceFixture service;
    QVERIFY(service.Start());
    // Connection: close lets the exchange end when the server closes after its answer.
    const RawResult raw = RawExchange(service.Port(), Get(kQuery, "Connection: close\r\n"));
    QCOMPARE(StatusOf(raw.received), 200);
    QVERIFY(raw.received.contains("\r\nContent-Type: text/plain; charset=utf-8\r\n"));
    QCOMPARE(BodyOf(raw.received), QByteArray("tpr-m4w8q2z6:190"));
    QVERIFY(raw.closedByServer);
    // A proxy sends the absolute form.
    const RawResult proxied = RawExchange(
        service.Port(), Get("http://api.tarnpost.example" + kQuery, "Connection: close\r\n"));
    QCOMPARE(BodyOf(proxied.received), QByteArray("tpr-m4w8q2z6:190"));
}

void ServiceHttpTest::refusesOtherRequests_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Whether the stream's framing is lost, so that the connection must end.
    QTest::addColumn<bool>("closes");
    const QByteArray sig = "/?tpq-a7c3k9x2";
    // Refusals at the HTTP level, which keep framing intact, leave the connection open for the
    // request that follows.
    QTest::newRow("other query signature")
        << Get("/?tpq-00000000&auth&a@b.de") << 400 << QByteArray() << false;
    QTest::newRow("no query") << Get("/") << 400 << QByteArray() << false;
    QTest::newRow("other path") << Get("/index.html" + kQuery.mid(1)) << 404 << QByteArray()
                                << false;
    QTest::newRow("POST without body")
        << QByteArray("POST " + kQuery + " HTTP/1.1\r\nHost: x\r\n\r\n") << 405 << QByteArray()
        << false;
    // Requests that reach the protocol get 200, with the protocol's own code in the body.
    QTest::newRow("no command") << Get(sig) << 200 << QByteArray("tpr-m4w8q2z6:999") << false;
    QTest::newRow("unknown command")
        << Get(sig + "&frob&a@b.de") << 200 << QByteArray("tpr-m4w8q2z6:999") << false;
    QTest::newRow("broken escape") << Get(sig + "&auth&max%zz@example.org&x") << 200
                                   << QByteArray("tpr-m4w8q2z6:999") << false;
    QTest::newRow("request line too long")
        << Get(sig + "&auth&" + QByteArray(20'000, 'a')) << 414 << QByteArray() << true;
    QTest::newRow("header fields too long")
        << Get(kQuery, "Cookie: " + QByteArray(20'000, 'a') + "\r\n") << 431 << QByteArray()
        << true;
    // The four body bytes would otherwise be read as the start of the next request.
    QTest::newRow("a body") << Get(kQuery, "Content-Length: 4\r\n") + "abcd" << 413 << QByteArray()
                            << true;
    QTest::newRow("garbage") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n")
                             << 400 << QByteArray() << true;
}

void ServiceHttpTest::refusesOtherRequests() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, closes);
    ServiceFixture service;
    QVERIFY(service.Start());
    // A proper request follows: answered after a refusal, never read after lost framing.
    const RawResult raw =
        RawExchange(service.Port(), request + Get(kQuery, "Connection: close\r\n"));
    QCOMPARE(StatusOf(raw.received), status);
    QVERIFY(BodyOf(raw.received).startsWith(body));
    QVERIFY(raw.closedByServer);
    // There is one status line when the connection ended at the refusal, and two when the
    // following request was answered too.
    QCOMPARE(raw.received.count("HTTP/1.1 "), closes ? 1 : 2);
    QCOMPARE(raw.received.endsWith("\r\n\r\ntpr-m4w8q2z6:190"), !closes);
}

void ServiceHttpTest::servesSeveralRequestsOnOneConnection() {
    ServiceFixture service;
    QVERIFY(service.Start());
    // Only the last of the three pipelined requests asks to close.
    const RawResult raw =
        RawExchange(service.Port(), Get(kQuery) + Get("/?tpq-a7c3k9x2&reqpw") +
                                        Get("/?tpq-a7c3k9x2&list", "Connection: close\r\n"));
    QCOMPARE(raw.received.count("HTTP/1.1 200 OK"), 3);
    // A body followed directly by the next status line shows that the answers come back in request
    // order, with no bytes between them.
    QVERIFY(raw.received.contains("\r\n\r\ntpr-m4w8q2z6:190HTTP/1.1"));
    QVERIFY(raw.received.contains("\r\n\r\ntpr-m4w8q2z6:102HTTP/1.1"));
    QVERIFY(raw.received.endsWith("\r\n\r\ntpr-m4w8q2z6:190"));
    QVERIFY(raw.closedByServer);
}

void ServiceHttpTest::closesAfterHttp10() {
    ServiceFixture service;
    QVERIFY(service.Start());
    // This is HTTP/1.0 without Host or Connection headers, so closing is the server's default and
    // it states this in its headers.
    const RawResult raw = RawExchange(service.Port(), "GET " + kQuery + " HTTP/1.0\r\n\r\n");
    QCOMPARE(BodyOf(raw.received), QByteArray("tpr-m4w8q2z6:190"));
    QVERIFY(raw.received.contains("\r\nConnection: close\r\n"));
    QVERIFY(raw.closedByServer);
}

void ServiceHttpTest::refusesHeadWithoutBody() {
    ServiceFixture service;
    QVERIFY(service.Start());
    const RawResult raw = RawExchange(
        service.Port(), "HEAD /?tpq-a7c3k9x2&reqpw&max@example.org HTTP/1.1\r\nHost: x\r\n"
                        "Connection: close\r\n\r\n");
    QCOMPARE(StatusOf(raw.received), 405);
    QVERIFY(raw.received.contains("\r\nAllow: GET\r\n"));
    QVERIFY(BodyOf(raw.received).isEmpty());
    // No mail was sent, so the refused HEAD request was not carried out.
    QVERIFY(service.Mails().isEmpty());
}

void ServiceHttpTest::closesIdleAndSlowConnections() {
    ServiceFixture service;
    // The 300 ms limits keep each wait in this test short.
    service.Settings().http.requestTimeoutMs = 300;
    service.Settings().http.keepAliveIdleMs = 300;
    QVERIFY(service.Start());
    // A connection that never sends anything is closed with no bytes at all.
    const RawResult idle = RawExchange(service.Port(), QByteArray());
    QVERIFY(idle.closedByServer);
    QVERIFY(idle.received.isEmpty());
    // The request line arrives without its closing blank line, so the request timeout answers 408.
    const RawResult slow = RawExchange(service.Port(), "GET " + kQuery + " HTTP/1.1\r\n");
    QVERIFY(slow.closedByServer);
    QCOMPARE(StatusOf(slow.received), 408);
    // A served connection is closed once it stays idle.
    const RawResult served = RawExchange(service.Port(), Get(kQuery));
    QCOMPARE(StatusOf(served.received), 200);
    QVERIFY(served.closedByServer);
}

void ServiceHttpTest::limitsOpenConnections() {
    ServiceFixture service;
    service.Settings().http.maxConnections = 1;
    // The mail command sleeps 2 s, so a password request stays in progress that long.
    service.Settings().mailCommand = QStringLiteral("sh -c \"sleep 2; cat >/dev/null\"");
    QVERIFY(service.Start());
    // A connection that waits, idle or half-sent, makes room for a new one.
    for (const QByteArray& sent : {QByteArray(), "GET " + kQuery + " HTTP/1.1\r\n"}) {
        QTcpSocket waiting;
        waiting.connectToHost(QHostAddress::LocalHost, service.Port());
        QVERIFY(waiting.waitForConnected(10'000));
        waiting.write(sent);
        // The pause lets the service accept the waiting connection before the new one arrives.
        QTest::qWait(100);
        QCOMPARE(
            StatusOf(RawExchange(service.Port(), Get(kQuery, "Connection: close\r\n")).received),
            200);
        QTRY_COMPARE_WITH_TIMEOUT(waiting.state(), QAbstractSocket::UnconnectedState, 10'000);
    }
    // One whose request is being answered (a password mail on its way) does not.
    QTcpSocket busy;
    busy.connectToHost(QHostAddress::LocalHost, service.Port());
    QVERIFY(busy.waitForConnected(10'000));
    busy.write(Get("/?tpq-a7c3k9x2&reqpw&max@example.org"));
    // The pause gives the request time to reach the service and start the mail.
    QTest::qWait(200);
    QCOMPARE(StatusOf(RawExchange(service.Port(), Get(kQuery, "Connection: close\r\n")).received),
             503);
    QByteArray answer;
    // The busy connection is not dropped to make room: it receives its answer once the mail
    // command finishes.
    QTRY_VERIFY2_WITH_TIMEOUT((answer += busy.readAll()).contains("tpr-m4w8q2z6:0"),
                              answer.constData(), 10'000);
}

namespace {

// A client connection from `source`, a loopback address of its own; it
// connects while the event loop runs.
std::unique_ptr<QTcpSocket> ConnectFrom(const QString& source, quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    // Binding to port 0 picks any free port on that source address. A failed bind gives nullptr,
    // which callers check.
    if (!socket->bind(QHostAddress(source), 0)) {
        return nullptr;
    }
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket;
}

bool AllIn(const std::vector<std::unique_ptr<QTcpSocket>>& sockets,
           QAbstractSocket::SocketState state) {
    // Is true for an empty vector.
    return std::all_of(sockets.begin(), sockets.end(),
                       [state](const auto& socket) { return socket->state() == state; });
}

} // namespace

void ServiceHttpTest::limitsConnectionsPerClient() {
    ServiceFixture service;
    service.Settings().http.maxConnectionsPerClient = 2;
    QVERIFY(service.Start());
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(ConnectFrom(QStringLiteral("127.0.0.1"), service.Port()));
        QVERIFY(held.back());
    }
    QTRY_VERIFY_WITH_TIMEOUT(AllIn(held, QAbstractSocket::ConnectedState), 10'000);
    // QTRY repeats the exchange until the service refuses it with 503, that is, until both held
    // connections count against the limit of 2.
    QTRY_COMPARE_WITH_TIMEOUT(
        StatusOf(RawExchange(service.Port(), Get(kQuery, "Connection: close\r\n")).received), 503,
        10'000);
    // Another client is served.
    auto other = ConnectFrom(QStringLiteral("127.0.0.2"), service.Port());
    QVERIFY(other);
    other->write(Get(kQuery, "Connection: close\r\n"));
    // The answer is read only after the server closed the connection, so it is complete.
    QTRY_VERIFY_WITH_TIMEOUT(other->state() == QAbstractSocket::UnconnectedState, 10'000);
    QCOMPARE(StatusOf(other->readAll()), 200);
}

void ServiceHttpTest::servesUsersWhileConnectionsAreHeld() {
    // Attackers from 64 addresses hold every connection the service allows
    // and keep each alive with a request more often than the idle time.
    ServiceFixture service;
    service.Settings().http.maxConnections = 64;
    service.Settings().http.keepAliveIdleMs = 1'500;
    QVERIFY(service.Start());
    std::vector<std::unique_ptr<QTcpSocket>> attackers;
    for (int i = 0; i < 64; ++i) {
        attackers.push_back(ConnectFrom(QStringLiteral("127.0.0.%1").arg(i + 2), service.Port()));
        QVERIFY(attackers.back());
    }
    QTRY_VERIFY_WITH_TIMEOUT(AllIn(attackers, QAbstractSocket::ConnectedState), 10'000);
    QTimer keepAlive;
    // Every 500 ms each attacker still connected drains its input and sends another request.
    QObject::connect(&keepAlive, &QTimer::timeout, [&] {
        for (const auto& attacker : attackers) {
            if (attacker->state() == QAbstractSocket::ConnectedState) {
                attacker->readAll();
                attacker->write(Get("/nothing"));
            }
        }
    });
    // The interval is a third of the 1500 ms idle time.
    keepAlive.start(500);
    // At least one keep-alive round has gone out before the users start.
    QTest::qWait(600);
    // Ten exchanges must each get 200 while all 64 slots are held.
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(
            StatusOf(RawExchange(service.Port(), Get(kQuery, "Connection: close\r\n")).received),
            200);
    }
    // An answer does not refill a connection's idle time: every one ends.
    QTRY_VERIFY_WITH_TIMEOUT(AllIn(attackers, QAbstractSocket::UnconnectedState), 20'000);
}

void ServiceHttpTest::servesUsersAmongManyAttackingAddresses() {
    // 48 addresses hold 4 connections each, half of them half-sent and half
    // silent, and come back at once when closed: three times what the
    // service allows. A user from an address of its own is served all along.
    ServiceFixture service;
    // 48 sources with 4 connections each make 192 holders against 64 allowed connections.
    service.Settings().http.maxConnections = 64;
    service.Settings().http.maxConnectionsPerClient = 4;
    // The limit is raised well above the 40 auth requests the user sends.
    service.Settings().abuse.freeClientLogonFailures = 1'000;
    QVERIFY(service.Start());
    LoadPlan plan;
    plan.port = service.Port();
    for (int address = 0; address < 48; ++address) {
        for (int i = 0; i < 4; ++i) {
            plan.holders.push_back(
                {QStringLiteral("127.0.9.%1").arg(address + 2),
                 i % 2 == 0 ? "GET " + kQuery + " HTTP/1.1\r\nHost: x" : QByteArray()});
        }
    }
    int left = 40;
    plan.users.push_back(
        {QStringLiteral("127.0.8.2"),
         [&left] { return left-- > 0 ? ServiceGet("auth&max@example.org&x") : QByteArray(); },
         Wants(190)});
    plan.holdersFirstMs = 500;
    plan.durationMs = 30'000;
    plan.requestTimeoutMs = 5'000;
    // The service runs on this thread's event loop: the load runs beside it.
    const LoadFigures figures = DriveLoadBesideEvents(plan);
    QVERIFY2(figures.errors == 0, figures.ErrorSummary().constData());
    // Each of the user's 40 requests was answered with the wanted code.
    QCOMPARE(figures.successes, qint64(40));
}

void ServiceHttpTest::answersOneRequestAtATimePerConnection() {
    // Password mail through a command that takes its time.
    ServiceFixture service;
    service.Settings().mailCommand = QStringLiteral("sh -c \"sleep 2; cat >/dev/null\"");
    QVERIFY(service.Start());
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, service.Port());
    QVERIFY(slow.waitForConnected(10'000));
    // A password request and, pipelined behind it, forty more requests.
    QByteArray pipelined = Get("/?tpq-a7c3k9x2&reqpw&max@example.org");
    for (int i = 0; i < 40; ++i) {
        pipelined += Get(kQuery);
    }
    slow.write(pipelined);
    QTest::qWait(200);
    // Another client is answered while the mail is still on its way.
    const RawResult other = RawExchange(service.Port(), Get(kQuery, "Connection: close\r\n"));
    QCOMPARE(StatusOf(other.received), 200);
    // The 40 queued requests are not answered ahead of the pending password request.
    QCOMPARE(slow.bytesAvailable(), 0);
    // Then the slow connection gets all its answers, in order.
    QByteArray answers;
    // The count must reach all 41 answers within 20 s.
    QTRY_VERIFY_WITH_TIMEOUT((answers += slow.readAll()).count("HTTP/1.1 200") == 41, 20'000);
    // The password request's answer comes before the first answer of the queued requests.
    QVERIFY(answers.indexOf("tpr-m4w8q2z6:0") < answers.indexOf("tpr-m4w8q2z6:19"));
}

QTEST_GUILESS_MAIN(ServiceHttpTest)
#include "tst_service_http.moc"
