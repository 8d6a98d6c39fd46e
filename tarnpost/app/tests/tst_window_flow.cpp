// The window's flow without a window: the tab handler's decisions, hiding and
// ending with the menu refresh, dial-up before the account pages and the
// hang-up offer, and what the command line asks for.
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeNetState.h"
#include "tarnpost/app/SpokenStatus.h"
#include "tarnpost/app/StartOptions.h"
#include "tarnpost/app/WindowFlow.h"

#include <QTest>

using namespace tarnpost;
using marelkon::testing::FakeDialogs;
using marelkon::testing::FakeNetState;

namespace {

// Records every call of the flow, in order.
class RecordingHost final : public WindowFlowHost {
public:
    // Answer given by IsRequestBusy; tests set it so that the flow sees a request still running.
    bool busy = false;
    // Names of the host calls in the order the flow made them, with the tab number where the call
    // takes one.
    QStringList calls;

    bool IsRequestBusy() override { return busy; }
    void SelectTab(int tab) override { calls.append(QStringLiteral("SelectTab %1").arg(tab)); }
    void ShowPage(int tab) override { calls.append(QStringLiteral("ShowPage %1").arg(tab)); }
    void ShowHelp() override { calls.append(QStringLiteral("Help")); }
    void ShowAboutBox() override { calls.append(QStringLiteral("About")); }
    void HideWindow() override { calls.append(QStringLiteral("Hide")); }
    void ForgetRememberedRow() override { calls.append(QStringLiteral("Forget")); }
    void RequestAuth() override { calls.append(QStringLiteral("auth")); }
    void RequestMenuList() override { calls.append(QStringLiteral("list")); }
    void QuitApplication() override { calls.append(QStringLiteral("Quit")); }
};

// Members are built in declaration order. Each fake exists before the scope that routes its
// service to it, and the host exists before the WindowFlow that takes it. Teardown runs in
// reverse, so the scopes end before their fakes go.
struct Fixture {
    FakeDialogs dialogs;
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope{dialogs};
    FakeNetState net;
    marelkon::ScopedService<marelkon::NetState> netScope{net};
    RecordingHost host;
    WindowFlow flow{host};
};

} // namespace

class WindowFlowTest : public QObject {
    Q_OBJECT
private slots:
    // Tabs 1 to 6 are pages. Start (1) and Optionen (6) are shown at once, while Neu (2) and Konto
    // (5) first ask for auth; each of these forgets the remembered row first. Tabs above 6 are
    // actions: the strip first goes back to the page on show (3), then the action runs unless a
    // request is busy, except Info, which runs even while busy. A busy request also keeps an
    // account page from opening.
    void tabHandler_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("currentTab");
        QTest::newRow("Start") << 1 << false << QStringList{"Forget", "ShowPage 1"} << 1;
        QTest::newRow("Optionen") << 6 << false << QStringList{"Forget", "ShowPage 6"} << 6;
        QTest::newRow("Neu logs on") << 2 << false << QStringList{"Forget", "auth"} << 2;
        QTest::newRow("Konto logs on") << 5 << false << QStringList{"Forget", "auth"} << 5;
        QTest::newRow("Konto while busy") << 5 << true << QStringList{"SelectTab 3"} << 3;
        QTest::newRow("Hilfe") << 7 << false << QStringList{"SelectTab 3", "Help"} << 3;
        QTest::newRow("Info while busy") << 8 << true << QStringList{"SelectTab 3", "About"} << 3;
        QTest::newRow("Ende") << 9 << false << QStringList{"SelectTab 3", "Quit"} << 3;
        QTest::newRow("Ende while busy") << 9 << true << QStringList{"SelectTab 3"} << 3;
        QTest::newRow("Ausblenden") << 10 << false << QStringList{"SelectTab 3", "Hide"} << 3;
        QTest::newRow("Ausblenden while busy") << 10 << true << QStringList{"SelectTab 3"} << 3;
    }
    // The window shows "Ändern" (tab 3) when the user picks `tab`.
    void tabHandler() {
        QFETCH(int, tab);
        QFETCH(bool, busy);
        QFETCH(QStringList, calls);
        QFETCH(int, currentTab);
        Fixture f;
        // Starts each row with "Ändern" (tab 3) marked as shown, the page that action tabs return
        // to.
        f.flow.PageShown(Tab::kChange);
        f.host.busy = busy;
        f.flow.MyTabStrip_Click(tab);
        QCOMPARE(f.host.calls, calls);
        QCOMPARE(f.flow.CurrentTab(), currentTab);
        // The requested tab is remembered only for a page tab clicked while not busy; actions and
        // busy clicks leave it at 0.
        QCOMPARE(f.flow.RequestedTab(), busy || tab > Tab::kOptions ? 0 : tab);
        // Only a non-busy click on a tab from Neu to Konto marks an account page as used.
        QCOMPARE(f.flow.AccountPageUsed(), !busy && tab >= Tab::kNew && tab <= Tab::kAccount);
    }

    // Leaving after an account page refreshes the menu's list once; the
    // kind-500 reply then ends the program when asked (QuitRequested).
    void hideOrQuitRefreshesOnceAfterAnAccountPage() {
        Fixture f;
        // After Konto, "Ende" goes back to the shown tab and asks for the list instead of
        // quitting, setting QuitRequested so the reply can end the program. The refresh is asked
        // for only once: a second "Ende" quits without asking again. Closing the window after Neu
        // hides it first and then asks for the list, this time without a quit request.
        f.flow.MyTabStrip_Click(Tab::kAccount);
        f.host.calls.clear();
        f.flow.MyTabStrip_Click(Tab::kEnd);
        QCOMPARE(f.host.calls, (QStringList{"SelectTab 5", "list"}));
        QVERIFY(f.flow.QuitRequested());
        f.host.calls.clear();
        f.flow.MyTabStrip_Click(Tab::kEnd); // the refresh failed: a second "Ende" ends at once
        QCOMPARE(f.host.calls, (QStringList{"SelectTab 5", "Quit"}));

        f.host.calls.clear();
        f.flow.MyTabStrip_Click(Tab::kNew);
        f.flow.CloseBox();
        QCOMPARE(f.host.calls, (QStringList{"Forget", "auth", "Hide", "list"}));
        QVERIFY(!f.flow.QuitRequested());
    }

    void closeBoxWhileBusyDoesNothing() {
        Fixture f;
        f.host.busy = true;
        // While a request is busy, the close box neither hides the window nor refreshes, so no
        // host call is made.
        f.flow.CloseBox();
        QVERIFY(f.host.calls.isEmpty());
    }

    // Dialling happens only when the net state is offline and the line runs through a modem; each
    // dial is recorded with the value 5. If the dial fails, the flow goes back to Start (tab 1)
    // without asking for auth and shows one message with style 16.
    void dialUpBeforeAnAccountPage_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("viaModem");
        QTest::addColumn<bool>("dialSucceeds");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QList<quint32>>("dials");
        QTest::newRow("LAN") << true << false << false << QStringList{"Forget", "auth"}
                             << QList<quint32>{};
        QTest::newRow("offline, no modem")
            << false << false << false << QStringList{"Forget", "auth"} << QList<quint32>{};
        QTest::newRow("modem up already")
            << true << true << false << QStringList{"Forget", "auth"} << QList<quint32>{};
        QTest::newRow("modem dialled")
            << false << true << true << QStringList{"Forget", "auth"} << QList<quint32>{5};
        QTest::newRow("dialling fails")
            << false << true << false << QStringList{"SelectTab 1"} << QList<quint32>{5};
    }
    void dialUpBeforeAnAccountPage() {
        QFETCH(bool, online);
        QFETCH(bool, viaModem);
        QFETCH(bool, dialSucceeds);
        QFETCH(QStringList, calls);
        QFETCH(QList<quint32>, dials);
        Fixture f;
        f.net.online = online;
        f.net.viaModem = viaModem;
        f.net.dialSucceeds = dialSucceeds;
        f.flow.MyTabStrip_Click(Tab::kDelete);
        QCOMPARE(f.host.calls, calls);
        QCOMPARE(f.net.dialCalls, dials);
        // A failure means a dial was made and did not succeed; only a successful dial here sets
        // DialledHere.
        const bool failed = !dials.isEmpty() && !dialSucceeds;
        QCOMPARE(f.flow.CurrentTab(), failed ? Tab::kStart : Tab::kDelete);
        QCOMPARE(f.flow.DialledHere(), dialSucceeds && !dials.isEmpty());
        QCOMPARE(f.dialogs.messages.size(), failed ? 1 : 0);
        if (failed) {
            QCOMPARE(f.dialogs.messages[0].text,
                     QStringLiteral("Abbruch, da keine Verbindung ins Internet!"));
            QCOMPARE(f.dialogs.messages[0].style, 16);
        }
    }

    // A refresh that would have to dial is skipped; "Ende" then ends at once.
    void noRefreshWhenItWouldDial() {
        Fixture f;
        // The account page is opened while online, so the flow marks it as used. The net then goes
        // offline behind a modem. Leaving with quit asked then quits at once, with no list request
        // and no dial, and the mark is kept.
        f.flow.MyTabStrip_Click(Tab::kAccount);
        f.net.online = false;
        f.net.viaModem = true;
        f.host.calls.clear();
        f.flow.HideOrQuit(true);
        QCOMPARE(f.host.calls, QStringList{"Quit"});
        QVERIFY(f.flow.AccountPageUsed());
    }

    // The hang-up question is asked only when this program did the dialling. A queued answer of 6
    // hangs up and 7 does not, and the question has style 36.
    void hangUpOffer_data() {
        QTest::addColumn<bool>("dialled");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("hangUps");
        QTest::newRow("dialled here, yes") << true << 6 << 1 << 1;
        QTest::newRow("dialled here, no") << true << 7 << 1 << 0;
        QTest::newRow("up before the program") << false << 6 << 0 << 0;
    }
    void hangUpOffer() {
        QFETCH(bool, dialled);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(int, hangUps);
        Fixture f;
        f.net.online = false;
        f.net.viaModem = true;
        // Offline behind a modem, EnsureOnline dials and so marks the connection as dialled here.
        // In the other row the line is simply online, as if it had been up before the program
        // started.
        if (dialled) {
            QVERIFY(f.flow.EnsureOnline());
        } else {
            f.net.online = true;
        }
        f.dialogs.QueueAnswer(answer);
        f.flow.OfferHangUp();
        QCOMPARE(f.dialogs.messages.size(), questions);
        if (questions > 0) {
            QCOMPARE(
                f.dialogs.messages[0].text,
                QStringLiteral("Soll die Internetverbindung jetzt wieder unterbrochen werden?"));
            QCOMPARE(f.dialogs.messages[0].style, 36);
        }
        QCOMPARE(f.net.hangUps, hangUps);
        // Hanging up clears DialledHere; declining keeps it.
        QCOMPARE(f.flow.DialledHere(), dialled && hangUps == 0);
    }

    // The start options are read from the joined command line. The autostart switch matches in any
    // case and with blanks around it, but only as the sole word. "/phoenix" matches only exactly:
    // lower case and with no blank.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("phoenix");
        QTest::newRow("none") << QStringList{} << false << false;
        QTest::newRow("/AUTOSTART") << QStringList{"/AUTOSTART"} << true << false;
        QTest::newRow("/autostart") << QStringList{"/autostart"} << true << false;
        QTest::newRow("blanks around") << QStringList{" /AutoStart  "} << true << false;
        QTest::newRow("two words") << QStringList{"/AUTOSTART", "x"} << false << false;
        QTest::newRow("/phoenix") << QStringList{"/phoenix"} << false << true;
        QTest::newRow("/PHOENIX") << QStringList{"/PHOENIX"} << false << false;
        QTest::newRow("/phoenix with a blank") << QStringList{"/phoenix "} << false << false;
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, hidden);
        QFETCH(bool, phoenix);
        const QString line = CommandLineText(arguments);
        QCOMPARE(StartsHidden(line), hidden);
        QCOMPARE(IsPhoenixRestart(line), phoenix);
    }

    // Result, busy and no-connection texts are to be spoken; the progress texts of a running
    // request and the bare "OK" are not.
    void spokenStatusTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("spoken");
        QTest::newRow("result") << "Neue Adresse angelegt und in der Zwischenablage." << true;
        QTest::newRow("busy") << "Bitte warten, die letzte Anforderung wird noch bearbeitet..."
                              << true;
        QTest::newRow("no answer") << "Keine Verbindung ..." << true;
        QTest::newRow("start") << "Starte Anfrage ..." << false;
        QTest::newRow("receiving") << "Erhalte Daten ... (87 byte)" << false;
        QTest::newRow("received") << "OK" << false;
    }
    void spokenStatusTexts() {
        QFETCH(QString, text);
        QFETCH(bool, spoken);
        QCOMPARE(IsSpokenStatusText(text), spoken);
    }
};

QTEST_GUILESS_MAIN(WindowFlowTest)
#include "tst_window_flow.moc"
