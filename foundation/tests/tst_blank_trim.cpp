// Blank trimming: only U+0020 goes, every other character stays.
#include "marelkon/BlankTrim.h"

#include <QTest>

using namespace marelkon;

class BlankTrimTest : public QObject {
    Q_OBJECT
private slots:
    // Only U+0020 is removed, and only at the two ends. In "\t a \r\n" neither end is a blank, so
    // nothing goes at all, unlike QString::trimmed, which would strip the tab and line ends too.
    void trimBlanks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both ends") << "  a b  "
                                   << "a b";
        QTest::newRow("inside kept") << "a  b"
                                     << "a  b";
        QTest::newRow("only blanks") << "   "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("tab and line ends stay") << "\t a \r\n"
                                                << "\t a \r\n";
        QTest::newRow("non-breaking space stays")
            << QStringLiteral("\u00a0x ") << QStringLiteral("\u00a0x");
    }
    void trimBlanks() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TrimBlanks(text), expected);
    }
};

// TrimBlanks is a plain string function, so no application object is created.
QTEST_APPLESS_MAIN(BlankTrimTest)
#include "tst_blank_trim.moc"
