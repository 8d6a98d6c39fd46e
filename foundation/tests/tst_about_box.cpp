// The about boxes as real windows on the offscreen platform.
#include "marelkon/AboutBox.h"
#include "marelkon/AboutContent.h"
#include "marelkon/HelpAndLinks.h"
#include "marelkon/QtDialogs.h"
#include "marelkon/testing/FakeShell.h"
#include "marelkon/testing/TestSandbox.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace marelkon;

namespace {

ProgramIdentity Kontoblick() {
    return {QStringLiteral("Kontoblick"),
            QStringLiteral("Kontoblick"),
            QStringLiteral("Komplette eMail-Pflege ohne Download"),
            {3, 10, 0}};
}

} // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    // AboutText separates paragraphs with "\r\r" and uses no "\n" at all, so splitting on that
    // pair must give exactly four parts. The version is shown shortened by the expected strings:
    // 1.0.112 appears as "V1.0a", and 1.2.3 appears as "V1.2".
    void textParagraphs() {
        const ProgramIdentity funkstille{
            QStringLiteral("Funkstille"),
            QString(),
            QStringLiteral("Verhindert Popups über den Windows-Net-Nachrichtendienst"),
            {1, 0, 112}};
        const QStringList paragraphs =
            AboutText(AboutVariant::Freeware, funkstille, 2031).split(QStringLiteral("\r\r"));
        QCOMPARE(paragraphs.size(), 4);
        QCOMPARE(paragraphs[0], QStringLiteral("Funkstille (V1.0a) – Verhindert Popups über den "
                                               "Windows-Net-Nachrichtendienst"));
        // The year passed in (2031) must appear in the second paragraph right after a hyphen and
        // before a blank.
        QVERIFY(paragraphs[1].contains(QStringLiteral("-2031 ")));
        QVERIFY(paragraphs[3].startsWith(
            QStringLiteral("Verbesserungsvorschläge sind mir immer gern willkommen. Weitere "
                           "interessante Tools und "
                           "Infos finden Sie auf meiner Web-Site unter ")));
        // The closing paragraph ends with the maker's web host, and it is written in upper case
        // there.
        QVERIFY(paragraphs[3].endsWith(MakerWebHost().toUpper()));
        QVERIFY(!AboutText(AboutVariant::Freeware, funkstille, 2031).contains(u'\n'));
        // With an empty description the first line still keeps the dash and then goes straight to
        // the paragraph break: "X (V1.2) –\r".
        const ProgramIdentity bare{QStringLiteral("X"), QString(), QString(), {1, 2, 3}};
        QVERIFY(AboutText(AboutVariant::Freeware, bare, 2031)
                    .startsWith(QStringLiteral("X (V1.2) –\r")));
        // The two variants must produce different text for the same identity and year.
        QVERIFY(AboutText(AboutVariant::SpecialTarnpost, bare, 2031) !=
                AboutText(AboutVariant::Freeware, bare, 2031));
    }

    // The sandbox sets this identity for the box, and the box takes the current year, so the test
    // only checks that the year appears somewhere.
    void windowShowsCaptionTextAndButtons() {
        testing::TestSandbox sandbox(Kontoblick());
        AboutBox box(AboutVariant::Freeware, QSize(1024, 768));
        QCOMPARE(box.windowTitle(), QStringLiteral("Info über Kontoblick"));
        QVERIFY(box.Text().startsWith(
            QStringLiteral("Kontoblick (V3.10) – Komplette eMail-Pflege ohne Download\r\r")));
        QVERIFY(box.Text().contains(QString::number(QDate::currentDate().year())));
        auto* label = box.findChild<QLabel*>(QStringLiteral("Label0"));
        QVERIFY(label != nullptr);
        // The label does not show the raw "\r" text; it shows what QtDialogs::DisplayText makes of
        // it.
        QCOMPARE(label->text(), QtDialogs::DisplayText(box.Text()));
        // At 96 dpi, 1440 twips per inch gives 15 twips per pixel: 9390 / 15 = 626 and 6360 / 15 =
        // 424.
        QCOMPARE(box.size(), QSize(626, 424)); // 9390 x 6360 twips at 96 dpi
        QStringList captions;
        // The buttons are looked up by object name in the order the captions list expects: update
        // check, mail, close. No "Btn2" is asked for.
        for (const char* name : {"Btn1", "Btn0", "Btn3"}) {
            auto* button = box.findChild<QPushButton*>(QString::fromLatin1(name));
            QVERIFY(button != nullptr);
            captions += button->text();
        }
        QCOMPARE(
            captions,
            (QStringList{QStringLiteral("Auf Marelkon nach neuer &Version dieser Software suchen"),
                         QStringLiteral("&E-Mail an Marelkon schreiben"),
                         QStringLiteral("&Fenster schliessen")}));
        QVERIFY(!box.findChild<QWidget*>(QStringLiteral("Image1"))->accessibleName().isEmpty());
    }

    // Each row gives a screen size and whether the box should sit at the origin. With the 626 x
    // 266 box on 800 x 600 the centre works out to ((800 - 626) / 2, (600 - 266) / 2) = (87, 167).
    // The 640 x 480 and 1024 x 480 rows expect (0, 0).
    void placement_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("topLeft");
        QTest::newRow("640 x 480") << QSize(640, 480) << true;
        QTest::newRow("800 x 600") << QSize(800, 600) << false;
        QTest::newRow("1024 x 480") << QSize(1024, 480) << true;
    }
    void placement() {
        QFETCH(QSize, screen);
        QFETCH(bool, topLeft);
        testing::TestSandbox sandbox(Kontoblick());
        AboutBox box(AboutVariant::SpecialTarnpost, screen);
        // The special variant is shorter than the freeware box (266 against 424 pixels) but just
        // as wide.
        QCOMPARE(box.size(), QSize(626, 266));
        if (topLeft) {
            QCOMPARE(box.pos(), QPoint(0, 0));
        } else {
            QCOMPARE(box.pos(), QPoint((screen.width() - box.width()) / 2,
                                       (screen.height() - box.height()) / 2));
        }
    }

    // ShowAboutBox hands back the one open box instead of making a second one. The box is
    // modeless, so the rest of the program stays usable while it is open.
    void secondRequestBringsTheSameBoxForward() {
        testing::TestSandbox sandbox(Kontoblick());
        testing::FakeShell shell;
        ScopedService<Shell> shellScope(shell);
        AboutBox* first = ShowAboutBox(AboutVariant::Freeware);
        AboutBox* second = ShowAboutBox(AboutVariant::Freeware);
        QCOMPARE(first, second);
        QVERIFY(!first->isModal());
        // Both link buttons go through the Shell service, so the fake shell records their targets
        // instead of anything being opened.
        first->findChild<QPushButton*>(QStringLiteral("Btn1"))->click();
        first->findChild<QPushButton*>(QStringLiteral("Btn0"))->click();
        QCOMPARE(shell.opened.size(), 2);
        // The update link carries the program name in lower case.
        QVERIFY(shell.opened[0].target.contains(QStringLiteral("find_update&app=kontoblick")));
        QVERIFY(shell.opened[1].target.startsWith(QStringLiteral("mailto:")));
        // The QPointer turns null once the box object is deleted. The close button may only delete
        // it later from the event loop, so the check waits with QTRY_VERIFY.
        QPointer<AboutBox> watch(first);
        first->findChild<QPushButton*>(QStringLiteral("Btn3"))->click();
        QTRY_VERIFY(watch.isNull());
        // Once the old box is gone, a new request makes a fresh box. CloseAboutBox removes it
        // again before the sandbox and the fake shell go out of scope.
        QVERIFY(ShowAboutBox(AboutVariant::Freeware) != nullptr);
        CloseAboutBox();
    }
};

// QTEST_MAIN sets up a full QApplication here because real widgets are built.
QTEST_MAIN(AboutBoxTest)
#include "tst_about_box.moc"
