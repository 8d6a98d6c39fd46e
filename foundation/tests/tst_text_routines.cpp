// Message templates, choosing, fields, list search and the e-mail check.
#include "marelkon/EmailSyntax.h"
#include "marelkon/MessageTemplates.h"
#include "marelkon/TextChoice.h"
#include "marelkon/TextFields.h"

#include <QTest>

using namespace marelkon;

class TextRoutinesTest : public QObject {
    Q_OBJECT
private slots:
    // `FormatMessage` both fills %1 and expands escapes, so each "\n" escape becomes a lone CR and
    // the pair gives "\r\r".
    void formatMessage_expandsDateNotice() {
        const QString text = FormatMessage(
            QStringLiteral("Die neue Adresse wird zum %1 automatisch gelöscht.\\n\\n3 Tage zuvor "
                           "erhalten Sie eine Erinnerung."),
            QStringLiteral("24.12.2026"));
        QCOMPARE(text, QStringLiteral("Die neue Adresse wird zum 24.12.2026 automatisch "
                                      "gelöscht.\r\r3 Tage zuvor erhalten Sie eine Erinnerung."));
    }

    // By these rows, `FillPlaceholders` replaces %1 to %10 one number after another on the text so
    // far. The %1 step therefore also hits the start of "%10". Text inserted in one step is seen
    // by later steps but not by its own step. An empty argument removes its placeholder, and
    // escapes are left as they are.
    void fillPlaceholders_data() {
        QTest::addColumn<QString>("messageTemplate");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("omitted argument disappears")
            << QStringLiteral("a%1b%2c") << QStringList{QStringLiteral("X")}
            << QStringLiteral("aXbc");
        QTest::newRow("%10 is %1 followed by 0")
            << QStringLiteral("[%10]")
            << QStringList{QStringLiteral("one"), {}, {}, {}, {}, {}, {}, {}, {},
                           QStringLiteral("ten")}
            << QStringLiteral("[one0]");
        QTest::newRow("argument text is subject to later steps")
            << QStringLiteral("%1")
            << QStringList{QStringLiteral("<%3>"), {}, QStringLiteral("three")}
            << QStringLiteral("<three>");
        QTest::newRow("argument text is not rescanned in its own step")
            << QStringLiteral("%1 %1") << QStringList{QStringLiteral("%1")}
            << QStringLiteral("%1 %1");
        QTest::newRow("every occurrence")
            << QStringLiteral("%2-%2") << QStringList{{}, QStringLiteral("z")}
            << QStringLiteral("z-z");
        QTest::newRow("no escapes expanded")
            << QStringLiteral("\\n%1") << QStringList{QStringLiteral("x")}
            << QStringLiteral("\\nx");
    }
    void fillPlaceholders() {
        QFETCH(QString, messageTemplate);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        // Padding to ten entries with empty strings lets each row give only the arguments it
        // needs.
        arguments.resize(10);
        QCOMPARE(FillPlaceholders(messageTemplate, arguments[0], arguments[1], arguments[2],
                                  arguments[3], arguments[4], arguments[5], arguments[6],
                                  arguments[7], arguments[8], arguments[9]),
                 expected);
    }

    // By these rows, a backslash before an unknown letter is dropped, as is a trailing backslash.
    // n gives CR, l gives LF, t gives a tab and h gives a double quote, in either case.
    void expandEscapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("double backslash") << QStringLiteral("a\\\\b") << QStringLiteral("a\\b");
        QTest::newRow("unknown escape") << QStringLiteral("x\\q") << QStringLiteral("xq");
        QTest::newRow("trailing backslash") << QStringLiteral("end\\") << QStringLiteral("end");
        QTest::newRow("n is CR alone") << QStringLiteral("a\\nb") << QStringLiteral("a\rb");
        QTest::newRow("n l is CR LF") << QStringLiteral("\\n\\l") << QStringLiteral("\r\n");
        QTest::newRow("upper case letters")
            << QStringLiteral("\\T\\N\\L\\H") << QStringLiteral("\t\r\n\"");
        QTest::newRow("h is a double quote")
            << QStringLiteral("\\hzitat\\h") << QStringLiteral("\"zitat\"");
    }
    void expandEscapes() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ExpandEscapes(text), expected);
    }

    void choose() {
        // The index is zero-based, so 1 picks "b". An index out of range on either side gives an
        // empty string for text and 0 for numbers.
        QCOMPARE(ChooseText(1, {QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("b"));
        QCOMPARE(ChooseText(10, {QStringLiteral("a")}), QString());
        QCOMPARE(ChooseText(-1, {QStringLiteral("a")}), QString());
        QCOMPARE(ChooseText(5, {QStringLiteral("a")}), QString());
        QCOMPARE(ChooseLong(0, {4, 2}), 4);
        QCOMPARE(ChooseLong(10, {4, 2}), 0);
        QCOMPARE(ChooseLong(-1, {4, 2}), 0);
        QCOMPARE(IIfText(false, QStringLiteral("j"), QStringLiteral("n")), QStringLiteral("n"));
    }

    // The piece number is one-based. An empty delimiter splits at a blank, and a missing piece
    // gives an empty string. Case-insensitively "aXbxc" splits at both x's into a, b and c.
    // Case-sensitively it splits only at the lower one, into "aXb" and "c".
    void splitField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<QString>("expected");
        QTest::newRow("second of three") << "a:b:c" << 2 << ":" << false << "b";
        QTest::newRow("last piece keeps the rest") << "a:b:c" << 1 << ":" << false << "a";
        QTest::newRow("empty delimiter is a blank, piece missing")
            << "eins zwei" << 3 << "" << false << "";
        QTest::newRow("empty delimiter is a blank") << "eins zwei" << 2 << "" << false << "zwei";
        QTest::newRow("empty text") << "" << 1 << ":" << false << "";
        QTest::newRow("no delimiter in text") << "abc" << 1 << ":" << false << "abc";
        QTest::newRow("case-insensitive delimiter") << "aXbxc" << 3 << "x" << true << "c";
        QTest::newRow("binary delimiter") << "aXbxc" << 2 << "x" << false << "c";
        QTest::newRow("tab field") << "adr\tzweck\tmehr" << 2 << "\t" << false << "zweck";
    }
    void splitField() {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, delimiter);
        QFETCH(bool, caseInsensitive);
        QFETCH(QString, expected);
        QCOMPARE(SplitField(text, n, delimiter,
                            caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive),
                 expected);
    }

    // By the results, the third flag makes the match case-sensitive and the fourth demands the
    // whole entry; otherwise a substring counts. The first matching zero-based index is returned,
    // so "ABC" matched case-insensitively finds "abc" at 1, not "ABC" at 2, and no match gives -1.
    void findInList() {
        const QStringList list{QStringLiteral("Xabcx"), QStringLiteral("abc"),
                               QStringLiteral("ABC")};
        QCOMPARE(FindInList(QStringLiteral("abc"), list, true, false), 0);
        QCOMPARE(FindInList(QStringLiteral("abc"), list, true, true), 1);
        QCOMPARE(FindInList(QStringLiteral("ABC"), list, false, true), 1);
        QCOMPARE(FindInList(QStringLiteral("zzz"), list, false, false), -1);
    }

    // By these rows, the @ may not be first or last, but several @ and dots anywhere are accepted.
    // A blank, an umlaut, a plus sign or the Kelvin sign (which case folding could turn into k)
    // make the address invalid.
    void emailSyntax_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a@b") << "a@b" << true;
        QTest::newRow("at sign first") << "@b.de" << false;
        QTest::newRow("at sign last") << "a.de@" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no at sign") << "abc" << false;
        QTest::newRow("mixed characters") << "Max.Muster-1_x@Beispiel-2.DE" << true;
        QTest::newRow("blank") << "max @web.de" << false;
        QTest::newRow("umlaut") << QStringLiteral("jörg@web.de") << false;
        QTest::newRow("several at signs") << "a@b@c" << true;
        QTest::newRow("dots everywhere") << ".a..@b." << true;
        QTest::newRow("kelvin sign is not k") << QStringLiteral("\u212A@web.de") << false;
        QTest::newRow("plus sign") << "a+b@web.de" << false;
    }
    void emailSyntax() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidEmailSyntax(text), valid);
    }
};

// No application object is created for these pure text routines.
QTEST_APPLESS_MAIN(TextRoutinesTest)
#include "tst_text_routines.moc"
