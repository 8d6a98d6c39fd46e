// Header text as the sender wrote it, beyond the list's header rules: the
// date parsing behind the date sort key, the 64-bit size key, and the
// preview text.
#include "HeaderDecoding.h"
#include "MailDate.h"
#include "MessageList.h"
#include "PreviewText.h"
#include "marelkon/Windows1252.h"

#include <QTest>

using namespace kontoblick;

namespace {

// Wire text of UTF-8 octets: one character per octet, as the engine gets it.
QString Wire(const char* utf8) {
    return marelkon::FromWindows1252(QByteArray(utf8));
}

} // namespace

class HeaderDecodingTest : public QObject {
    Q_OBJECT
private slots:
    void mailDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds"); // -1: no date
        const qint64 base = 1'797'132'109;   // 2026-12-13 03:21:49 UTC
        QTest::newRow("RFC 5322") << "Sun, 13 Dec 2026 04:21:49 +0100" << base;
        QTest::newRow("wrong day name") << "Mon, 13 Dec 2026 04:21:49 +0100" << base;
        QTest::newRow("no day name") << "13 Dec 2026 03:21:49 +0000" << base;
        QTest::newRow("zone comment") << "Sun, 13 Dec 2026 04:21:49 +0100 (CET)" << base;
        QTest::newRow("GMT") << "Sun, 13 Dec 2026 03:21:49 GMT" << base;
        QTest::newRow("EST") << "Sat, 12 Dec 2026 22:21:49 EST" << base;
        QTest::newRow("no seconds") << "13 Dec 2026 03:21 +0000" << base - 49;
        QTest::newRow("two-digit year") << "13 dec 26 03:21:49 +0000" << base;
        QTest::newRow("1999") << "1 Jan 99 00:00:00 +0000" << qint64{915'148'800};
        QTest::newRow("no date") << "gestern" << qint64{-1};
        QTest::newRow("bad month") << "13 Foo 2026 03:21:49 +0000" << qint64{-1};
        QTest::newRow("31 February") << "31 Feb 2026 03:21:49 +0000" << qint64{-1};
    }
    void mailDates() {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        const std::optional<qint64> parsed = ParseMailDate(text);
        QCOMPARE(parsed.value_or(-1), seconds);
    }

    void dateColumnSortsByTime() {
        MessageList list;
        const QStringList dates{"Tue, 2 Jan 2024 10:00:00 +0000", "kein Datum",
                                "Mon, 1 Jan 2024 23:00:00 -0500", "Wed, 3 Jan 2024 08:00:00 +0100"};
        for (int n = 1; n <= dates.size(); ++n) {
            list.AddMessageRow(n, 10);
            list.ApplyHeaderLines({QStringLiteral("Date: ") + dates[n - 1]}, n);
        }
        list.ColumnClick(ListColumn::kDate);
        QCOMPARE(list.SortKeyColumn(), ListColumn::kDateKey);
        QStringList order;
        for (int position = 1; position <= list.RowCount(); ++position) {
            order.append(list.Text(position, ListColumn::kNumber));
        }
        // 1 Jan 23:00 -0500 is 2 Jan 04:00 UTC; the unparsable date first.
        QCOMPARE(order, (QStringList{"2", "3", "1", "4"}));
    }

    void sizeKeyHoldsSixtyFourBits() {
        MessageList list;
        list.AddMessageRow(1, 3'000'000'000LL);
        list.AddMessageRow(2, 2'147'483'647LL);
        list.AddMessageRow(3, 5'000'000'000LL);
        list.ColumnClick(ListColumn::kSize);
        QCOMPARE(list.Text(1, ListColumn::kNumber), QStringLiteral("2"));
        QCOMPARE(list.Text(2, ListColumn::kNumber), QStringLiteral("1"));
        QCOMPARE(list.Text(3, ListColumn::kNumber), QStringLiteral("3"));
        QCOMPARE(list.Text(1, ListColumn::kSizeKey), QStringLiteral("000000007FFFFFFF"));
    }

    void previewText() {
        const QString reply = QStringLiteral("+OK 123 octets\r\n"
                                             "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\n"
                                             "\t=?utf-8?q?_aus_K=C3=B6ln?=\r\n"
                                             "From: a@x.example\r\n"
                                             "\r\n") +
                              Wire("Hallo Jürgen,\r\n") +
                              QStringLiteral("..mit Punkt\r\n\tEingerückt") + QChar(0) +
                              QStringLiteral("\r\n.\r\n");
        QCOMPARE(PreviewText(reply), QStringLiteral("+OK 123 octets\r\n"
                                                    "Subject: Grüße aus Köln\r\n"
                                                    "From: a@x.example\r\n"
                                                    "\r\n"
                                                    "Hallo Jürgen,\r\n"
                                                    ".mit Punkt\r\n"
                                                    "\tEingerückt\uFFFD\r\n"
                                                    ".\r\n"));
    }
};

QTEST_GUILESS_MAIN(HeaderDecodingTest)
#include "tst_header_decoding.moc"
