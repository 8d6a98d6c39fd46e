// The scrambled form of stored secrets and the Windows-1252 conversion under it.
#include "marelkon/Scrambler.h"
#include "marelkon/Windows1252.h"
#include "marelkon/testing/ScriptedRandom.h"

#include <QRegularExpression>
#include <QTest>

using namespace marelkon;

// Each test that scripts randomness installs a `ScriptedRandom` as the `RandomSource` for as long
// as its `scope` lives. The scrambled form ends in four hex digits holding the key, as `1234` and
// `0000` show below.
class ScramblerTest : public QObject {
    Q_OBJECT
private slots:
    void knownKeyGivesKnownText() {
        // Key 0x1234, every random nibble 0.
        testing::ScriptedRandom random{0x1234 / 65536.0};
        ScopedService<RandomSource> scope(random);
        // One scramble call reseeds the source once. Decoding accepts the hex digits in either
        // case.
        QCOMPARE(ScrambleText(QStringLiteral("abc"), true), QStringLiteral("07B00EF002501234"));
        QCOMPARE(random.reseeds, 1);
        QCOMPARE(ScrambleText(QStringLiteral("07B00EF002501234"), false), QStringLiteral("abc"));
        QCOMPARE(ScrambleText(QStringLiteral("07b00ef002501234"), false), QStringLiteral("abc"));
    }

    void randomNibblesSurroundTheCode() {
        // Key 0, nibbles 0xF and 0x3 around "A" (0x41): F413.
        testing::ScriptedRandom random{0.0, 15 / 16.0, 3 / 16.0};
        ScopedService<RandomSource> scope(random);
        // One character gives eight digits: four for the character and four for the key.
        QCOMPARE(ScrambleText(QStringLiteral("A"), true), QStringLiteral("F4130000"));
        QCOMPARE(ScrambleText(QStringLiteral("F4130000"), false), QStringLiteral("A"));
    }

    // The rows cover empty text, a Latin-1 letter, a longer password and all 256 code-page
    // characters. The last row holds characters the code page places outside Latin-1.
    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("sharp s") << QStringLiteral("ß");
        QTest::newRow("20 characters, shift 0 at 8 and 16")
            << QStringLiteral("Passwort-mit-20-Zch!");
        // The whole code page is built through `Windows1252Char`, so every code round-trips.
        QTest::newRow("every code") << [] {
            QString all;
            for (int code = 0; code < 256; ++code) {
                all += Windows1252Char(static_cast<quint8>(code));
            }
            return all;
        }();
        QTest::newRow("euro and quotes") << QStringLiteral("€ „Zitat“ – ok");
    }
    void roundTrip() {
        QFETCH(QString, text);
        const QString scrambled = ScrambleText(text, true);
        QVERIFY(!scrambled.isNull());
        // Each character takes four digits, plus four for the key, so "abc" gives (3 + 1) * 4 =
        // 16. Only upper-case hex digits are produced.
        QCOMPARE(scrambled.size(), (text.size() + 1) * 4);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]*$")).match(scrambled).hasMatch());
        QCOMPARE(ScrambleText(scrambled, false), text);
    }

    // No source is scripted here, so only the length and the round trip are checked.
    void emptyTextScramblesToKeyAlone() {
        const QString scrambled = ScrambleText(QString(), true);
        QCOMPARE(scrambled.size(), 4);
        QCOMPARE(ScrambleText(scrambled, false), QString());
    }

    void outputDiffersBetweenCalls() {
        // Six values are enough for two calls of one character each: a key and two nibbles per
        // call. The outputs differ while both decode to "x".
        testing::ScriptedRandom random{0.1, 0.2, 0.3, 0.7, 0.4, 0.5};
        ScopedService<RandomSource> scope(random);
        const QString first = ScrambleText(QStringLiteral("x"), true);
        const QString second = ScrambleText(QStringLiteral("x"), true);
        QVERIFY(first != second);
        QCOMPARE(ScrambleText(first, false), ScrambleText(second, false));
    }

    void textOutsideTheCodePageIsRefused() {
        QVERIFY(ScrambleText(QStringLiteral("Kennwort 😀"), true).isNull());
        QVERIFY(ScrambleText(QStringLiteral("Привет"), true).isNull());
        // A null result means the text was refused. `CharactersOutsideWindows1252` lists each
        // offending character once, in order of first appearance. For "aПрП😀" the second "П" is
        // dropped and the emoji stays whole.
        QCOMPARE(CharactersOutsideWindows1252(QStringLiteral("aПрП😀")), QStringLiteral("Пр😀"));
    }

    void malformedTextNeverFails() {
        QCOMPARE(ScrambleText(QStringLiteral("xyz"), false), QString());
        QCOMPARE(ScrambleText(QString(), false), QString());
        // Groups read from their leading hex digits: "0G10" reads as 0 -> code 0.
        QCOMPARE(ScrambleText(QStringLiteral("0G100000"), false), QString(QChar(0)));
        // A trailing partial group still yields one character.
        QCOMPARE(ScrambleText(QStringLiteral("07B00"), false).size(), 1);
    }

    void windows1252Bytes() {
        // The euro sign maps into the 0x80–0x9F range, while U+0081 keeps its own value. Anything
        // the page lacks gives -1, and `ToWindows1252` returns no value for such text.
        QCOMPARE(Windows1252Code(QChar(0x20AC)), 0x80);
        QCOMPARE(Windows1252Code(QChar(0x00FC)), 0xFC);
        QCOMPARE(Windows1252Code(QChar(0x0081)), 0x81);
        QCOMPARE(Windows1252Code(QChar(0x0100)), -1);
        QByteArray all;
        for (int code = 0; code < 256; ++code) {
            all += static_cast<char>(code);
        }
        QCOMPARE(ToWindows1252(FromWindows1252(all)).value(), all);
        QVERIFY(!ToWindows1252(QStringLiteral("Ā")).has_value());
        QVERIFY(IsWindows1252Text(QStringLiteral("Grüße €")));
    }
};

// No application object is created, since nothing here needs one.
QTEST_APPLESS_MAIN(ScramblerTest)
#include "tst_scrambler.moc"
