// The message list without widgets: rows and hidden keys, the header rules,
// sorting by the hidden keys, the selection commands, marks and the row a
// preview is for.
#include "AddressDisplay.h"
#include "AddressList.h"
#include "HeaderFields.h"
#include "MessageList.h"
#include "marelkon/Windows1252.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

using namespace kontoblick;

namespace {

// Wire text of UTF-8 octets: one character per octet, as the engine gets it.
QString Wire(const char* utf8) {
    // Each octet of the UTF-8 bytes becomes one character through the Windows-1252 table, so a
    // two-octet letter such as ü arrives as two characters, and the header rules must turn such
    // text back into the letters it was written as.
    return marelkon::FromWindows1252(QByteArray(utf8));
}

// A list of `sizes.size()` messages with these sizes and senders.
void Fill(MessageList& list, const QList<int>& sizes, const QStringList& senders = {}) {
    // Clearing first lets a test call Fill on a list it has already used. Messages are numbered
    // from 1 upward in the order of `sizes`, so Fill(list, {30, 10, 20}) gives number 1 with size
    // 30, number 2 with 10 and number 3 with 20.
    list.Clear();
    for (int n = 1; n <= sizes.size(); ++n) {
        list.AddMessageRow(n, sizes[n - 1]);
        // There may be fewer senders than sizes. Rows past the end of `senders` get no From line
        // and keep an empty From cell.
        if (n <= senders.size()) {
            list.ApplyHeaderLines({QStringLiteral("From: ") + senders[n - 1]}, n);
        }
    }
}

// Reads one column for each row in the engine's order, using the 1-based positions that Text
// takes, so a sort shows up as a changed list.
QStringList Column(const MessageList& list, int column) {
    QStringList texts;
    for (int position = 1; position <= list.RowCount(); ++position) {
        texts.append(list.Text(position, column));
    }
    return texts;
}

// Walks the rows the same way as Column, collecting the mark of each position.
QList<bool> Marks(const MessageList& list) {
    QList<bool> marks;
    for (int position = 1; position <= list.RowCount(); ++position) {
        marks.append(list.IsMarked(position));
    }
    return marks;
}

// Positions are 1-based like Text, while model rows start at 0, hence position - 1. The old
// selection is cleared first so that only the given rows end up selected, each as a whole row.
void SelectRows(MessageList& list, QItemSelectionModel& selection, const QList<int>& positions) {
    selection.clearSelection();
    for (const int position : positions) {
        selection.select(list.index(position - 1, 0),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Walks model rows from 0 up to the engine's row count, so the result lines up index by index with
// Column and Marks.
QList<bool> Selected(const MessageList& list, const QItemSelectionModel& selection) {
    QList<bool> selected;
    for (int row = 0; row < list.RowCount(); ++row) {
        selected.append(selection.isRowSelected(row, {}));
    }
    return selected;
}

} // namespace

// Each slot builds its own MessageList, so no state carries over between cases. Each _data slot
// feeds its table rows, one by one, to the slot of the same name without the suffix.
class MessageListTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the visible cells of a fresh row next to their hidden sort keys, then checks which
    // writes the model lets through.
    void rowsCarryNumberSizeAndKeys() {
        MessageList list;
        list.AddMessageRow(26, 300);
        QCOMPARE(list.Text(1, ListColumn::kNumber), QStringLiteral("26"));
        // The number key is upper-case hex padded to eight digits: 26 is 1A, so the key is
        // "0000001A". Equal widths let plain text order follow number order.
        QCOMPARE(list.Text(1, ListColumn::kNumberKey), QStringLiteral("0000001A"));
        QCOMPARE(list.Text(1, ListColumn::kSize), QStringLiteral("300"));
        // The size key is padded to sixteen digits: 300 is 12C, so the key is "000000000000012C".
        QCOMPARE(list.Text(1, ListColumn::kSizeKey), QStringLiteral("000000000000012C"));
        // Header cells stay empty until a header line fills them.
        QCOMPARE(list.Text(1, ListColumn::kFrom), QString());
        QCOMPARE(list.Text(1, ListColumn::kUnused), QString());
        // A value past the 32-bit range is clamped: 0x123456789 yields "7FFFFFFF", the largest
        // positive 32-bit value, so the key keeps its eight digits.
        QCOMPARE(SortKeyText(0x123456789LL), QStringLiteral("7FFFFFFF"));
        // The sort keys are no model columns: views never show them.
        QCOMPARE(list.columnCount(), 6);
        // Model column 5, the last of the six, carries the size header. Model columns are the list
        // columns minus one, as the index calls in these tests use.
        QCOMPARE(list.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Größe:"));
        // The number is read back for preview and deletion: not editable.
        QVERIFY(!(list.flags(list.index(0, 0)) & Qt::ItemIsEditable));
        // The number cell holds the mark as its check box. A view marks a row by setting
        // Qt::Checked through the check state role, and IsMarked reads the mark back.
        QVERIFY(list.flags(list.index(0, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(list.setData(list.index(0, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(list.IsMarked(1));
        // A write through the edit role is refused with false and leaves the number as it was.
        QVERIFY(!list.setData(list.index(0, 0), QStringLiteral("99"), Qt::EditRole));
        QCOMPARE(list.Text(1, ListColumn::kNumber), QStringLiteral("26"));
    }

    // With batched inserts on, new rows and their header fields reach the engine at once. The
    // model holds them back until ShowWaitingRows, which announces them as one insert, and
    // rowsWaiting fires once when a batch starts, not once per row.
    void batchedInsertsReachTheViewsInOneGo() {
        MessageList list;
        // The tester watches every signal the views get and checks it against rowCount and data
        // throughout.
        QAbstractItemModelTester tester(&list);
        list.SetBatchedInserts(true);
        QSignalSpy waiting(&list, &MessageList::rowsWaiting);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        for (int n = 1; n <= 100; ++n) {
            list.AddMessageRow(n, n * 10);
            // TakeHeaderField gets the whole line, the lower-case field name and the target
            // column. The cell keeps only the value after the colon, as "Nr. 100" shows.
            list.TakeHeaderField(QStringLiteral("Subject: Nr. %1").arg(n),
                                 QStringLiteral("subject"), ListColumn::kSubject, n);
        }
        // The engine sees every row at once; the views none yet.
        QCOMPARE(list.RowCount(), 100);
        QCOMPARE(list.Text(100, ListColumn::kSubject), QStringLiteral("Nr. 100"));
        // rowCount is what views see and RowCount is what the engine sees; here they differ by the
        // 100 waiting rows.
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(inserted.size(), 0);
        // Header fields of rows that the views do not know yet send no dataChanged.
        QCOMPARE(changed.size(), 0);
        list.ShowWaitingRows();
        QCOMPARE(list.rowCount(), 100);
        QCOMPARE(inserted.size(), 1);
        // The arguments of rowsInserted are parent, first and last, so one signal covers rows 0
        // through 99.
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 99);
        QCOMPARE(list.data(list.index(99, ListColumn::kSubject - 1), Qt::DisplayRole).toString(),
                 QStringLiteral("Nr. 100"));
        // The next batch starts with the next row.
        list.AddMessageRow(101, 5);
        // The first row after ShowWaitingRows opens a new batch and fires rowsWaiting again.
        QCOMPARE(waiting.size(), 2);
        // Sorting takes the waiting rows along.
        list.ColumnClick(ListColumn::kSize);
        QCOMPARE(list.rowCount(), 101);
        QCOMPARE(list.Text(1, ListColumn::kNumber), QStringLiteral("101"));
    }

    // Each row gives header lines for message 1, a list column and the text expected there. The
    // columns used are 2 for From, 3 for To, 4 for Subject and 5 for Date.
    void headerRules_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");
        QTest::newRow("subject in capitals")
            << QStringList{"SUBJECT: Gruß aus Köln"} << 4 << "Gruß aus Köln";
        // Field names match without regard to case, so "to" with no blank after the colon still
        // fills To.
        QTest::newRow("no blank after the colon")
            << QStringList{"Subject:Hallo", "to:d@example.org"} << 3 << "d@example.org";
        QTest::newRow("blanks trimmed") << QStringList{"Subject:    Hallo   "} << 4 << "Hallo";
        QTest::newRow("display name and address")
            << QStringList{"From: \"Erika Muster\" <erika@x.example>"} << 2
            << "erika@x.example (Erika Muster)";
        QTest::newRow("display name only")
            << QStringList{"From: Erika Muster"} << 2 << "Erika Muster";
        QTest::newRow("two recipients")
            << QStringList{"To: a@x.example, b@x.example"} << 3 << "a@x.example, b@x.example";
        // When a field comes twice, the later line wins.
        QTest::newRow("two date lines")
            << QStringList{"Date: Mon, 1 Jan 2024", "Date: Tue, 2 Jan 2024"} << 5
            << "Tue, 2 Jan 2024";
        // Only the whole name counts, so Reply-To does not fill To.
        QTest::newRow("name ending in To") << QStringList{"Reply-To: r@x.example"} << 3 << "";
        // Status, blank and end lines of the server reply are not header lines.
        QTest::newRow("status and end lines ignored") << QStringList{"+OK", "", "."} << 4 << "";
        // Real-world headers: as the sender wrote them.
        QTest::newRow("B word, UTF-8")
            << QStringList{"Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?="} << 4
            << QStringLiteral("Grüße aus Köln");
        // Charset names and the encoding letter are matched without regard to case, and
        // underscores in a Q word become blanks.
        QTest::newRow("Q word, ISO-8859-1, lower case")
            << QStringList{"subject: =?iso-8859-1?q?Gr=FC=DFe_aus_K=F6ln?="} << 4
            << QStringLiteral("Grüße aus Köln");
        QTest::newRow("Q word, ISO-8859-15 euro sign")
            << QStringList{"Subject: Preis: 5 =?ISO-8859-15?Q?=A4?="} << 4
            << QStringLiteral("Preis: 5 €");
        QTest::newRow("Windows-1252 in a B word")
            << QStringList{"Subject: =?windows-1252?B?k0FuZ2Vib3SUIDEwMIA=?="} << 4
            << QStringLiteral("“Angebot” 100€");
        QTest::newRow("KOI8-R") << QStringList{"Subject: =?koi8-r?B?8NLJ18XU?="} << 4
                                << QStringLiteral("Привет");
        QTest::newRow("Shift_JIS")
            << QStringList{"Subject: =?Shift_JIS?B?k/qWe4zq?="} << 4 << QStringLiteral("日本語");
        QTest::newRow("ISO-2022-JP, two words")
            << QStringList{"Subject: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=",
                           " =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?="}
            << 4 << QStringLiteral("日本語テスト");
        // The octets of adjacent words are joined before decoding, so a character whose octets are
        // split over two words still comes out whole.
        QTest::newRow("character split across two words")
            << QStringList{"Subject: =?UTF-8?B?R3LD?= =?UTF-8?B?vMOfZQ==?="} << 4
            << QStringLiteral("Grüße");
        // Whitespace between adjacent encoded words is dropped, even across a fold with a tab. The
        // blank encoded as an underscore inside the second word is kept.
        QTest::newRow("adjacent words joined, folded with a tab")
            << QStringList{"Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=", "\t=?utf-8?q?_aus_K=C3=B6ln?="}
            << 4 << QStringLiteral("Grüße aus Köln");
        // Words in different charsets are each decoded in their own charset and then joined.
        QTest::newRow("words of two charsets joined")
            << QStringList{"Subject: =?iso-8859-1?q?K=F6ln?= =?utf-8?q?_=E2=82=AC?="} << 4
            << QStringLiteral("Köln €");
        // Plain text between encoded words keeps its blanks.
        QTest::newRow("plain text between words kept")
            << QStringList{"Subject: Re: =?utf-8?q?Gr=C3=BC=C3=9Fe?= und =?utf-8?q?K=C3=B6ln?="}
            << 4 << QStringLiteral("Re: Grüße und Köln");
        QTest::newRow("folded plain line") << QStringList{"Subject: Erste Zeile", " und die zweite"}
                                           << 4 << QStringLiteral("Erste Zeile und die zweite");
        QTest::newRow("tab after the colon")
            << QStringList{"Subject:\tHallo"} << 4 << QStringLiteral("Hallo");
        // When the header line has an empty value, the value is taken from the continuation line.
        QTest::newRow("value on the continuation line")
            << QStringList{"Subject:", " Hallo"} << 4 << QStringLiteral("Hallo");
        QTest::newRow("raw UTF-8") << QStringList{Wire("Subject: Grüße aus Köln")} << 4
                                   << QStringLiteral("Grüße aus Köln");
        // Octets that do not form UTF-8 are read as Windows-1252.
        QTest::newRow("raw Windows-1252")
            << QStringList{marelkon::FromWindows1252("Subject: Gr\xFC\xDF"
                                                     "e \x80 \x84Zitat\x93")}
            << 4 << QStringLiteral("Grüße € „Zitat“");
        // Anything that cannot be decoded stays as it was sent: an unknown charset, a broken
        // Base64 or Q escape, an unknown encoding letter, or a word without its closing "?=".
        QTest::newRow("unknown charset stays")
            << QStringList{"Subject: =?x-unbekannt?q?Gr=FC=DFe?="} << 4
            << QStringLiteral("=?x-unbekannt?q?Gr=FC=DFe?=");
        QTest::newRow("broken B word stays") << QStringList{"Subject: =?utf-8?B?R3L!DvMOf?= ok"}
                                             << 4 << QStringLiteral("=?utf-8?B?R3L!DvMOf?= ok");
        QTest::newRow("broken Q escape stays") << QStringList{"Subject: =?utf-8?Q?100=ZZ?="} << 4
                                               << QStringLiteral("=?utf-8?Q?100=ZZ?=");
        QTest::newRow("unknown encoding letter stays")
            << QStringList{"Subject: =?utf-8?X?abc?="} << 4 << QStringLiteral("=?utf-8?X?abc?=");
        QTest::newRow("unfinished word stays") << QStringList{"Subject: =?utf-8?q?Gr=C3=BC"} << 4
                                               << QStringLiteral("=?utf-8?q?Gr=C3=BC");
        // Base64 without trailing padding is accepted.
        QTest::newRow("B word without padding")
            << QStringList{"Subject: =?utf-8?b?S8O2bG4?="} << 4 << QStringLiteral("Köln");
        // A language suffix after the charset, as RFC 2231 allows, is ignored.
        QTest::newRow("RFC 2231 language")
            << QStringList{"Subject: =?utf-8*de?q?K=C3=B6ln?="} << 4 << QStringLiteral("Köln");
        // Raw 8-bit text inside a Q word is taken as part of the word and decoded in the word's
        // charset.
        QTest::newRow("raw UTF-8 inside a Q word")
            << QStringList{Wire("Subject: =?UTF-8?Q?Grüße?=")} << 4 << QStringLiteral("Grüße");
        QTest::newRow("euro sign inside a Q word")
            << QStringList{Wire("Subject: =?UTF-8?Q?x€_=E2=82=AC?=")} << 4
            << QStringLiteral("x€ €");
        QTest::newRow("raw Windows-1252 inside a Q word")
            << QStringList{marelkon::FromWindows1252("Subject: =?ISO-8859-1?Q?Gr\xFC\xDF=FC?=")}
            << 4 << QStringLiteral("Grüßü");
        // When the raw text holds a character that the word's charset has no code for, the whole
        // word stays as sent.
        QTest::newRow("8-bit text the charset cannot hold stays")
            << QStringList{Wire("Subject: =?ISO-8859-1?Q?x€?=")} << 4
            << QStringLiteral("=?ISO-8859-1?Q?x€?=");
        // Code points beyond U+10FFFF or in the surrogate range become U+FFFD, and so does an
        // unpaired surrogate in UTF-16. A valid code point beyond the BMP is kept.
        QTest::newRow("UTF-32 beyond U+10FFFF")
            << QStringList{"Subject: =?UTF-32BE?B?2D3eAA==?="} << 4 << QStringLiteral("\uFFFD");
        QTest::newRow("UTF-32 surrogate value")
            << QStringList{"Subject: =?UTF-32?B?AADYPQ==?=x"} << 4 << QStringLiteral("\uFFFDx");
        QTest::newRow("UTF-32 beyond the BMP") << QStringList{"Subject: =?utf-32be?B?AAH2AA==?="}
                                               << 4 << QString::fromUcs4(U"\U0001F600", 1);
        QTest::newRow("unpaired surrogate in UTF-16")
            << QStringList{"Subject: =?UTF-16BE?B?2D0AQQ==?="} << 4 << QStringLiteral("\uFFFDA");
        // Control characters, here NUL, ESC and DEL, are each replaced by U+FFFD, also when they
        // come out of an encoded word.
        QTest::newRow("NUL and other controls")
            << QStringList{QStringLiteral("Subject: A") + QChar(0) + u'B' + QChar(0x1B) + u'C' +
                           QChar(0x7F)}
            << 4 << QStringLiteral("A\uFFFDB\uFFFDC\uFFFD");
        QTest::newRow("NUL inside an encoded word")
            << QStringList{"Subject: =?utf-8?q?a=00b?="} << 4 << QStringLiteral("a\uFFFDb");
        // Display names in From may be encoded words. The address comes first and the decoded name
        // follows in brackets.
        QTest::newRow("encoded display name, bare address")
            << QStringList{"From: =?utf-8?q?J=C3=BCrgen_M=C3=BCller?= <jm@x.example>"} << 2
            << QStringLiteral("jm@x.example (Jürgen Müller)");
        QTest::newRow("encoded display name alone")
            << QStringList{"From: =?utf-8?q?J=C3=BCrgen_M=C3=BCller?="} << 2
            << QStringLiteral("Jürgen Müller");
        // A folded recipient is joined before the address is parsed, so a name on one line and an
        // address on the next form one mailbox.
        QTest::newRow("recipient folded before the address")
            << QStringList{"To: \"Erika Muster\"", "\t<erika@x.example>"} << 3
            << QStringLiteral("erika@x.example (Erika Muster)");
        // The blank line ends the head, so a continuation line after it belongs to the body and
        // does not extend Subject.
        QTest::newRow("continuation after the head is no header")
            << QStringList{"+OK", "Subject: Kopf", "", " Text"} << 4 << QStringLiteral("Kopf");
    }
    // Applies the row's lines to a single message numbered 1 and reads the chosen column.
    void headerRules() {
        QFETCH(QStringList, lines);
        QFETCH(int, column);
        QFETCH(QString, expected);
        MessageList list;
        list.AddMessageRow(1, 10);
        list.ApplyHeaderLines(lines, 1);
        QCOMPARE(list.Text(1, column), expected);
    }

    // `value` is header text as it comes off the wire, `shown` is the cell text, and `warning`
    // tells whether the cell flags a display name that is itself another address. A flagged cell
    // starts with U+26A0 and a blank.
    void addressColumns_data() {
        QTest::addColumn<QString>("value"); // wire text
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("warning");
        const QString warn = QStringLiteral("\u26A0 ");
        QTest::newRow("bare") << "a@x.example"
                              << "a@x.example" << false;
        QTest::newRow("angle brackets") << "<a@x.example>"
                                        << "a@x.example" << false;
        QTest::newRow("old comment form") << "a@x.example (Anna Beispiel)"
                                          << "a@x.example (Anna Beispiel)" << false;
        // A name that equals the cell's own address, compared regardless of case, gets no warning
        // and is dropped.
        QTest::newRow("name is the own address") << "\"A@x.example\" <a@X.example>"
                                                 << "a@X.example" << false;
        // A name holding an address that differs from the real one is flagged, whether it is
        // quoted, encoded, unquoted or in a comment. The real address comes first in the cell.
        QTest::newRow("forged, quoted")
            << "\"service@paypal.com\" <phish@evil.example>"
            << warn + "phish@evil.example (Name „service@paypal.com“ ist eine andere Adresse)"
            << true;
        QTest::newRow("forged, encoded word")
            << "=?utf-8?q?support=40bank=2Ede?= <x@evil.example>"
            << warn + "x@evil.example (Name „support@bank.de“ ist eine andere Adresse)" << true;
        // When there is no address at all, the flagged name is shown alone in quotes, with a note
        // that it is only a name.
        QTest::newRow("forged, encoded word without address")
            << "=?utf-8?q?support=40bank=2Ede?="
            << warn + "„support@bank.de“ (nur ein Name, keine Adresse)" << true;
        QTest::newRow("forged, unquoted")
            << "support@bank.de <x@evil.example>"
            << warn + "x@evil.example (Name „support@bank.de“ ist eine andere Adresse)" << true;
        QTest::newRow("forged, in a comment")
            << "x@evil.example (service@paypal.com)"
            << warn + "x@evil.example (Name „service@paypal.com“ ist eine andere Adresse)" << true;
        // A full-width at sign (U+FF20) counts as an at sign.
        QTest::newRow("forged, full-width at sign")
            << Wire("\"service\xEF\xBC\xA0paypal.com\" <x@evil.example>")
            << warn + QStringLiteral("x@evil.example (Name „service＠paypal.com“ ist eine andere "
                                     "Adresse)")
            << true;
        // A comma inside quotes does not split the mailbox, and several mailboxes are joined with
        // ", ".
        QTest::newRow("quoted comma, two mailboxes")
            << "\"Muster, Erika\" <e@x.example>, f@x.example"
            << "e@x.example (Muster, Erika), f@x.example" << false;
        // A group shows only its members. An empty group shows its name with a note that it holds
        // no addresses.
        QTest::newRow("group") << "Team: a@x.example, \"B. Bert\" <b@x.example>;"
                               << "a@x.example, b@x.example (B. Bert)" << false;
        QTest::newRow("empty group") << "undisclosed-recipients:;"
                                     << "undisclosed-recipients: (keine Adressen)" << false;
        // A bare address after the words of a name is taken as the address, and those words become
        // the name.
        QTest::newRow("name and address without brackets")
            << "Erika Muster erika@x.example"
            << "erika@x.example (Erika Muster)" << false;
        // A source route before the colon is dropped.
        QTest::newRow("source route") << "<@relay.example:a@x.example>"
                                      << "a@x.example" << false;
        // Empty angle brackets leave only the name.
        QTest::newRow("empty angle brackets") << "\"Mailer\" <>"
                                              << "Mailer" << false;
        // A quoted local part keeps its quotes and blank, and a colon inside quotes does not end a
        // source route.
        QTest::newRow("quoted local part with a blank")
            << "\"Mailer\" <\"john doe\"@x.example>"
            << "\"john doe\"@x.example (Mailer)" << false;
        QTest::newRow("colon in a quoted string is no route's end")
            << "\"Mailer\" <@r\"a:b c\"@x.example>"
            << "@r\"a:b c\"@x.example (Mailer)" << false;
        // A quoted string in the domain means the brackets hold no address, so only the name
        // remains.
        QTest::newRow("quoted string in the domain is no address") << "\"Mailer\" <jm@x.\"a b\">"
                                                                   << "Mailer" << false;
    }
    // Parses the wire text into mailboxes, then describes them for the cell.
    void addressColumns() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(bool, warning);
        const AddressCell cell = DescribeAddresses(ParseAddressList(value));
        QCOMPARE(cell.text, shown);
        QCOMPARE(cell.warning, warning);
        // The whole truth is in the details, which tool tip and screen
        // reader get.
        QCOMPARE(cell.details.contains(QStringLiteral("Achtung")), warning);
    }

    // Checks that long or converted cell texts keep their full form in the tool tip and screen
    // reader roles.
    void cellsCarryTheirWholeText() {
        MessageList list;
        // UTC makes the shown date independent of the machine's time zone.
        list.SetTimeZone(QTimeZone::utc());
        list.AddMessageRow(1, 10);
        const QString subject(300, u'x');
        list.ApplyHeaderLines({"From: \"service@paypal.com\" <phish@evil.example>",
                               "Date: Fri, 6 Apr 2001 09:23:06 -0800 (GMT-0800)",
                               QStringLiteral("Subject: ") + subject},
                              1);
        // 09:23 at -0800 is 17:23 UTC, shown day first as "06.04.2001 17:23".
        QCOMPARE(list.Text(1, ListColumn::kDate), QStringLiteral("06.04.2001 17:23"));
        const QModelIndex date = list.index(0, ListColumn::kDate - 1);
        // The tool tip contains the date line's value as it was sent.
        QVERIFY(list.data(date, Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("Fri, 6 Apr 2001 09:23:06 -0800 (GMT-0800)")));
        // The 300-character subject comes back whole in the tool tip.
        QCOMPARE(list.data(list.index(0, ListColumn::kSubject - 1), Qt::ToolTipRole).toString(),
                 subject);
        const QModelIndex from = list.index(0, ListColumn::kFrom - 1);
        // Screen readers get the warning first and then the real address, and the description
        // names the address too.
        QVERIFY(list.data(from, Qt::AccessibleTextRole)
                    .toString()
                    .startsWith(QStringLiteral("Achtung: phish@evil.example")));
        QVERIFY(list.data(from, Qt::AccessibleDescriptionRole)
                    .toString()
                    .contains(QStringLiteral("Adresse: phish@evil.example")));
        // The hidden sort key of From is the bare real address, not the display name.
        QCOMPARE(list.Text(1, ListColumn::kFromKey), QStringLiteral("phish@evil.example"));
        // A date that is none stays as sent.
        list.ApplyHeaderLines({"Date: gestern"}, 1);
        // Applying a new Date line to the same row replaces the cell, and a value that is not a
        // date is shown unchanged.
        QCOMPARE(list.Text(1, ListColumn::kDate), QStringLiteral("gestern"));
    }

    // The subject sort uses German order: lower-case "apfel" comes before "Ärger", and Ä and Ö
    // sort among A and O rather than after Z.
    void textColumnsSortInGermanOrder() {
        MessageList list;
        const QStringList subjects{"Zählerstand", "Rezept", "Ärger", "Réunion", "apfel", "Öl"};
        for (int n = 1; n <= subjects.size(); ++n) {
            list.AddMessageRow(n, 10);
            list.ApplyHeaderLines({QStringLiteral("Subject: ") + subjects[n - 1]}, n);
        }
        list.ColumnClick(ListColumn::kSubject);
        QCOMPARE(Column(list, ListColumn::kSubject),
                 (QStringList{"apfel", "Ärger", "Öl", "Réunion", "Rezept", "Zählerstand"}));
    }

    // As text, sizes 1000, 999 and 5 would sort "1000" before "5". A click sorts by the hidden
    // size key, so the numbers come out in order.
    void sortsByHiddenKeys() {
        MessageList list;
        Fill(list, {1000, 999, 5}, {"c@x.example", "a@x.example", "b@x.example"});
        // A fresh list has no sort until the first click.
        QVERIFY(!list.IsSorted());
        list.ColumnClick(ListColumn::kSize);
        QCOMPARE(list.SortKeyColumn(), ListColumn::kSizeKey);
        QCOMPARE(Column(list, ListColumn::kSize), (QStringList{"5", "999", "1000"}));
        list.ColumnClick(ListColumn::kSize); // again: the order flips
        QCOMPARE(list.Order(), Qt::DescendingOrder);
        QCOMPARE(Column(list, ListColumn::kSize), (QStringList{"1000", "999", "5"}));
        list.ColumnClick(ListColumn::kFrom); // another column keeps the order
        QCOMPARE(list.LastSortColumn(), ListColumn::kFrom);
        // The order is still descending, now by sender: c, b, a.
        QCOMPARE(Column(list, ListColumn::kFrom),
                 (QStringList{"c@x.example", "b@x.example", "a@x.example"}));
        // Number sorts by its own hidden key. The order is still descending, so the numbers come
        // out 3, 2, 1.
        list.ColumnClick(ListColumn::kNumber);
        QCOMPARE(list.SortKeyColumn(), ListColumn::kNumberKey);
        QCOMPARE(Column(list, ListColumn::kNumber), (QStringList{"3", "2", "1"}));
        // A new log-on starts unsorted, and the first click sorts again.
        list.Clear();
        // Clear resets the sort along with the rows, and LastSortColumn goes back to 0.
        QVERIFY(!list.IsSorted());
        QCOMPARE(list.LastSortColumn(), 0);
    }

    // Row 1 (size 30) is marked and selected. After sorting by size it moves to position 3, and
    // both its mark and its selection move with it.
    void sortingKeepsSelectionAndMarksWithTheirRows() {
        MessageList list;
        QItemSelectionModel selection(&list);
        Fill(list, {30, 10, 20});
        list.SetMarked(1, true);
        SelectRows(list, selection, {1});
        list.ColumnClick(ListColumn::kSize);
        // Sizes 10, 20 and 30 belong to messages 2, 3 and 1.
        QCOMPARE(Column(list, ListColumn::kNumber), (QStringList{"2", "3", "1"}));
        QCOMPARE(Marks(list), (QList<bool>{false, false, true}));
        QCOMPARE(Selected(list, selection), (QList<bool>{false, false, true}));
    }

    // Each row gives the value for ChangeSelection and the selection and marks expected after it.
    // Only the command changes between rows.
    void selectionCommands_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<bool>>("selected");
        QTest::addColumn<QList<bool>>("marks");
        // Before each command: rows 1 and 3 of 4 selected, rows 3 and 4 marked.
        QTest::newRow("Auswahl löschen") << 2 << QList<bool>{false, false, false, false}
                                         << QList<bool>{false, false, true, true};
        QTest::newRow("Alle auswählen")
            << 3 << QList<bool>{true, true, true, true} << QList<bool>{false, false, true, true};
        // Inverting turns {on, off, on, off} into {off, on, off, on}, and the marks stay.
        QTest::newRow("Auswahl umkehren")
            << 4 << QList<bool>{false, true, false, true} << QList<bool>{false, false, true, true};
        // Adding the selection to the marks joins both: marks {off, off, on, on} with selection
        // {on, off, on, off} give {on, off, on, on}. The selection stays.
        QTest::newRow("Auswahl der Markierung hinzufügen")
            << 5 << QList<bool>{true, false, true, false} << QList<bool>{true, false, true, true};
        // Clearing the marks leaves the selection as it was.
        QTest::newRow("Markierung löschen") << 6 << QList<bool>{true, false, true, false}
                                            << QList<bool>{false, false, false, false};
    }
    void selectionCommands() {
        QFETCH(int, command);
        QFETCH(QList<bool>, selected);
        QFETCH(QList<bool>, marks);
        MessageList list;
        QItemSelectionModel selection(&list);
        Fill(list, {1, 2, 3, 4});
        SelectRows(list, selection, {1, 3});
        list.SetMarked(3, true);
        list.SetMarked(4, true);
        // ChangeSelection works on the selection model it is handed, and the checks read that same
        // model.
        list.ChangeSelection(command, selection);
        QCOMPARE(Selected(list, selection), selected);
        QCOMPARE(Marks(list), marks);
    }

    // With nothing selected, marking the selection marks no row, and AnyMarked stays false.
    void markingWithoutSelectionChangesNothing() {
        MessageList list;
        QItemSelectionModel selection(&list);
        Fill(list, {1, 2});
        list.ChangeSelection(SelectionCommand::kMarkSelected, selection);
        QCOMPARE(Marks(list), (QList<bool>{false, false}));
        QVERIFY(!list.AnyMarked());
    }

    // ToggleMarks flips the mark of each selected row and leaves the rest alone. Rows 1 and 2 lose
    // their marks, row 3 gains one, and row 4, which is not selected, keeps its mark.
    void enterTogglesMarksOfSelectedRows() {
        MessageList list;
        QItemSelectionModel selection(&list);
        Fill(list, {1, 2, 3, 4});
        list.SetMarked(1, true);
        list.SetMarked(2, true);
        list.SetMarked(4, true);
        SelectRows(list, selection, {1, 2, 3});
        list.ToggleMarks(selection);
        QCOMPARE(Marks(list), (QList<bool>{false, false, true, true}));
    }

    // PreviewNumber returns the message number of the row to preview, not its position, and 0 when
    // there is no such row.
    void previewNumber() {
        MessageList list;
        QItemSelectionModel selection(&list);
        QCOMPARE(list.PreviewNumber(selection), 0); // empty list: nothing to preview
        Fill(list, {10, 20, 30});
        list.ColumnClick(ListColumn::kNumber);
        list.ColumnClick(ListColumn::kNumber); // 3, 2, 1
        // With rows but no selection there is nothing to preview either.
        QCOMPARE(list.PreviewNumber(selection), 0);
        // After the descending sort, positions 2 and 3 hold messages 2 and 1.
        SelectRows(list, selection, {2, 3});
        QCOMPARE(list.PreviewNumber(selection), 2); // the first selected row
        // Model row 2 is position 3, which holds message 1. NoUpdate makes it current without
        // changing the selection.
        selection.setCurrentIndex(list.index(2, 0), QItemSelectionModel::NoUpdate);
        QCOMPARE(list.PreviewNumber(selection), 1); // the current one when selected
    }
};

// Runs the slots without creating an application object; the model and selection model need none
// here.
QTEST_APPLESS_MAIN(MessageListTest)
#include "tst_message_list.moc"
