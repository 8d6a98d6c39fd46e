// Request URLs, reply framing, body decoding and the service settings.
#include "tarnpost/protocol/ReplyDecoding.h"
#include "tarnpost/protocol/ReplyFraming.h"
#include "tarnpost/protocol/RequestUrl.h"
#include "tarnpost/protocol/ServiceSettings.h"

#include <QTest>

using namespace tarnpost;

namespace {

// The response signature that every reply in these rows must start with. FrameReply receives it as
// the prefix to expect.
const QString kSignature = QStringLiteral("tpr-m4w8q2z6");

} // namespace

// Tests only pure functions and settings, with no server or event loop involved.
class WireFormatTest : public QObject {
    Q_OBJECT
private slots:
    // Letters, digits, ".-_@" and the printable ASCII in the last row are kept. The characters &,
    // #, %, +, blank, control characters and DEL become %XX with upper-case hex. Non-ASCII
    // characters are sent as their UTF-8 bytes, so one character outside the BMP becomes four
    // escapes.
    void percentEncodeValue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("address stays") << QStringLiteral("max.muster-1_x@example.org")
                                       << QStringLiteral("max.muster-1_x@example.org");
        QTest::newRow("ampersand") << QStringLiteral("a&b") << QStringLiteral("a%26b");
        QTest::newRow("hash, percent, plus")
            << QStringLiteral("#%+") << QStringLiteral("%23%25%2B");
        QTest::newRow("blank and tab") << QStringLiteral("a b\tc") << QStringLiteral("a%20b%09c");
        QTest::newRow("CR LF and DEL") << QStringLiteral("\r\n\x7f") << QStringLiteral("%0D%0A%7F");
        QTest::newRow("umlaut as UTF-8")
            << QStringLiteral("Jürgen") << QStringLiteral("J%C3%BCrgen");
        QTest::newRow("euro sign") << QStringLiteral("€") << QStringLiteral("%E2%82%AC");
        QTest::newRow("outside the BMP")
            << QString::fromUtf8("\xF0\x9F\x98\x80") << QStringLiteral("%F0%9F%98%80");
        QTest::newRow("other printable ASCII stays")
            << QStringLiteral("!$'()*,/:;=?~[]") << QStringLiteral("!$'()*,/:;=?~[]");
    }
    void percentEncodeValue() {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(PercentEncodeValue(value), encoded);
    }

    // The URL is the base, a "/?" (only "?" when the base already ends in a slash), the query
    // signature, the command and then each non-empty value, all joined by &. Empty values are left
    // out, so later values move forward, and an & inside a value is escaped so it cannot split
    // fields.
    void composeRequestUrl_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("url");
        const QString m = QStringLiteral("ich@example.org");
        QTest::newRow("auth") << QStringLiteral("http://api.tarnpost.example")
                              << QStringList{m, QStringLiteral("pw")}
                              << QStringLiteral("http://api.tarnpost.example/?tpq-a7c3k9x2&auth&"
                                                "ich@example.org&pw");
        QTest::newRow("empty password moves the next value forward")
            << QStringLiteral("http://h") << QStringList{m, QString(), m}
            << QStringLiteral("http://h/?tpq-a7c3k9x2&auth&ich@example.org&ich@example.org");
        QTest::newRow("all empty")
            << QStringLiteral("http://h") << QStringList{QString(), QString()}
            << QStringLiteral("http://h/?tpq-a7c3k9x2&auth");
        QTest::newRow("base with slash and port")
            << QStringLiteral("http://127.0.0.1:8080/") << QStringList{m}
            << QStringLiteral("http://127.0.0.1:8080/?tpq-a7c3k9x2&auth&ich@example.org");
        QTest::newRow("value with ampersand stays one value")
            << QStringLiteral("http://h") << QStringList{m, QStringLiteral("a&b")}
            << QStringLiteral("http://h/?tpq-a7c3k9x2&auth&ich@example.org&a%26b");
    }
    void composeRequestUrl() {
        QFETCH(QString, base);
        QFETCH(QStringList, values);
        QFETCH(QString, url);
        QCOMPARE(
            ComposeRequestUrl(base, QStringLiteral("tpq-a7c3k9x2"), QStringLiteral("auth"), values),
            url);
    }

    // Empty text gives the no-data problem. Text that does not begin with the exact,
    // case-sensitive signature followed by a colon is incomplete. After that colon every colon
    // splits a field, and line endings stay inside their field.
    void frameReply_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("fields");
        const QString none;
        QTest::newRow("empty") << QString() << kNoDataProblem << 0 << QStringList();
        QTest::newRow("signature alone")
            << kSignature << kIncompleteDataProblem << 0 << QStringList();
        QTest::newRow("signature in other case")
            << QStringLiteral("TPR-M4W8Q2Z6:0") << kIncompleteDataProblem << 0 << QStringList();
        QTest::newRow("other text before the colon")
            << QStringLiteral("<html>:0") << kIncompleteDataProblem << 0 << QStringList();
        QTest::newRow("signature with a blank")
            << QStringLiteral(" tpr-m4w8q2z6:0") << kIncompleteDataProblem << 0 << QStringList();
        QTest::newRow("signature and colon only")
            << kSignature + u':' << none << 0 << QStringList{QString()};
        // The code comes from the leading number of the first field: "101abc" gives 101, text with
        // no number gives 0, a leading blank is allowed, and halves round to even, so 2.5 gives 2
        // and 3.5 gives 4.
        QTest::newRow("code with letters") << kSignature + QStringLiteral(":101abc") << none << 101
                                           << QStringList{QStringLiteral("101abc")};
        QTest::newRow("letters only") << kSignature + QStringLiteral(":abc") << none << 0
                                      << QStringList{QStringLiteral("abc")};
        QTest::newRow("half rounds to even") << kSignature + QStringLiteral(":2.5") << none << 2
                                             << QStringList{QStringLiteral("2.5")};
        QTest::newRow("other half rounds up") << kSignature + QStringLiteral(":3.5") << none << 4
                                              << QStringList{QStringLiteral("3.5")};
        QTest::newRow("negative") << kSignature + QStringLiteral(": -1") << none << -1
                                  << QStringList{QStringLiteral(" -1")};
        QTest::newRow("every colon splits, line ends kept")
            << kSignature + QStringLiteral(":0:a\r\nb::c\n") << none << 0
            << QStringList{QStringLiteral("0"), QStringLiteral("a\r\nb"), QString(),
                           QStringLiteral("c\n")};
    }
    void frameReply() {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QFETCH(int, code);
        QFETCH(QStringList, fields);
        const FramedReply reply = FrameReply(text, kSignature);
        QCOMPARE(reply.problem, problem);
        QCOMPARE(reply.IsValid(), problem.isEmpty());
        QCOMPARE(reply.code, code);
        QCOMPARE(reply.fields, fields);
        // A rejected reply keeps no text, while a valid one keeps the whole input, signature
        // included.
        QCOMPARE(reply.text, reply.IsValid() ? text : QString());
    }

    // A declared charset is used, with the label matched case-insensitively and with or without
    // quotes. Without a label, or with an unknown one, valid UTF-8 is read as UTF-8 and anything
    // else as windows-1252.
    void decodeReplyBody_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        const QByteArray utf8 = QStringLiteral("Grüße").toUtf8();
        const QByteArray cp1252("Gr\xfc\xdf"
                                "e \x80");
        QTest::newRow("declared utf-8")
            << utf8 << QByteArray("text/plain; charset=utf-8") << QStringLiteral("Grüße");
        QTest::newRow("declared quoted, upper case")
            << utf8 << QByteArray("text/plain;CHARSET=\"UTF-8\"") << QStringLiteral("Grüße");
        QTest::newRow("declared windows-1252")
            << cp1252 << QByteArray("text/plain; charset=windows-1252")
            << QStringLiteral("Grüße €");
        // This label decodes the same bytes to the same text as the windows-1252 row.
        QTest::newRow("latin1 label reads as windows-1252")
            << cp1252 << QByteArray("text/plain; charset=ISO-8859-1") << QStringLiteral("Grüße €");
        QTest::newRow("none declared, valid utf-8")
            << utf8 << QByteArray("text/plain") << QStringLiteral("Grüße");
        QTest::newRow("none declared, not utf-8")
            << cp1252 << QByteArray() << QStringLiteral("Grüße €");
        QTest::newRow("unknown label, valid utf-8")
            << utf8 << QByteArray("text/plain; charset=x-unbekannt") << QStringLiteral("Grüße");
        // When utf-8 is declared it is applied, even though the same bytes would also decode under
        // windows-1252.
        QTest::newRow("utf-8 declared wins over a windows-1252 reading")
            << QByteArray("\xc3\xa4") << QByteArray("text/plain; charset=utf-8")
            << QStringLiteral("ä");
        // The unpaired surrogate at the end becomes one U+FFFD, and the bytes before it still read
        // as "ok".
        QTest::newRow("utf-16 with an unpaired surrogate")
            << QByteArray("o\0k\0\0\xd8", 6) << QByteArray("text/plain; charset=utf-16le")
            << QStringLiteral("ok\uFFFD");
        // The out-of-range first unit becomes U+FFFD, and the second unit still reads as "A".
        QTest::newRow("utf-32 beyond U+10FFFF")
            << QByteArray("\xd8\x3d\xde\0\0\0\0A", 8) << QByteArray("text/plain; charset=utf-32be")
            << QStringLiteral("\uFFFDA");
    }
    void decodeReplyBody() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        QCOMPARE(DecodeReplyBody(body, contentType), text);
    }

    // CharsetOf returns the value after "charset=" in lower case and without quotes. A quoted
    // value ends at its closing quote, and the rest is ignored. An empty quoted value, a missing
    // closing quote or no parameter at all gives an empty result.
    void charsetOf_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("charset");
        QTest::newRow("plain") << QByteArray("text/plain; charset=UTF-8") << QByteArray("utf-8");
        QTest::newRow("quoted") << QByteArray("text/plain; charset=\"UTF-8\"")
                                << QByteArray("utf-8");
        QTest::newRow("quoted, then more")
            << QByteArray("text/plain; charset=\"utf-8\"x\"") << QByteArray("utf-8");
        QTest::newRow("nothing but quotes")
            << QByteArray("text/plain; charset=\"\"\"\"") << QByteArray();
        QTest::newRow("no closing quote")
            << QByteArray("text/plain; charset=\"utf-8") << QByteArray();
        QTest::newRow("none") << QByteArray("text/plain") << QByteArray();
    }
    void charsetOf() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, charset);
        QCOMPARE(CharsetOf(contentType), charset);
    }

    // Valid tokens are 12 characters long: a lower-case first part with no digits, a hyphen, and
    // then the rest. Upper case, a digit in the first part, 11 or 13 characters, or a missing
    // hyphen are all rejected.
    void signatureToken_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("valid");
        QTest::newRow("query default") << QStringLiteral("tpq-a7c3k9x2") << true;
        QTest::newRow("upper case") << QStringLiteral("TPQ-a7c3k9x2") << false;
        QTest::newRow("digit in the first part") << QStringLiteral("tp1-a7c3k9x2") << false;
        QTest::newRow("too short") << QStringLiteral("tpq-a7c3k9x") << false;
        QTest::newRow("too long") << QStringLiteral("tpq-a7c3k9x22") << false;
        QTest::newRow("no hyphen") << QStringLiteral("tpqxa7c3k9x2") << false;
    }
    void signatureToken() {
        QFETCH(QString, token);
        QFETCH(bool, valid);
        QCOMPARE(IsValidSignatureToken(token), valid);
    }

    void settingsFromEnvironment() {
        const ServiceSettings defaults = ServiceSettings::Defaults();
        QCOMPARE(defaults.serviceUrl, QStringLiteral("https://api.tarnpost.example"));
        QCOMPARE(defaults.responseSignature, QStringLiteral("tpr-m4w8q2z6"));
        QVERIFY(IsValidSignatureToken(defaults.querySignature));
        // This comparison only holds if none of the TARNPOST variables is set when the test
        // starts.
        QCOMPARE(ServiceSettings::FromEnvironment(), defaults);

        qputenv("TARNPOST_SERVICE_URL", "http://127.0.0.1:4711");
        qputenv("TARNPOST_WEBSITE", "http://web.test.example");
        qputenv("TARNPOST_DOMAIN1", "eins.example");
        qputenv("TARNPOST_DOMAIN2", "zwei.example");
        qputenv("TARNPOST_QUERY_SIGNATURE", "abc-12345678");
        qputenv("TARNPOST_RESPONSE_SIGNATURE", "Falsch");
        qputenv("TARNPOST_SUPPORT", "hilfe@test.example");
        const ServiceSettings fromEnvironment = ServiceSettings::FromEnvironment();
        // The variables are unset before any comparison, because a failing QCOMPARE returns from
        // the slot and would otherwise leave them set for the slots after it.
        for (const char* name :
             {"TARNPOST_SERVICE_URL", "TARNPOST_WEBSITE", "TARNPOST_DOMAIN1", "TARNPOST_DOMAIN2",
              "TARNPOST_QUERY_SIGNATURE", "TARNPOST_RESPONSE_SIGNATURE", "TARNPOST_SUPPORT"}) {
            qunsetenv(name);
        }
        QCOMPARE(fromEnvironment.serviceUrl, QStringLiteral("http://127.0.0.1:4711"));
        QCOMPARE(fromEnvironment.website, QStringLiteral("http://web.test.example"));
        QCOMPARE(fromEnvironment.domain1, QStringLiteral("eins.example"));
        QCOMPARE(fromEnvironment.domain2, QStringLiteral("zwei.example"));
        QCOMPARE(fromEnvironment.querySignature, QStringLiteral("abc-12345678"));
        // "Falsch" is not a valid token, so the default signature is kept instead.
        QCOMPARE(fromEnvironment.responseSignature, defaults.responseSignature); // malformed
        QCOMPARE(fromEnvironment.supportAddress, QStringLiteral("hilfe@test.example"));
    }
};

// QTEST_APPLESS_MAIN creates no application object, which is enough because nothing here uses an
// event loop.
QTEST_APPLESS_MAIN(WireFormatTest)
#include "tst_wire_format.moc"
