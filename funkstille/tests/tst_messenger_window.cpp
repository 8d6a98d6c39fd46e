// Funkstille's window on the offscreen platform: layout, the three states
// from a prepared registry, the toggle, closing with the restart question,
// and the about box, help and banner.
#include "MessengerWindow.h"
#include "SwitchFixtures.h"
#include "marelkon/AboutBox.h"
#include "marelkon/HelpAndLinks.h"
#include "marelkon/QtDialogs.h"
#include "marelkon/TwipsGeometry.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeOsVersion.h"
#include "marelkon/testing/FakeShell.h"
#include "marelkon/testing/FakeSystemRestart.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace funkstille;
using namespace funkstille::testing;
using marelkon::TwipsRect;
using marelkon::testing::FakeDialogs;
using marelkon::testing::FakeOsVersion;
using marelkon::testing::FakeShell;
using marelkon::testing::FakeSystemRestart;
using marelkon::testing::TestSandbox;

// Registers TwipsRect for the layout table's data column.
Q_DECLARE_METATYPE(marelkon::TwipsRect)

namespace {

// The seams of one window's life: registry files in a temporary folder,
// scripted dialogs, recording shell and restart.
struct Seams {
    // The hive is written before any window exists, because the window reads it in its
    // constructor.
    explicit Seams(const QByteArray& hive) { PrepareMachineHive(sandbox, hive); }

    TestSandbox sandbox{FunkstilleIdentity()};
    FakeDialogs dialogs;
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope{dialogs};
    FakeShell shell;
    marelkon::ScopedService<marelkon::Shell> shellScope{shell};
    FakeSystemRestart restart;
    marelkon::ScopedService<marelkon::SystemRestart> restartScope{restart};
    FakeOsVersion os;
    marelkon::ScopedService<marelkon::OsVersion> osScope{os};
};

// Looks a control up by object name and stops the whole run with qFatal if none exists, so a
// renamed control fails plainly instead of crashing on null.
template <class Widget = QWidget>
Widget* Child(const QWidget& window, const char* name) {
    auto* child = window.findChild<Widget*>(QString::fromLatin1(name));
    if (child == nullptr) {
        qFatal("no control %s", name);
    }
    return child;
}

// The label's text as stored, that is, after DisplayText; callers compare it against DisplayText
// of the expected text.
QString ShownStatus(const QWidget& window) {
    return Child<QLabel>(window, "KillLabel")->text();
}

// The about box on screen, or null.
marelkon::AboutBox* ShownAboutBox() {
    // Checks every top-level widget and only accepts a visible box, so a hidden box left over from
    // earlier is ignored.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<marelkon::AboutBox*>(top); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

} // namespace

class MessengerWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The rows restate the rectangles of BuildControls, each relative to its parent frame. For
    // example, Btn20 lies 2040 twips from Frame2's left edge. A control moved there must be moved
    // here too.
    void controlsSitAtTheirDesignedPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<TwipsRect>("rect");
        QTest::newRow("Frame1") << "Frame1" << TwipsRect{60, 60, 5535, 3255};
        QTest::newRow("KillLabel") << "KillLabel" << TwipsRect{180, 360, 5175, 2115};
        QTest::newRow("toggle") << "Btn0" << TwipsRect{1095, 2580, 3480, 555};
        QTest::newRow("Frame2") << "Frame2" << TwipsRect{60, 3360, 5535, 735};
        QTest::newRow("Image1") << "Image1" << TwipsRect{120, 240, 1860, 375};
        QTest::newRow("Image2") << "Image2" << TwipsRect{0, 60, 780, 255};
        QTest::newRow("Info") << "Btn20" << TwipsRect{2040, 240, 1095, 375};
        QTest::newRow("Hilfe") << "Btn21" << TwipsRect{3180, 240, 1095, 375};
        QTest::newRow("Ende") << "Btn22" << TwipsRect{4320, 240, 1095, 375};
    }
    void controlsSitAtTheirDesignedPlaces() {
        QFETCH(QString, name);
        QFETCH(TwipsRect, rect);
        // An empty hive is enough here, since the layout does not depend on the state.
        Seams seams({});
        MessengerWindow window;
        // The fixed size set in the constructor, 5670 by 4185 twips, converted the same way.
        QCOMPARE(window.size(), marelkon::TwipsToPixels(5670, 4185));
        QCOMPARE(Child(window, qPrintable(name))->geometry(), marelkon::TwipsToPixels(rect));
    }

    void loadSetsCaptionsAndHidesTheSecondBanner() {
        Seams seams({});
        MessengerWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Funkstille"));
        QCOMPARE(Child<QGroupBox>(window, "Frame1")->title(), QStringLiteral("Steuerung"));
        QCOMPARE(Child<QGroupBox>(window, "Frame2")->title(), QString());
        QCOMPARE(Child<QPushButton>(window, "Btn20")->text(), QStringLiteral("&Info"));
        QCOMPARE(Child<QPushButton>(window, "Btn21")->text(), QStringLiteral("&Hilfe"));
        QCOMPARE(Child<QPushButton>(window, "Btn22")->text(), QStringLiteral("&Ende"));
        const QFont toggleFont = Child(window, "Btn0")->font();
        QVERIFY(toggleFont.bold());
        QCOMPARE(toggleFont.family(), QStringLiteral("Tahoma"));
        // Image2 is the second banner that the load step hides. Image1 sits at the maker banner's
        // rectangle and stays shown with its tooltip.
        QVERIFY(Child(window, "Image2")->isHidden());
        QVERIFY(!Child(window, "Image1")->isHidden());
        QCOMPARE(Child(window, "Image1")->toolTip(),
                 QStringLiteral("Klicken Sie hier, um noch mehr interessante "
                                "Marelkon-Programme kennenzulernen ..."));
    }

    void showsTheStateOfTheRegistry_data() {
        QTest::addColumn<QByteArray>("hive");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("toggleEnabled");
        // With no service, the toggle keeps the disable caption but cannot be pressed.
        QTest::newRow("not installed") << QByteArray() << kGoodNewsText << kDisableCaption << false;
        QTest::newRow("enabled") << MessengerHive("\"Start\"=dword:00000002\n") << kWarningText
                                 << kDisableCaption << true;
        QTest::newRow("disabled") << MessengerHive("\"Start\"=dword:00000004\n") << kNoticeText
                                  << kEnableCaption << true;
    }
    void showsTheStateOfTheRegistry() {
        QFETCH(QByteArray, hive);
        QFETCH(QString, status);
        Seams seams(hive);
        MessengerWindow window;
        // Compared after DisplayText, the conversion that SetStatusText applies.
        QCOMPARE(ShownStatus(window), marelkon::QtDialogs::DisplayText(status));
        auto* toggle = Child<QPushButton>(window, "Btn0");
        QTEST(toggle->text(), "caption");
        QTEST(toggle->isEnabled(), "toggleEnabled");
    }

    void closingAfterAToggleAsksForARestart_data() {
        QTest::addColumn<bool>("viaEndButton");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<int>>("exitCalls");
        QTest::newRow("Ende, No") << true << int(marelkon::MessageAnswer::kNo) << QList<int>{};
        QTest::newRow("Ende, Yes") << true << int(marelkon::MessageAnswer::kYes) << QList<int>{2};
        QTest::newRow("close box, Yes")
            << false << int(marelkon::MessageAnswer::kYes) << QList<int>{2};
    }
    void closingAfterAToggleAsksForARestart() {
        QFETCH(bool, viaEndButton);
        QFETCH(int, answer);
        Seams seams(MessengerHive("\"Start\"=dword:00000004\n"));
        MessengerWindow window;
        window.show();
        // From Start 4, one press writes 2 and the display changes to the enabled state with the
        // disable caption.
        Child<QPushButton>(window, "Btn0")->click();
        QCOMPARE(Child<QPushButton>(window, "Btn0")->text(), kDisableCaption);
        QCOMPARE(ShownStatus(window), marelkon::QtDialogs::DisplayText(kWarningText));
        // Read through the installed registry, which here reaches the sandbox's files, to show
        // that the click actually stored 2.
        QCOMPARE(marelkon::RegReadDword(marelkon::RegistryRoot::LocalMachine, kMessengerKey,
                                        QStringLiteral("Start")),
                 2u);
        // Toggling alone shows no box; the question comes only on closing.
        QVERIFY(seams.dialogs.messages.isEmpty());

        // Queued before either close path. Both paths go through closeEvent, and the count check
        // proves QueryUnload asked exactly once.
        seams.dialogs.QueueAnswer(answer);
        if (viaEndButton) {
            Child<QPushButton>(window, "Btn22")->click();
        } else {
            // close() returns true because closeEvent always accepts.
            QVERIFY(window.close());
        }
        QVERIFY(!window.isVisible());
        QCOMPARE(seams.dialogs.messages.size(), 1);
        QCOMPARE(seams.dialogs.messages[0].text, kRestartQuestion);
        QCOMPARE(seams.dialogs.messages[0].style, 68);
        QTEST(seams.restart.exitCalls, "exitCalls");
    }

    // Start 2 and no press: Ende closes without a question and without a restart call.
    void closingWithoutAChangeAsksNothing() {
        Seams seams(MessengerHive("\"Start\"=dword:00000002\n"));
        MessengerWindow window;
        window.show();
        Child<QPushButton>(window, "Btn22")->click();
        QVERIFY(!window.isVisible());
        QVERIFY(seams.dialogs.messages.isEmpty());
        QVERIFY(seams.restart.exitCalls.isEmpty());
    }

    // Screen readers announce the window as a window with its caption, the
    // about box as a dialog, and every control by its name.
    void announcedToScreenReaders() {
        Seams seams({});
        MessengerWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
        QCOMPARE(frame->role(), QAccessible::Window);
        QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("Funkstille"));

        QStringList nameless;
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            // Only controls reachable by Tab must carry an accessible name; frames and the label
            // are skipped.
            if (!(widget->focusPolicy() & Qt::TabFocus)) {
                continue;
            }
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
            // A widget without an interface also counts as nameless. The object names of all such
            // widgets form the failure message.
            if (control == nullptr || control->text(QAccessible::Name).trimmed().isEmpty()) {
                nameless.append(widget->objectName());
            }
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u' ')));

        Child<QPushButton>(window, "Btn20")->click();
        marelkon::AboutBox* about = ShownAboutBox();
        QVERIFY(about != nullptr);
        QAccessibleInterface* aboutBox = QAccessible::queryAccessibleInterface(about);
        QCOMPARE(aboutBox->role(), QAccessible::Dialog);
        QCOMPARE(aboutBox->text(QAccessible::Name), QStringLiteral("Info über Funkstille"));
        // Closed explicitly so that the box does not stay open into the next test function.
        marelkon::CloseAboutBox();
    }

    void infoHelpAndBanner() {
        Seams seams({});
        MessengerWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        Child<QPushButton>(window, "Btn20")->click();
        marelkon::AboutBox* about = ShownAboutBox();
        QVERIFY(about != nullptr);
        QCOMPARE(about->windowTitle(), QStringLiteral("Info über Funkstille"));
        // The about text begins with the name, the version in parentheses and the description from
        // FunkstilleIdentity, followed by two CRs.
        QVERIFY(about->Text().startsWith(QStringLiteral(
            "Funkstille (V1.0a) – Verhindert Popups über den Windows-Net-Nachrichtendienst\r\r")));

        // The help pages lie beside the test program as beside Funkstille.
        Child<QPushButton>(window, "Btn21")->click();
        QCOMPARE(seams.shell.opened.size(), 1);
        // Only the tail is compared, because the leading folder depends on where the test program
        // runs.
        QVERIFY(seams.shell.opened[0].target.endsWith(QStringLiteral("/hilfe/index.htm")));
        QVERIFY(seams.dialogs.messages.isEmpty());

        // A click on Image1 opens a second shell target, the foundation's MakerWebHost, with show
        // command 3.
        QTest::mouseClick(Child(window, "Image1"), Qt::LeftButton);
        QCOMPARE(seams.shell.opened.size(), 2);
        QCOMPARE(seams.shell.opened[1].target, marelkon::MakerWebHost());
        QCOMPARE(seams.shell.opened[1].showCommand, 3);

        // Closing the window ends the program: the about box goes with it.
        QPointer<marelkon::AboutBox> aboutAlive(about);
        QVERIFY(window.close());
        // aboutAlive turns null if the box was deleted, so the check accepts a box that is either
        // gone or merely hidden.
        QVERIFY(aboutAlive.isNull() || !aboutAlive->isVisible());
    }
};

// QTEST_MAIN builds the QApplication that the widgets need, unlike the appless switch test.
QTEST_MAIN(MessengerWindowTest)
#include "tst_messenger_window.moc"
