// Header text as the sender wrote it, beyond the list's header rules: the
// date parsing behind the date sort key, the 64-bit size key, and the
// preview text with its MIME decoding.
#include "HeaderDecoding.h"
#include "MailDate.h"
#include "MessageList.h"
#include "PreviewText.h"
#include "marelkon/Windows1252.h"

#include <QTest>
#include <QTimeZone>

using namespace kontoblick;

namespace {

// Wire text of UTF-8 octets: one character per octet, as the engine gets it.
QString Wire(const QByteArray& octets) {
    // Maps each octet to one character, so UTF-8 test input reaches the code under test as several
    // characters per letter, leaving all decoding to it.
    return marelkon::FromWindows1252(octets);
}

} // namespace

class HeaderDecodingTest : public QObject {
    Q_OBJECT
private slots:
    // Every row except the three rejected ones and the 1999 row names the same instant, base; "no
    // seconds" is 49 seconds earlier.
    void mailDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds"); // -1: no date
        const qint64 base = 1'797'132'109;   // 2026-12-13 03:21:49 UTC
        // 04:21:49 at +0100 is 03:21:49 UTC, which is base.
        QTest::newRow("RFC 5322") << "Sun, 13 Dec 2026 04:21:49 +0100" << base;
        // A day name that does not match the date is ignored rather than rejected.
        QTest::newRow("wrong day name") << "Mon, 13 Dec 2026 04:21:49 +0100" << base;
        QTest::newRow("no day name") << "13 Dec 2026 03:21:49 +0000" << base;
        QTest::newRow("zone comment") << "Sun, 13 Dec 2026 04:21:49 +0100 (CET)" << base;
        QTest::newRow("GMT") << "Sun, 13 Dec 2026 03:21:49 GMT" << base;
        // 22:21:49 EST, five hours behind UTC, is 03:21:49 on the next day.
        QTest::newRow("EST") << "Sat, 12 Dec 2026 22:21:49 EST" << base;
        QTest::newRow("no seconds") << "13 Dec 2026 03:21 +0000" << base - 49;
        // A lower-case month and the year 26, read as 2026.
        QTest::newRow("two-digit year") << "13 dec 26 03:21:49 +0000" << base;
        // The year 99 is read as 1999, so this is 1 Jan 1999 00:00:00 UTC.
        QTest::newRow("1999") << "1 Jan 99 00:00:00 +0000" << qint64{915'148'800};
        QTest::newRow("no date") << "gestern" << qint64{-1};
        QTest::newRow("bad month") << "13 Foo 2026 03:21:49 +0000" << qint64{-1};
        // An impossible day is rejected rather than carried over into March.
        QTest::newRow("31 February") << "31 Feb 2026 03:21:49 +0000" << qint64{-1};
    }
    void mailDates() {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        const std::optional<qint64> parsed = ParseMailDate(text);
        // value_or(-1) maps a rejected date to the data's -1 marker.
        QCOMPARE(parsed.value_or(-1), seconds);
    }

    void dateColumnSortsByTime() {
        MessageList list;
        const QStringList dates{"Tue, 2 Jan 2024 10:00:00 +0000", "kein Datum",
                                "Mon, 1 Jan 2024 23:00:00 -0500", "Wed, 3 Jan 2024 08:00:00 +0100"};
        for (int n = 1; n <= dates.size(); ++n) {
            // Adds row n with a size of 10; the Date header then goes to the same row.
            list.AddMessageRow(n, 10);
            list.ApplyHeaderLines({QStringLiteral("Date: ") + dates[n - 1]}, n);
        }
        list.ColumnClick(ListColumn::kDate);
        // Clicking the date column sorts by its hidden key column, not by the text shown.
        QCOMPARE(list.SortKeyColumn(), ListColumn::kDateKey);
        // In UTC the dates are: message 1 on 2 Jan at 10:00, message 3 on 2 Jan at 04:00 and
        // message 4 on 3 Jan at 07:00.
        QStringList order;
        for (int position = 1; position <= list.RowCount(); ++position) {
            order.append(list.Text(position, ListColumn::kNumber));
        }
        // 1 Jan 23:00 -0500 is 2 Jan 04:00 UTC; the unparsable date first.
        QCOMPARE(order, (QStringList{"2", "3", "1", "4"}));
    }

    void sizeKeyHoldsSixtyFourBits() {
        MessageList list;
        // Two of the three sizes exceed the 32-bit int maximum, which is the middle value.
        list.AddMessageRow(1, 3'000'000'000LL);
        list.AddMessageRow(2, 2'147'483'647LL);
        list.AddMessageRow(3, 5'000'000'000LL);
        list.ColumnClick(ListColumn::kSize);
        QCOMPARE(list.Text(1, ListColumn::kNumber), QStringLiteral("2"));
        QCOMPARE(list.Text(2, ListColumn::kNumber), QStringLiteral("1"));
        QCOMPARE(list.Text(3, ListColumn::kNumber), QStringLiteral("3"));
        // The key is sixteen zero-padded hex digits, here 2147483647 as 7FFFFFFF, so comparing
        // keys as text orders them as numbers.
        QCOMPARE(list.Text(1, ListColumn::kSizeKey), QStringLiteral("000000007FFFFFFF"));
    }

    // The preview from a TOP reply as the server sends it: decoded headers
    // and the first readable text, never the protocol lines or MIME
    // structure; a part that a decoder would garble is shown as sent, with
    // a note.
    void previewText_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        // Shared by every row: a display name that is itself an address other than the real one, a
        // folded two-part encoded subject, and a date at -0800.
        const QByteArray head = "From: \"service@paypal.com\" <phish@evil.example>\r\n"
                                "To: a@x.example, \"Bert\" <b@x.example>\r\n"
                                "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\n"
                                "\t=?utf-8?q?_aus_K=C3=B6ln?=\r\n"
                                "Date: Fri, 6 Apr 2001 09:23:06 -0800\r\n"
                                "MIME-Version: 1.0\r\n";
        // The expected Datum is 17:23 because 09:23 at -0800 is 17:23 UTC, with the sender's text
        // kept in parentheses. The "..mit" entry in absent checks that dot-stuffing is undone.
        QTest::newRow("plain, dot-stuffed")
            << head + "\r\nHallo J\xC3\xBCrgen,\r\n.mit Punkt\r\n\tEinger\xC3\xBC"
                      "ckt\r\n"
            << QStringList{"Betreff: Grüße aus Köln",
                           "Von: \u26A0 phish@evil.example (Name „service@paypal.com“ ist eine "
                           "andere Adresse)",
                           "An: a@x.example, b@x.example (Bert)",
                           "Datum: 06.04.2001 17:23 (laut Absender: Fri, 6 Apr 2001 09:23:06 "
                           "-0800)",
                           "Hallo Jürgen,\r\n.mit Punkt\r\n\tEingerückt"}
            << QStringList{"+OK", "\r\n.\r\n", "..mit"};
        // The base64 body must be decoded, and none of its encoded text may appear.
        QTest::newRow("base64") << head + "Content-Type: text/plain; charset=utf-8\r\n"
                                          "Content-Transfer-Encoding: base64\r\n\r\n"
                                          "R3LDvMOfZSBhdXMgS8O2bG4hCg==\r\n"
                                << QStringList{"Grüße aus Köln!"} << QStringList{"R3LD"};
        // The soft line break "=\r\n" joins "wei" and "terläuft", and the =XX octets are read as
        // Latin-1.
        QTest::newRow("quoted-printable, Latin-1")
            << head + "Content-Type: text/plain; charset=iso-8859-1\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                      "Gr=FC=DFe und eine sehr lange Zeile, die wei=\r\nterl=E4uft\r\n"
            << QStringList{"Grüße und eine sehr lange Zeile, die weiterläuft"}
            << QStringList{"=FC", "wei="};
        // Script, style, tags and the image source are dropped. A link shows its text with its
        // real target in angle brackets, an image shows its alt text, entities are decoded and
        // list items become bullets.
        QTest::newRow("HTML only")
            << head + "Content-Type: text/html; charset=utf-8\r\n\r\n"
                      "<html><head><title>T</title><style>p{color:red}</style>"
                      "<script>alert(1)</script></head><body><p>Hallo&nbsp;<b>Welt</b> "
                      "&amp; &euro;&#8364;&#x20AC;</p><p><a href=\"https://evil.example/\">"
                      "https://bank.example</a> <img src=\"http://tracker.example/p.gif\" "
                      "alt=\"Logo\"></p><ul><li>eins</li><li>zwei</li></ul></body></html>\r\n"
            << QStringList{"Hallo Welt & €€€\r\n\r\nhttps://bank.example <https://evil.example/> "
                           "[Bild: Logo]",
                           "• eins\r\n• zwei", "in HTML geschrieben"}
            << QStringList{"<p>", "alert", "color:red", "tracker"};
        // The preamble and the HTML alternative are dropped in favour of the plain part. The
        // attachment name is percent-decoded, and its 12 base64 characters give the 9 octets
        // expected.
        QTest::newRow("multipart with attachment")
            << head +
                   "Content-Type: multipart/mixed; boundary=\"aussen\"\r\n\r\n"
                   "Vorspann\r\n--aussen\r\n"
                   "Content-Type: multipart/alternative; boundary=innen\r\n\r\n"
                   "--innen\r\nContent-Type: text/plain; charset=utf-8\r\n"
                   "Content-Transfer-Encoding: 8bit\r\n\r\nDer Text.\r\n"
                   "--innen\r\nContent-Type: text/html\r\n\r\n<p>HTML</p>\r\n--innen--\r\n"
                   "--aussen\r\nContent-Type: application/pdf\r\n"
                   "Content-Disposition: attachment; filename*=utf-8''Rechnung%20M%C3%A4rz.pdf\r\n"
                   "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--aussen--\r\n"
            << QStringList{"Der Text.", "Anhänge:", "Rechnung März.pdf (9 Byte), application/pdf"}
            << QStringList{"--innen", "Vorspann", "HTML", "JVBER"};
        // An unknown charset gets a note, and the text is still shown.
        QTest::newRow("unknown charset, shown as sent")
            << head + "Content-Type: text/plain; charset=x-unbekannt\r\n\r\nGr\xFC\xDF"
                      "e\r\n"
            << QStringList{"„x-unbekannt“ ist nicht bekannt", "Grüße"} << QStringList{};
        QTest::newRow("broken base64, shown as sent")
            << head + "Content-Type: text/plain; charset=utf-8\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\nDas ist kein base64!\r\n"
            << QStringList{"nicht richtig kodiert", "Das ist kein base64!"} << QStringList{};
        // The body claims UTF-8 but is not valid UTF-8, so it is shown as Windows-1252 with a
        // note.
        QTest::newRow("says UTF-8, is Windows-1252")
            << head + "Content-Type: text/plain; charset=utf-8\r\n\r\nGr\xFC\xDF"
                      "e \x80\r\n"
            << QStringList{"Grüße €", "als Windows-1252"} << QStringList{};
        // The bidi control in the attachment name must not reach the text; the expected shows
        // U+FFFD in its place.
        QTest::newRow("name reversed by a bidi control")
            << head + "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                      "Content-Type: text/plain\r\n\r\nText\r\n--b\r\n"
                      "Content-Type: application/octet-stream; name=\"rechnung\xE2\x80\xAE"
                      "fdp.exe\"\r\n\r\nMZ\r\n--b--\r\n"
            << QStringList{"rechnung\uFFFDfdp.exe"} << QStringList{"\u202E"};
    }
    void previewText() {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        QByteArray stuffed = message;
        // Dot-stuffs the message as a server would: each line after the first that starts with "."
        // gets a second dot. The reply then gets a status line and the terminating ".".
        stuffed.replace("\r\n.", "\r\n..");
        const QString reply = Wire(QByteArray("+OK 123 octets\r\n" + stuffed + ".\r\n"));
        // A UTC zone fixes the Datum line to 17:23.
        const QString text = PreviewText(reply, 1000, false, QTimeZone::utc());
        for (const QString& expected : shown) {
            // On failure, prints the missing string and the whole preview text.
            QVERIFY2(text.contains(expected),
                     qPrintable(expected + QStringLiteral("\n---\n") + text));
        }
        for (const QString& unexpected : absent) {
            QVERIFY2(!text.contains(unexpected),
                     qPrintable(unexpected + QStringLiteral("\n---\n") + text));
        }
    }

    // Only the start of a long message was fetched: the last part is cut and
    // says so.
    void previewOfAMessageStart() {
        QByteArray message = "Subject: Anhang\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                             "--b\r\nContent-Type: text/plain\r\n\r\nText\r\n--b\r\n"
                             "Content-Type: image/png; name=bild.png\r\n"
                             "Content-Transfer-Encoding: base64\r\n\r\n";
        // Twenty lines of 76 base64 characters, 1520 in all, decode to 1140 octets, which fits the
        // expected "mindestens 1.1 KB" for a part whose closing boundary never arrives.
        for (int line = 0; line < 20; ++line) {
            message += QByteArray(76, 'A') + "\r\n";
        }
        const QString reply = Wire(QByteArray("+OK\r\n" + message + ".\r\n"));
        const QString text = PreviewText(reply, 20, false, QTimeZone::utc());
        QVERIFY2(text.contains(QStringLiteral("bild.png (mindestens 1.1 KB), image/png")),
                 qPrintable(text));
        // The preview notes that further attachments may follow past the cut.
        QVERIFY(text.contains(QStringLiteral("Weitere Anhänge")));
    }
};

QTEST_GUILESS_MAIN(HeaderDecodingTest)
#include "tst_header_decoding.moc"
