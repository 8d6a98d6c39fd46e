// Versions, hexadecimal and byte-size texts, number conversion, random digits.
#include "marelkon/NumberConversion.h"
#include "marelkon/NumberFormat.h"
#include "marelkon/OsVersion.h"
#include "marelkon/RandomSource.h"
#include "marelkon/VersionText.h"
#include "marelkon/testing/FakeOsVersion.h"
#include "marelkon/testing/ScriptedRandom.h"

#include <QLocale>
#include <QTest>

using namespace marelkon;

class NumbersTest : public QObject {
    Q_OBJECT
private slots:
    // The German locale gives a decimal comma and '.' as group separator, and the expected
    // byte-size texts depend on both.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // The low byte of flags picks the form: 1 is bare, 0 is wrapped in " (V...)" and any other
    // value gives an empty text. Bit 0x100 asks for the short form, which drops a revision below
    // 100. From 100 on, revision/100 is rounded half to even and shown as a letter, 1 as a and 2
    // as b: 112 gives 1.12 and so a, 150 and 250 give 1.5 and 2.5 and so b.
    void versionText_data() {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << 3 << 2 << 37 << 1 << "3.2.37";
        QTest::newRow("wrapped") << 3 << 2 << 37 << 0 << " (V3.2.37)";
        QTest::newRow("short, small revision left out") << 3 << 2 << 37 << 0x100 << " (V3.2)";
        QTest::newRow("short, revision 99") << 3 << 2 << 99 << 0x100 << " (V3.2)";
        QTest::newRow("short, 112 is a") << 1 << 0 << 112 << 0x100 << " (V1.0a)";
        QTest::newRow("short, 100 is a") << 1 << 0 << 100 << 0x100 << " (V1.0a)";
        QTest::newRow("short, 150 rounds to even b") << 1 << 0 << 150 << 0x100 << " (V1.0b)";
        QTest::newRow("short, 250 rounds to even b") << 1 << 0 << 250 << 0x100 << " (V1.0b)";
        QTest::newRow("short, 200 is b") << 1 << 0 << 200 << 0x101 << "1.0b";
        QTest::newRow("revision 0 plain") << 3 << 10 << 0 << 1 << "3.10.0";
        QTest::newRow("3.10 short") << 3 << 10 << 0 << 0x100 << " (V3.10)";
        QTest::newRow("other low byte") << 3 << 2 << 37 << 2 << "";
    }
    void versionText() {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(int, flags);
        QFETCH(QString, expected);
        QCOMPARE(VersionText(flags, ProgramVersion{major, minor, revision}), expected);
    }

    // ScopedService installs the fake for this scope only. Its default value 0x05010A28 packs
    // major 0x05 in the top byte, minor 0x01 in the next byte and build 0x0A28 = 2600 in the low
    // word.
    void windowsVersion() {
        testing::FakeOsVersion os;
        ScopedService<OsVersion> scope(os);
        QCOMPARE(GetWindowsVersion(), 0x05010A28u);
        QCOMPARE(WindowsVersionText(), QStringLiteral("5.1.2600"));
        os.platform = PlatformId::kWindows9x;
        os.build = 0x040A0BB8; // that family: major and minor in the high word
        // 0x040A0BB8 reads as major 0x04, minor 0x0A = 10 and build 0x0BB8 = 3000.
        QCOMPARE(WindowsVersionText(), QStringLiteral("4.10.3000"));
        QVERIFY(!IsWinNT());
    }

    // Runs against the real kernel. Only the low 16 bits of the packed value are checked: 70000 =
    // 0x11170 does not fit in a word, and both sides reduce it to 0x1170.
    void kernelVersionIsPacked() {
        const KernelOsVersion kernel;
        QVERIFY(kernel.Major() > 0);
        QCOMPARE(PackVersion(6, 1, 70000) & 0xFFFF, 70000u & 0xFFFF);
    }

    // Width is a minimum, so a longer value keeps all its digits. A negative int shows as its
    // 32-bit two's complement, so -1 gives FFFFFFFF, and 300 = 0x12C is padded to 0000012C.
    void hexPadded_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("255 width 4") << 255 << 4 << "00FF";
        QTest::newRow("not shortened") << 0x12345 << 4 << "12345";
        QTest::newRow("negative") << -1 << 4 << "FFFFFFFF";
        QTest::newRow("sort key 26") << 26 << 8 << "0000001A";
        QTest::newRow("sort key 300") << 300 << 8 << "0000012C";
    }
    void hexPadded() {
        QFETCH(int, value);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(HexPadded(value, width), expected);
    }

    // Units step by 1024, and anything below 1024 is shown as "Byte". Without fixed, trailing
    // zeros of the decimals are dropped: 1536/1024 = 1.5 gives "1,5" with 2 decimals, and "1,50"
    // when fixed. TB is the largest unit, so 1023 TB stays in TB and is printed without a group
    // separator.
    void formatByteSize_data() {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("50 KB") << 51200.0 << 0 << false << "50 KB";
        QTest::newRow("1,5 KB") << 1536.0 << 2 << false << "1,5 KB";
        QTest::newRow("1 KB optional decimals") << 1024.0 << 2 << false << "1 KB";
        QTest::newRow("1 KB") << 1024.0 << 0 << false << "1 KB";
        QTest::newRow("1023 Byte") << 1023.0 << 0 << false << "1023 Byte";
        QTest::newRow("0 Byte") << 0.0 << 0 << false << "0 Byte";
        QTest::newRow("fixed decimals") << 1536.0 << 2 << true << "1,50 KB";
        QTest::newRow("megabytes") << 3.0 * 1048576 << 1 << false << "3 MB";
        QTest::newRow("gigabytes") << 1.25 * 1073741824 << 2 << false << "1,25 GB";
        QTest::newRow("terabytes") << 2.0 * 1099511627776.0 << 0 << false << "2 TB";
        QTest::newRow("no group separator")
            << 1023.0 * 1024 * 1024 * 1024 * 1024 << 0 << false << "1023 TB";
    }
    void formatByteSize() {
        QFETCH(double, bytes);
        QFETCH(int, decimals);
        QFETCH(bool, fixed);
        QFETCH(QString, expected);
        QCOMPARE(FormatByteSize(bytes, decimals, fixed), expected);
    }

    // When the value lies outside 1..10, ClampLong returns the default 7 rather than the nearest
    // bound. IncLong and DecLong change the variable in place.
    void clampAndCount() {
        QCOMPARE(ClampLong(5, 1, 10, 7), 5);
        QCOMPARE(ClampLong(0, 1, 10, 7), 7);
        QCOMPARE(ClampLong(11, 1, 10, 7), 7);
        qint32 counter = 41;
        IncLong(counter);
        QCOMPARE(counter, 42);
        DecLong(counter);
        DecLong(counter);
        QCOMPARE(counter, 40);
    }

    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. Values outside the
    // int range saturate at its limits.
    void roundHalfEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("3.5") << 3.5 << 4;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("582.5") << 582.5 << 582;
        QTest::newRow("too large") << 1e12 << 2147483647;
        QTest::newRow("too small") << -1e12 << int(-2147483648LL);
    }
    void roundHalfEven() {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(RoundHalfEven(value), expected);
    }

    // LeadingNumber reads the longest numeric prefix after leading blanks and ignores the rest,
    // and text without digits gives 0. An 'e' with no exponent digits ends the number before it,
    // so "7e" gives 7.
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("digits then letters") << "101abc" << 101.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("blanks and sign") << "  -42x" << -42.0;
        QTest::newRow("fraction") << "2.5:" << 2.5;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("bare exponent letter") << "7e" << 7.0;
        QTest::newRow("point alone") << "." << 0.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("version piece") << "10" << 10.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(LeadingNumber(text), expected);
    }

    // Only digits from the first character count, so a sign or a blank gives 0. A run of digits
    // too long for qint64 saturates at its maximum.
    void leadingDigits() {
        QCOMPARE(LeadingDigitsValue(u"3125"), 3125);
        QCOMPARE(LeadingDigitsValue(u"12ab"), 12);
        QCOMPARE(LeadingDigitsValue(u"-1"), 0);
        QCOMPARE(LeadingDigitsValue(u" 1"), 0);
        QCOMPARE(LeadingDigitsValue(u"99999999999999999999999"),
                 std::numeric_limits<qint64>::max());
    }

    void randomDigits() {
        // round(r * 9 + 48): r = 0 gives "0", 0.999 gives "9", 0.5 gives round(52.5) = "4".
        testing::ScriptedRandom random{0.0, 0.999, 0.5, 0.06};
        ScopedService<RandomSource> scope(random);
        // The fourth draw, 0.06, gives round(48.54) = 49, which is "1".
        QCOMPARE(RandomDigits(4), QStringLiteral("0941"));
        // A zero or negative count gives an empty string and draws nothing.
        QCOMPARE(RandomDigits(0), QString());
        QCOMPARE(RandomDigits(-3), QString());
    }

    // Each of 10000 draws from the clock-seeded source must lie in [0, 1).
    void clockSeededRandomStaysBelowOne() {
        ClockSeededRandom random;
        for (int i = 0; i < 10000; ++i) {
            const double r = random.Next();
            QVERIFY(r >= 0.0 && r < 1.0);
        }
    }
};

QTEST_APPLESS_MAIN(NumbersTest)
#include "tst_numbers.moc"
