// The settings store and the window placement rules built on it.
#include "marelkon/SettingsStore.h"
#include "marelkon/WindowPlacement.h"
#include "marelkon/testing/TestSandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace marelkon;

namespace {

// Records `SetTop` and `SetLeft` in public fields, so tests read where placement put the window.
// All sizes are in twips.
class FakeWindow final : public PlacedWindow {
public:
    // The default window is 6000 x 4000 twips at 100/100, small enough to be centred on the 15360
    // x 11520 screen.
    double top = 100, left = 100, width = 6000, height = 4000;
    QSizeF screen{15360, 11520}; // 1024 x 768 at 96 dpi
    double Top() const override { return top; }
    double Left() const override { return left; }
    double Width() const override { return width; }
    double Height() const override { return height; }
    void SetTop(double twips) override { top = twips; }
    void SetLeft(double twips) override { left = twips; }
    QSizeF ScreenSize() const override { return screen; }
};

} // namespace

class SettingsAndPlacementTest : public QObject {
    Q_OBJECT
private slots:
    // A default may be given as text or as a number, so -1 reads back as "-1". Reading a missing
    // key leaves the section file for "TarnP@st" uncreated.
    void missingKeyReadsAsDefaultAndCreatesNothing() {
        testing::TestSandbox sandbox;
        QCOMPARE(GetAppSetting(QStringLiteral("User"), QStringLiteral("muster@web.de")),
                 QStringLiteral("muster@web.de"));
        QCOMPARE(GetAppSetting(QStringLiteral("_Top"), -1), QStringLiteral("-1"));
        QVERIFY(!QFileInfo::exists(sandbox.Settings().FilePath(QStringLiteral("TarnP@st"))));
    }

    // Each value contains something INI syntax treats specially: a comma, surrounding blanks, line
    // ends, a leading @, quotes, a semicolon, # or = and brackets. Each must come back unchanged.
    void valuesRoundTrip_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("pop.example.org");
        QTest::newRow("umlauts") << QStringLiteral("Grüße für Jürgen");
        QTest::newRow("comma and blanks") << QStringLiteral("  a, b ,c  ");
        QTest::newRow("line ends") << QStringLiteral("eins\r\nzwei\rdrei\nvier\t");
        QTest::newRow("at sign first") << QStringLiteral("@Variant(x)");
        QTest::newRow("quotes and backslash") << QStringLiteral("\"C:\\Pfad\" ; # =");
        QTest::newRow("empty") << QString();
        QTest::newRow("equals and brackets") << QStringLiteral("[Sektion]=x");
    }
    void valuesRoundTrip() {
        QFETCH(QString, value);
        testing::TestSandbox sandbox;
        SaveAppSetting(QStringLiteral("Wert"), value);
        QCOMPARE(GetAppSetting(QStringLiteral("Wert"), QStringLiteral("default")), value);
        // A fresh store reads it from the file.
        IniSettingsStore fresh(sandbox.Path(QStringLiteral("settings")));
        QCOMPARE(fresh.Get(QStringLiteral("TarnP@st"), QStringLiteral("Wert"), QString()), value);
    }

    // A key saved under the program's section is absent from "Kontoblick". The number 110 reads
    // back as "110", and the section file must not be readable by group or others.
    void sectionsAreSeparateAndPrivate() {
        testing::TestSandbox sandbox;
        SaveAppSetting(QStringLiteral("PORT"), 110);
        QCOMPARE(sandbox.Settings().Get(QStringLiteral("Kontoblick"), QStringLiteral("PORT"),
                                        QStringLiteral("none")),
                 QStringLiteral("none"));
        QCOMPARE(GetAppSetting(QStringLiteral("PORT"), QString()), QStringLiteral("110"));
        const QFile::Permissions permissions =
            QFileInfo(sandbox.Settings().FilePath(QStringLiteral("TarnP@st"))).permissions();
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::ReadOther)));
    }

    // Top and left are stored as text. Top 0 is refused, while left equal to the screen width
    // (15360) is refused and 15359 passes. "0.5" rounds half to even to 0 and is therefore refused
    // like the top edge.
    void restoreWindowPosition_data() {
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("restored");
        QTest::newRow("first start") << QString() << QString() << false;
        QTest::newRow("inside the screen") << "1200"
                                           << "2400" << true;
        QTest::newRow("top edge") << "0"
                                  << "2400" << false;
        QTest::newRow("left exactly the screen width") << "1200"
                                                       << "15360" << false;
        QTest::newRow("just inside") << "11519"
                                     << "15359" << true;
        QTest::newRow("minimised") << "-48000"
                                   << "-48000" << false;
        QTest::newRow("fraction rounds half to even") << "0.5"
                                                      << "2400" << false;
    }
    void restoreWindowPosition() {
        QFETCH(QString, top);
        QFETCH(QString, left);
        QFETCH(bool, restored);
        testing::TestSandbox sandbox;
        // A null top stands for the first start, when nothing was ever saved.
        if (!top.isNull()) {
            SaveAppSetting(QStringLiteral("_Top"), top);
            SaveAppSetting(QStringLiteral("_Left"), left);
        }
        FakeWindow window;
        RestoreWindowPosition(window);
        if (restored) {
            QCOMPARE(window.top, top.toDouble());
            QCOMPARE(window.left, left.toDouble());
        } else {
            // A refused position centres the window: (15360 - 6000) / 2 = 4680 and (11520 - 4000)
            // / 2 = 3760.
            QCOMPARE(window.left, (15360.0 - 6000) / 2);
            QCOMPARE(window.top, (11520.0 - 4000) / 2);
        }
    }

    void centreTruncatesAndOverhangs() {
        FakeWindow window;
        window.width = 6001;
        window.height = 4001;
        // (11520 - 4001) / 2 = 3759.5 truncates to 3759.
        CenterForm(window);
        QCOMPARE(window.left, 4679.0); // 9359 / 2 truncated
        QCOMPARE(window.top, 3759.0);
        window.width = 20000;
        // A window wider than the screen gets a negative left, (15360 - 20000) / 2 = -2320, so it
        // overhangs both edges.
        CenterForm(window);
        QCOMPARE(window.left, -2320.0);
    }

    void saveWritesTopThenLeft() {
        testing::TestSandbox sandbox;
        FakeWindow window;
        window.top = 1234.4;
        window.left = 555.5;
        // Positions are saved as rounded whole numbers: 1234.4 gives 1234, and 555.5 gives 556
        // under half-to-even rounding.
        SaveWindowPosition(window);
        QCOMPARE(GetAppSetting(QStringLiteral("_Top"), QString()), QStringLiteral("1234"));
        QCOMPARE(GetAppSetting(QStringLiteral("_Left"), QString()), QStringLiteral("556"));
    }
};

// A core application exists but no GUI.
QTEST_GUILESS_MAIN(SettingsAndPlacementTest)
#include "tst_settings_and_placement.moc"
