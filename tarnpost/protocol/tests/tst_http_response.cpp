// Reading an HTTP response from a connection's bytes: the framings, the
// limits and what a hostile or broken server may send.
#include "tarnpost/protocol/HttpResponseParser.h"

#include <QTest>

using namespace tarnpost;
using State = HttpResponseParser::State;

Q_DECLARE_METATYPE(HttpResponseParser::State)

class HttpResponseTest : public QObject {
    Q_OBJECT
private slots:
    void framing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closed"); // the peer closes after the bytes
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("content length, then more ignored")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhallo-extra") << false
            << State::Complete << 200 << QByteArray("hallo");
        QTest::newRow("content length, cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhallo") << true
            << State::Failed << 200 << QByteArray("hallo");
        QTest::newRow("chunked with extension and trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "3;x=y\r\nhal\r\n2\r\nlo\r\n0\r\nX-Ende: 1\r\n\r\n")
            << false << State::Complete << 200 << QByteArray("hallo");
        QTest::newRow("until close, bare line feeds")
            << QByteArray("HTTP/1.0 200 OK\nContent-Type: text/plain\n\nhallo") << true
            << State::Complete << 200 << QByteArray("hallo");
        QTest::newRow("interim 100 skipped")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 503 Service Unavailable\r\n"
                          "Content-Length: 0\r\n\r\n")
            << false << State::Complete << 503 << QByteArray();
        QTest::newRow("not http") << QByteArray("SSH-2.0-OpenSSH\r\n") << false << State::Failed
                                  << 0 << QByteArray();
        QTest::newRow("negative length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n") << false << State::Failed
            << 200 << QByteArray();
        QTest::newRow("two different lengths")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab")
            << false << State::Failed << 200 << QByteArray();
        QTest::newRow("length beyond the limit")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n") << false
            << State::Failed << 200 << QByteArray();
        QTest::newRow("chunk size beyond the limit")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "ffffffffffff\r\n")
            << false << State::Failed << 200 << QByteArray();
        QTest::newRow("chunk size not hex")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << false
            << State::Failed << 200 << QByteArray();
        QTest::newRow("endless head")
            << QByteArray("HTTP/1.1 200 OK\r\nX: ") + QByteArray(70000, 'a') << false
            << State::Failed << 200 << QByteArray();
        QTest::newRow("head cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << true
                                        << State::Failed << 200 << QByteArray();
    }
    // Fed all at once and byte by byte: the result must not depend on how
    // the bytes were split into reads.
    void framing() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closed);
        QFETCH(State, state);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        for (const bool byteByByte : {false, true}) {
            HttpResponseParser parser;
            if (byteByByte) {
                for (const char byte : bytes) {
                    parser.Feed(QByteArrayView(&byte, 1));
                }
            } else {
                parser.Feed(bytes);
            }
            if (closed) {
                parser.EndOfInput();
            }
            QCOMPARE(parser.GetState(), state);
            QCOMPARE(parser.StatusCode(), status);
            if (state == State::Complete) {
                QCOMPARE(parser.Body(), body);
            } else {
                QVERIFY(!parser.ErrorText().isEmpty());
            }
        }
    }

    void headersAndReason() {
        HttpResponseParser parser;
        parser.Feed("HTTP/1.1 407 Proxy Authentication Required\r\n"
                    "Content-Type: text/plain; charset=utf-8\r\ncontent-type: text/html\r\n"
                    "Content-Length: 0\r\n\r\n");
        QCOMPARE(parser.GetState(), State::Complete);
        QCOMPARE(parser.ReasonPhrase(), QByteArray("Proxy Authentication Required"));
        QCOMPARE(parser.Header("content-type"), QByteArray("text/html")); // the last one
        QVERIFY(!parser.NothingReceived());
        QVERIFY(HttpResponseParser().NothingReceived());
    }
};

QTEST_APPLESS_MAIN(HttpResponseTest)
#include "tst_http_response.moc"
