// The HTTP request reader and the target splitting, fed with raw bytes.
#include "dienst/http/HttpRequestReader.h"
#include "dienst/http/HttpServer.h"
#include "dienst/http/ServiceEndpoint.h"

#include <QTest>

using namespace tarnpost::service;

namespace {

// Byte limit handed to every reader in this file. Each "too long" row builds a run of kLimit 'a'
// bytes plus a prefix, so that part is longer than kLimit by construction.
constexpr int kLimit = 256;
using State = HttpRequestReader::State;

} // namespace

// Each private slot is one QtTest case. A slot ending in _data fills the rows for the slot of the
// same name, which QFETCH then reads.
class HttpRequestReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readsOneHead_data();
    void readsOneHead();
    void waitsForTheWholeHead();
    void readsPipelinedRequests();
    void staysFailedAfterAnError();
    void splitTarget_data();
    void splitTarget();
    void serialisesResponses();
};

// Each row is one raw head. An errorStatus of 0 means Next must yield a request, and only then are
// target and keepAlive compared. Any other value is the HTTP status the reader must report.
void HttpRequestReaderTest::readsOneHead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("errorStatus"); // 0: a request
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("keepAlive");

    // The host line carries its own "\r\n", so rows append it directly and the bare-LF row trims
    // it.
    const QByteArray host = "Host: 127.0.0.1\r\n";
    QTest::newRow("HTTP/1.1 keeps the connection") << "GET /?a&b HTTP/1.1\r\n" + host + "\r\n"
                                                   << 0 << QByteArray("/?a&b") << true;
    QTest::newRow("Connection: close") << "GET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"
                                       << 0 << QByteArray("/") << false;
    QTest::newRow("HTTP/1.0 closes")
        << QByteArray("GET /x HTTP/1.0\r\n\r\n") << 0 << QByteArray("/x") << false;
    QTest::newRow("HTTP/1.0 keep-alive")
        << QByteArray("GET /x HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n") << 0 << QByteArray("/x")
        << true;
    QTest::newRow("bare LF line ends") << "GET / HTTP/1.1\n" + host.chopped(2) + "\n\n"
                                       << 0 << QByteArray("/") << true;
    QTest::newRow("empty lines before the request") << "\r\n\r\nGET / HTTP/1.1\r\n" + host + "\r\n"
                                                    << 0 << QByteArray("/") << true;
    QTest::newRow("Content-Length 0 is no body")
        << "GET / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n"
        << 0 << QByteArray("/") << true;
    QTest::newRow("HTTP/1.1 without Host")
        << QByteArray("GET / HTTP/1.1\r\n\r\n") << 400 << QByteArray() << false;
    QTest::newRow("two Host fields") << "GET / HTTP/1.1\r\n" + host + host + "\r\n"
                                     << 400 << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray("GARBAGE\r\n\r\n") << 400 << QByteArray() << false;
    QTest::newRow("blank in the target") << "GET /a b HTTP/1.1\r\n" + host + "\r\n"
                                         << 400 << QByteArray() << false;
    QTest::newRow("byte above ASCII in the target") << "GET /?\xc3\xa4 HTTP/1.1\r\n" + host + "\r\n"
                                                    << 400 << QByteArray() << false;
    QTest::newRow("folded header line") << "GET / HTTP/1.1\r\n" + host + " folded\r\n\r\n"
                                        << 400 << QByteArray() << false;
    QTest::newRow("control byte in a field") << "GET / HTTP/1.1\r\n" + host +
                                                    "X: a\x01"
                                                    "b\r\n\r\n"
                                             << 400 << QByteArray() << false;
    // The five body bytes keep the whole request well under kLimit, yet it is still refused with
    // 413. The "Content-Length 0" row above is accepted, so only a nonzero length is rejected
    // here.
    QTest::newRow("a body") << "POST / HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello"
                            << 413 << QByteArray() << false;
    QTest::newRow("bad Content-Length")
        << "GET / HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n"
        << 400 << QByteArray() << false;
    QTest::newRow("chunked body") << "GET / HTTP/1.1\r\n" + host +
                                         "Transfer-Encoding: chunked\r\n\r\n"
                                  << 501 << QByteArray() << false;
    QTest::newRow("HTTP/2 over text")
        << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505 << QByteArray() << false;
    QTest::newRow("request line too long")
        << "GET /?" + QByteArray(kLimit, 'a') + " HTTP/1.1\r\n" + host + "\r\n"
        << 414 << QByteArray() << false;
    // This row has no line end at all. The reader must give 414 as soon as more than kLimit bytes
    // arrive without one, instead of answering kNeedMore.
    QTest::newRow("request line too long, unfinished")
        << "GET /?" + QByteArray(kLimit, 'a') << 414 << QByteArray() << false;
    QTest::newRow("header fields too long")
        << "GET / HTTP/1.1\r\n" + host + "X: " + QByteArray(kLimit, 'a') + "\r\n\r\n"
        << 431 << QByteArray() << false;
}

// The whole row is fed at once and Next is called once. On success a second Next must say
// kNeedMore with no partial request left, which proves the head was consumed exactly and nothing
// was left behind.
void HttpRequestReaderTest::readsOneHead() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, errorStatus);
    QFETCH(QByteArray, target);
    QFETCH(bool, keepAlive);

    HttpRequestReader reader(kLimit);
    reader.Feed(bytes);
    const HttpRequestReader::Result result = reader.Next();
    if (errorStatus != 0) {
        QCOMPARE(result.state, State::kError);
        QCOMPARE(result.errorStatus, errorStatus);
        return;
    }
    QCOMPARE(result.state, State::kRequest);
    QCOMPARE(result.head.target, target);
    QCOMPARE(result.head.keepAlive, keepAlive);
    QCOMPARE(reader.Next().state, State::kNeedMore);
    QVERIFY(!reader.HasPartialRequest());
}

// Bytes go in one at a time. The loop stops one byte short, so every Next inside it sees an
// incomplete head, and the reader must keep its buffer across Feed calls while HasPartialRequest
// stays true.
void HttpRequestReaderTest::waitsForTheWholeHead() {
    const QByteArray request = "GET /?tpq&auth HTTP/1.1\r\nHost: x\r\n\r\n";
    HttpRequestReader reader(kLimit);
    for (qsizetype i = 0; i + 1 < request.size(); ++i) {
        reader.Feed(request.sliced(i, 1));
        QCOMPARE(reader.Next().state, State::kNeedMore);
        QVERIFY(reader.HasPartialRequest());
    }
    // Only this final byte completes the blank line that ends the head.
    reader.Feed(request.last(1));
    const HttpRequestReader::Result result = reader.Next();
    QCOMPARE(result.state, State::kRequest);
    QCOMPARE(result.head.method, QByteArray("GET"));
    QCOMPARE(result.head.target, QByteArray("/?tpq&auth"));
}

// Three requests arrive in a single Feed, and Next returns them one per call in order. The
// trailing "GET /3" has no line end, so the third Next waits and the partial flag is set.
void HttpRequestReaderTest::readsPipelinedRequests() {
    HttpRequestReader reader(kLimit);
    reader.Feed("GET /1 HTTP/1.1\r\nHost: x\r\n\r\nHEAD /2 HTTP/1.1\r\nHost: x\r\n\r\nGET /3");
    const HttpRequestReader::Result first = reader.Next();
    const HttpRequestReader::Result second = reader.Next();
    QCOMPARE(first.head.target, QByteArray("/1"));
    QCOMPARE(second.head.method, QByteArray("HEAD"));
    QCOMPARE(second.head.target, QByteArray("/2"));
    QCOMPARE(reader.Next().state, State::kNeedMore);
    QVERIFY(reader.HasPartialRequest());
}

// Once Next has reported an error, a well-formed request fed afterwards still gets 400, so the
// error state does not reset.
void HttpRequestReaderTest::staysFailedAfterAnError() {
    HttpRequestReader reader(kLimit);
    reader.Feed("BROKEN\r\n\r\n");
    QCOMPARE(reader.Next().errorStatus, 400);
    reader.Feed("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(reader.Next().errorStatus, 400);
}

void HttpRequestReaderTest::splitTarget_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("origin form") << QByteArray("/?a&b") << true << QByteArray("/")
                                 << QByteArray("a&b");
    QTest::newRow("no query") << QByteArray("/") << true << QByteArray("/") << QByteArray();
    QTest::newRow("other path") << QByteArray("/x/y?q") << true << QByteArray("/x/y")
                                << QByteArray("q");
    QTest::newRow("fragment dropped")
        << QByteArray("/?a#b") << true << QByteArray("/") << QByteArray("a");
    QTest::newRow("absolute form")
        << QByteArray("http://api.example:80/?a") << true << QByteArray("/") << QByteArray("a");
    QTest::newRow("absolute form without path")
        << QByteArray("HTTP://api.example?a") << true << QByteArray("/") << QByteArray("a");
    QTest::newRow("asterisk") << QByteArray("*") << false << QByteArray() << QByteArray();
    QTest::newRow("authority form")
        << QByteArray("api.example:80") << false << QByteArray() << QByteArray();
}

void HttpRequestReaderTest::splitTarget() {
    QFETCH(QByteArray, target);
    QFETCH(bool, valid);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, query);
    QByteArray splitPath;
    QByteArray splitQuery;
    // SplitTarget returns whether the target is usable and writes path and query through the two
    // out pointers. Those are compared only for valid rows.
    QCOMPARE(SplitTarget(target, &splitPath, &splitQuery), valid);
    if (valid) {
        QCOMPARE(splitPath, path);
        QCOMPARE(splitQuery, query);
    }
}

void HttpRequestReaderTest::serialisesResponses() {
    HttpResponse response;
    response.body = "tpr-m4w8q2z6:0";
    // With (true, false) the body follows the head and the connection is kept alive.
    // Content-Length 14 is the byte count of the body string.
    const QByteArray get = SerialiseResponse(response, true, false);
    QVERIFY(get.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(get.contains("\r\nContent-Type: text/plain; charset=utf-8\r\n"));
    QVERIFY(get.contains("\r\nContent-Length: 14\r\n"));
    QVERIFY(get.contains("\r\nConnection: keep-alive\r\n"));
    QVERIFY(get.endsWith("\r\n\r\ntpr-m4w8q2z6:0"));
    // With (false, true) only the head is sent. It still announces the 14-byte length, and the
    // connection is marked close.
    const QByteArray head = SerialiseResponse(response, false, true);
    QVERIFY(head.contains("\r\nContent-Length: 14\r\n"));
    QVERIFY(head.contains("\r\nConnection: close\r\n"));
    QVERIFY(head.endsWith("\r\n\r\n"));
}

// No QApplication is created, since the reader is driven only by direct Feed and Next calls.
QTEST_APPLESS_MAIN(HttpRequestReaderTest)
#include "tst_http_request_reader.moc"
