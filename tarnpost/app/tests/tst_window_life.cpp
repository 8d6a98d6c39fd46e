// Tarnpost's main window on the offscreen platform, against the scripted
// local service, in its life: start-up, the controls' texts, the storing
// rules of its fields, the proxy switch's restart, leaving and ending, the
// tray icon with the address menu, and the status bar.
#include "MenuActions.h"
#include "WindowRig.h"
#include "marelkon/ProgramPaths.h"
#include "tarnpost/app/AddressListText.h"
#include "tarnpost/app/ScrambledSetting.h"
#include "tarnpost/app/SettingNames.h"
#include "tarnpost/app/StatusPanels.h"
#include "tarnpost/app/WelcomeTexts.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QToolButton>

using namespace tarnpost;
using namespace tarnpost::testing;

// Each slot builds its own WindowRig and starts the window through it; each slot named with a
// "_data" ending feeds the slot of the same name without it, by QTest's naming rule.
class MainWindowLifeTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a command line and whether a tray exists, then the expected visibility,
    // minimised state and page. "/AUTOSTART" hides the window even in lower case with blanks
    // around it, but only the lower-case "/phoenix" opens page 5; "/PHOENIX" stays on page 0.
    // Without a tray, "/AUTOSTART" shows the window minimised instead of hiding it.
    void startUp_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<int>("page");
        QTest::newRow("no arguments") << "" << true << true << false << 0;
        QTest::newRow("/AUTOSTART") << "/AUTOSTART" << true << false << false << 0;
        QTest::newRow("/autostart with blanks") << " /autostart " << true << false << false << 0;
        QTest::newRow("/phoenix") << "/phoenix" << true << true << false << 5;
        QTest::newRow("/PHOENIX") << "/PHOENIX" << true << true << false << 0;
        // Without a notification area a hidden window could not be reached.
        QTest::newRow("/AUTOSTART without a tray") << "/AUTOSTART" << false << true << true << 0;
        // "--menu" opens the address menu, not the window.
        QTest::newRow("--menu") << "--menu" << true << false << false << 0;
    }
    // The tray's availability is set before Start so that start-up already meets it. Every row
    // then checks the same start-up facts: one tray add with its tooltip and icon, the title, and
    // no stored file or server request.
    void startUp() {
        QFETCH(QString, commandLine);
        QFETCH(bool, trayAvailable);
        QFETCH(bool, shown);
        QFETCH(bool, minimized);
        QFETCH(int, page);
        WindowRig rig;
        rig.tray.available = trayAvailable;
        QVERIFY(rig.Start(commandLine));
        QCOMPARE(rig.window->isVisible(), shown);
        QCOMPARE(rig.window->isMinimized(), minimized);
        // Layer() and the tab bar's current index are compared with the same page, so the shown
        // layer and the selected tab must agree.
        QCOMPARE(rig.Layer(), page);
        QCOMPARE(rig.Tabs()->currentIndex(), page);
        QCOMPARE(rig.window->windowTitle(), QStringLiteral("TarnP@st"));
        // Image2 stays hidden in every row, whatever the command line.
        QVERIFY(rig.Child(QStringLiteral("Image2"))->isHidden());
        // The start page tells the way to the addresses that this desktop has.
        QCOMPARE(rig.Child(QStringLiteral("WelcomeImg"))->accessibleName().contains(u"Infobereich"),
                 trayAvailable);
        // Exactly one add happens in every row, even in the row without a tray.
        QCOMPARE(rig.tray.adds, 1);
        QCOMPARE(rig.tray.toolTip,
                 QStringLiteral(" TarnP@st: Klick links für Menü, rechts für Dialog ... "));
        QVERIFY(!rig.tray.icon.isNull());
        // Nothing is stored during start-up.
        QVERIFY(!QFile::exists(rig.sandbox.Settings().FilePath(QStringLiteral("TarnP@st"))));
        QVERIFY(rig.server.Requests().isEmpty());
        // Only "--menu" opens the address menu; QTRY_VERIFY polls because the menu may appear
        // after Start has returned. It is hidden again before the rig goes out of scope.
        if (commandLine == QStringLiteral("--menu")) {
            QTRY_VERIFY(rig.window->Popup().Menu() != nullptr &&
                        rig.window->Popup().Menu()->isVisible());
            rig.window->Popup().Menu()->hide();
        }
    }

    // The drawing's first step names the tray icon; without a tray it names
    // the keys instead.
    void welcomePictureWithoutTray() {
        // The drawing is read from Qt's resource system, so the test needs no file on disk.
        QFile drawing(QStringLiteral(":/tarnpost/willkommen.svg"));
        QVERIFY(drawing.open(QIODevice::ReadOnly));
        const QByteArray withTray = drawing.readAll();
        QVERIFY(withTray.contains("Infobereich klicken"));
        // With false, every "Infobereich" must vanish and "Strg+M" appear; with true the input
        // must come back unchanged byte for byte.
        const QByteArray withoutTray = WelcomePictureSvg(withTray, false);
        QVERIFY(!withoutTray.contains("Infobereich"));
        QVERIFY(withoutTray.contains("Strg+M"));
        QCOMPARE(WelcomePictureSvg(withTray, true), withTray);
    }

    // A later start of Tarnpost hands its command line to this one.
    void laterStartIsHandedOver() {
        // The order matters: the window starts hidden, a handed-over "/AUTOSTART" keeps it hidden,
        // "--menu" opens only the menu, and only the empty command line finally shows the window.
        WindowRig rig;
        QVERIFY(rig.Start(QStringLiteral("/AUTOSTART")));
        rig.window->CommandLineHandedOver(QStringLiteral("/AUTOSTART"));
        QVERIFY(!rig.window->isVisible());
        rig.window->CommandLineHandedOver(QStringLiteral("--menu"));
        QVERIFY(rig.window->Popup().Menu()->isVisible());
        QVERIFY(!rig.window->isVisible());
        rig.window->Popup().Menu()->hide();
        rig.window->CommandLineHandedOver(QString());
        QVERIFY(rig.window->isVisible());
    }

    // "Abbrechen" in the status bar (and Esc) stops waiting for a request.
    void waitingRequestCanBeCancelled() {
        // The cancel button is hidden while idle and only shows once a request is pending.
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.LogOn();
        auto* cancel = rig.Child<QToolButton>(QStringLiteral("CancelRequestButton"));
        QVERIFY(cancel->isHidden());
        // A held reply leaves the request unanswered, so the transfer stays active until it is
        // cancelled.
        rig.server.Queue({.body = {}, .hold = true});
        rig.ClickTab(Tab::kAccount);
        // qWaitFor waits up to 10000 ms until the server holds exactly one request; only then is a
        // cancel meaningful.
        QVERIFY(QTest::qWaitFor([&] { return rig.server.HeldCount() == 1; }, 10000));
        QTRY_VERIFY(cancel->isVisible());
        // Escape must stop the transfer at once, since IsActive is checked right after without
        // waiting; the button hides later, hence QTRY_VERIFY. The layer returns to 0 and no
        // message box appears.
        QTest::keyClick(rig.window.get(), Qt::Key_Escape);
        QVERIFY(!rig.window->Client().Transfer().IsActive());
        QCOMPARE(rig.Status(), QStringLiteral("Anfrage abgebrochen."));
        QTRY_VERIFY(cancel->isHidden());
        QCOMPARE(rig.Layer(), 0);
        QVERIFY(rig.dialogs.messages.isEmpty());
    }

    // Tab follows the layout of the list pages: filter, list, then the rest.
    void tabOrderFollowsTheLayout_data() {
        // Each row lists names in their expected Tab order; widgets not named may lie between
        // them.
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Ändern") << QStringList{"ChgFilterTB", "ChgList", "MyChgCal", "Btn8",
                                               "Btn9"};
        QTest::newRow("Löschen") << QStringList{"DelFilterTB", "DelList", "Btn3"};
    }
    // Starting at the first named widget, the loop follows nextInFocusChain and records each
    // listed name the first time it is met. The 500-step bound ends the walk if the chain cycles
    // without meeting every name, and the comparison then fails. For "Löschen" the walk must meet
    // DelFilterTB, DelList, Btn3 in that order.
    void tabOrderFollowsTheLayout() {
        QFETCH(QStringList, order);
        WindowRig rig;
        QVERIFY(rig.Start());
        QStringList met;
        QWidget* widget = rig.Child(order.first());
        for (int step = 0; step < 500 && met.size() < order.size(); ++step) {
            if (order.contains(widget->objectName()) && !met.contains(widget->objectName())) {
                met.append(widget->objectName());
            }
            widget = widget->nextInFocusChain();
        }
        QCOMPARE(met, order);
    }

    // On a first start nothing is stored, so every field shows its default value.
    void firstStartShowsTheDefaults() {
        WindowRig rig;
        QVERIFY(rig.Start());
        QCOMPARE(rig.Text("TPUserTB"), SettingDefault::kMainAddress);
        QCOMPARE(rig.Text("TPPassTB"), QString());
        QCOMPARE(rig.Text("ProxyNameTB"), QStringLiteral("MeinProxy"));
        QCOMPARE(rig.Text("ProxyPortTB"), QStringLiteral("8080"));
        QCOMPARE(rig.Text("LoginNameTB"), QStringLiteral("IhrLoginName"));
        QCOMPARE(rig.Text("LoginPasswortTB"), QStringLiteral("907528"));
        // These four stay hidden because the proxy box is unticked by default; QVERIFY2 reports
        // the failing name.
        for (const char* hidden : {"ProxyNameTB", "ProxyPortTB", "LoginFrame", "LoginNameTB"}) {
            QVERIFY2(rig.Child(QString::fromLatin1(hidden))->isHidden(), hidden);
        }
        // The host list holds exactly two entries with the first one selected.
        const auto* hosts = rig.Child<QComboBox>(QStringLiteral("HostList"));
        QCOMPARE(hosts->count(), 2);
        QCOMPARE(hosts->itemText(0), QStringLiteral("tarnpost.example"));
        QCOMPARE(hosts->itemText(1), QStringLiteral("tarnmail.example"));
        QCOMPARE(hosts->currentIndex(), 0);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{4}@tarnpost\\.example$"))
                    .match(rig.Text("NeuAdrSampleTB"))
                    .hasMatch());
        QVERIFY(rig.Child<QLabel>(QStringLiteral("HeaInfoLable"))
                    ->text()
                    .startsWith(QStringLiteral("INFO: Ihre Haupt-Email-Adresse ist die Adresse")));
        QVERIFY(!rig.Child<QCheckBox>(QStringLiteral("VerfallChk"))->isChecked());
        QCOMPARE(rig.Status(), QStringLiteral("Bereit"));
    }

    // Rows number the tabs from 1, matching the captions a user sees.
    void tabs_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("1") << 1 << "Start"
                           << "Willkommen bei Tarnpost";
        QTest::newRow("2") << 2 << "Neu"
                           << "Neue Tarnpost-Adresse anlegen";
        QTest::newRow("3") << 3 << "Ändern"
                           << "Verfallsdatum einer Tarnpost-Adresse ändern";
        QTest::newRow("4") << 4 << "Löschen"
                           << "Eine oder mehrere Adressen löschen";
        QTest::newRow("5") << 5 << "Konto"
                           << "Kontoeinstellungen und Message board";
        QTest::newRow("6") << 6 << "Optionen"
                           << "Programmeinstellungen für Proxy, Autostart usw.";
        QTest::newRow("7") << 7 << "Hilfe"
                           << "Die komplette Online-Anleitung zu Tarnpost";
        QTest::newRow("8") << 8 << "Info"
                           << "Infos über Tarnpost selbst";
        QTest::newRow("9") << 9 << "Ende"
                           << "Programm komplett beenden";
        QTest::newRow("10") << 10 << "Ausblenden"
                            << "Diesen Dialog ausblenden";
    }
    // The row's 1-based number is turned into the tab bar's 0-based index with tab - 1; all ten
    // tabs must be present.
    void tabs() {
        QFETCH(int, tab);
        QFETCH(QString, caption);
        QFETCH(QString, toolTip);
        WindowRig rig;
        QVERIFY(rig.Start());
        QCOMPARE(rig.Tabs()->count(), 10);
        QCOMPARE(rig.Tabs()->tabText(tab - 1), caption);
        QCOMPARE(rig.Tabs()->tabToolTip(tab - 1), toolTip);
    }

    // Names are plain ASCII and read as Latin-1, while captions hold umlauts and are read as
    // UTF-8.
    void captions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        const struct {
            const char* name;
            const char* caption;
        } rows[] = {
            {"Btn1", "Vorschlag ändern"},
            {"Btn2", "OK, Adresse jetzt anlegen"},
            {"Btn3", "Markierte Adressen löschen"},
            {"Btn4", "Neues Passwort anfordern"},
            {"Btn6", "Status und News abfragen"},
            {"Btn7", "Konto aufladen"},
            {"Btn8", "Übernehmen"},
            {"Btn9", "Datum löschen"},
            {"Btn10", "Meine Haupt-Email-Adresse hat sich geändert"},
            {"NeuFrame", "Neue E-Mail-Adresse einrichten"},
            {"ChgFrame", "Verfallsdatum ändern"},
            {"DelFrame", "E-Mail-Adresse löschen"},
            {"EinstellungenFrame", "Einstellungen"},
            {"StatusFrame", "Status und Tarnpost-News"},
            {"VorgabenFrame", "Vorgaben für neue Adressen"},
            {"StartvorgabenFrame", "Startvorgaben"},
            {"Label3", "Lege die Adresse"},
            {"Label1", "@"},
            {"Label4", "Verwendungszweck:"},
            {"VerfallChk", "Mit Verfallsdatum"},
            {"ProxyChk", "Internet-Verbindung über HTTP-&Proxy"},
            {"LoginChk", "Mit Anmeldung"},
            {"PUMModeChk", "&Adressen-Menü kaskadierend darstellen"},
            {"AutoStartChk", "&Programm gleich beim Anmelden am Desktop laden"},
            {"DelInfoLabel", "Markieren Sie alle zu löschenden Adressen mit einem Häkchen und "
                             "drücken Sie dann die Taste rechts."},
            {"ChgInfoLabel",
             "Wählen Sie die zu ändernde Adresse aus, dann stellen Sie im Kalender das neue "
             "Verfallsdatum ein. Klicken Sie abschließend auf \"Übernehmen\". Mit dem Taster "
             "\"Datum löschen\" entfernen Sie dagegen das Verfallsdatum."},
        };
        // Each row is named after its control, so a failure names the widget.
        for (const auto& row : rows) {
            QTest::newRow(row.name)
                << QString::fromLatin1(row.name) << QString::fromUtf8(row.caption);
        }
    }
    void captions() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        WindowRig rig;
        QVERIFY(rig.Start());
        const QWidget* control = rig.Child(name);
        // A group box shows its caption in the "title" property, any other control in "text", so
        // the property is chosen by type.
        const char* property = qobject_cast<const QGroupBox*>(control) ? "title" : "text";
        QCOMPARE(control->property(property).toString(), caption);
    }

    // The main address is stored on every change, without blanks at its
    // ends; the password (also without them) and the other text fields when
    // they lose the focus; check boxes on every click.
    void storingRules() {
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.ClickTab(Tab::kOptions);
        auto* user = rig.Child<QLineEdit>(QStringLiteral("TPUserTB"));
        user->clear();
        QCOMPARE(rig.Stored(SettingName::kUser), QString());
        QTest::keyClicks(user, QStringLiteral(" ne"));
        QCOMPARE(rig.Stored(SettingName::kUser), QStringLiteral("ne"));
        QTest::keyClicks(user, QStringLiteral("u@example.org "));
        QCOMPARE(rig.Stored(SettingName::kUser), QStringLiteral("neu@example.org"));
        // While the password field has the focus nothing is stored yet; moving the focus away
        // stores it scrambled, and LoadScrambledSetting reads back "pw" without the blanks.
        auto* password = rig.Child<QLineEdit>(QStringLiteral("TPPassTB"));
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral(" pw "));
        QCOMPARE(rig.Stored(SettingName::kPassword), QStringLiteral("<none>"));
        user->setFocus();
        QCOMPARE(LoadScrambledSetting(SettingName::kPassword), QStringLiteral("pw"));

        // The sample address follows the prefix while it is typed, but the prefix itself is only
        // stored, as "max", when NeuAdrSuffixTB takes the focus.
        auto* prefix = rig.Child<QLineEdit>(QStringLiteral("NeuAdrPrefixTB"));
        prefix->setFocus();
        QTest::keyClicks(prefix, QStringLiteral(" max "));
        QCOMPARE(rig.Stored(SettingName::kPrefix), QStringLiteral("<none>"));
        QVERIFY(rig.Text("NeuAdrSampleTB").startsWith(QStringLiteral("max-")));
        rig.Child(QStringLiteral("NeuAdrSuffixTB"))->setFocus();
        QCOMPARE(rig.Stored(SettingName::kPrefix), QStringLiteral("max"));

        // One click on the check box stores "1" at once, with no focus change needed.
        rig.Child<QCheckBox>(QStringLiteral("PUMModeChk"))->click();
        QCOMPARE(rig.Stored(SettingName::kMenuMode), QStringLiteral("1"));
    }

    // Each row gives the input, whether it is pasted or typed, the text that must stand in the
    // field right after, the port after the focus leaves, and the count of beeps.
    void portRule_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("beeps");
        // "0", "70000" and pasted letters are all accepted while typing and silently reset to 8080
        // when the focus leaves. "0443" becomes "443", and a typed letter is dropped with one
        // beep, so "4a3" leaves "43".
        QTest::newRow("0") << "0" << false << "0"
                           << "8080" << 0;
        QTest::newRow("70000") << "70000" << false << "70000"
                               << "8080" << 0;
        QTest::newRow("letters pasted") << "abc" << true << "abc"
                                        << "8080" << 0;
        QTest::newRow("leading zero") << "0443" << false << "0443"
                                      << "443" << 0;
        QTest::newRow("a typed letter is dropped") << "4a3" << false << "43"
                                                   << "43" << 1;
    }
    void portRule() {
        QFETCH(QString, input);
        QFETCH(bool, pasted);
        QFETCH(QString, typed);
        QFETCH(QString, port);
        QFETCH(int, beeps);
        WindowRig rig;
        // The proxy is stored as used before Start so that the port field is visible and can take
        // keys.
        marelkon::SaveAppSetting(SettingName::kUseProxy, QStringLiteral("1"));
        QVERIFY(rig.Start());
        rig.ClickTab(Tab::kOptions);
        auto* field = rig.Child<QLineEdit>(QStringLiteral("ProxyPortTB"));
        QVERIFY(field->isVisible());
        field->setFocus();
        field->clear();
        // insert() puts the whole text in at once, unlike keyClicks, which sends each key through
        // the field's key handling.
        if (pasted) {
            field->insert(input);
        } else {
            QTest::keyClicks(field, input);
        }
        QCOMPARE(field->text(), typed);
        QCOMPARE(rig.dialogs.beeps, beeps);
        // Moving the focus to the proxy name is what checks and stores the port.
        rig.Child(QStringLiteral("ProxyNameTB"))->setFocus();
        QCOMPARE(field->text(), port);
        QCOMPARE(rig.Stored(SettingName::kProxyPort), port);
    }

    // proxyStored seeds both UseProxy and UseLogin as "1" before start-up; restartStarts decides
    // whether the fake starter reports success.
    void proxySwitchRestarts_data() {
        QTest::addColumn<bool>("proxyStored");
        QTest::addColumn<bool>("restartStarts");
        QTest::addColumn<QString>("useProxy");
        QTest::addColumn<QString>("useLogin");
        QTest::addColumn<int>("ended");
        QTest::addColumn<bool>("byScreenReader"); // its toggle action, no click
        // Ticking stores "1" and leaves the log-on setting unstored; unticking stores "0" for
        // both. Each switch ends the program once, unless the restart cannot be started.
        QTest::newRow("ticked") << false << true << "1"
                                << "<none>" << 1 << false;
        QTest::newRow("unticked, log-on unticked too") << true << true << "0"
                                                       << "0" << 1 << false;
        QTest::newRow("restart fails") << false << false << "1"
                                       << "<none>" << 0 << false;
        QTest::newRow("ticked by a screen reader") << false << true << "1"
                                                   << "<none>" << 1 << true;
        QTest::newRow("unticked by a screen reader") << true << true << "0"
                                                     << "0" << 1 << true;
    }
    void proxySwitchRestarts() {
        QFETCH(bool, proxyStored);
        QFETCH(bool, restartStarts);
        QFETCH(QString, useProxy);
        QFETCH(QString, useLogin);
        QFETCH(int, ended);
        QFETCH(bool, byScreenReader);
        WindowRig rig;
        // Both settings are saved before Start, so LoginChk is already ticked when the page opens.
        if (proxyStored) {
            marelkon::SaveAppSetting(SettingName::kUseProxy, QStringLiteral("1"));
            marelkon::SaveAppSetting(SettingName::kUseLogin, QStringLiteral("1"));
        }
        rig.starter.succeeds = restartStarts;
        QVERIFY(rig.Start());
        rig.ClickTab(Tab::kOptions);
        QCOMPARE(rig.Child<QCheckBox>(QStringLiteral("LoginChk"))->isChecked(), proxyStored);
        auto* proxyChk = rig.Child<QCheckBox>(QStringLiteral("ProxyChk"));
        // The screen-reader path runs the accessible toggle action instead of a mouse click; both
        // paths must have the same effect.
        if (byScreenReader) {
            QAccessible::queryAccessibleInterface(proxyChk)->actionInterface()->doAction(
                QAccessibleActionInterface::toggleAction());
        } else {
            proxyChk->click();
        }
        // In every row the program itself is started once with "/phoenix", even when that start
        // fails.
        QCOMPARE(rig.starter.started,
                 (QList<QStringList>{{marelkon::ExePath(), QStringLiteral("/phoenix")}}));
        QCOMPARE(rig.Stored(SettingName::kUseProxy), useProxy);
        QCOMPARE(rig.Stored(SettingName::kUseLogin), useLogin);
        // After a successful restart the program ends once and removes its tray icon; after a
        // failed one nothing ends and one message is shown.
        QCOMPARE(rig.ended, ended);
        QCOMPARE(rig.tray.removes, ended);
        QCOMPARE(rig.dialogs.messages.size(), restartStarts ? 0 : 1);
    }

    // With no account page visited, "Ende" ends at once without any request, removes the tray
    // icon, stores "_Top" and hides the window.
    void endAtOnceWithoutAnAccountPage() {
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.ClickTab(Tab::kEnd);
        QCOMPARE(rig.ended, 1);
        QVERIFY(rig.server.Requests().isEmpty());
        QCOMPARE(rig.tray.removes, 1);
        QVERIFY(rig.Stored(QStringLiteral("_Top")) != QStringLiteral("<none>"));
        QVERIFY(!rig.window->isVisible());
    }

    // After an account page "Ende" refreshes the menu's list first and ends
    // once it is stored; a failed refresh keeps the program, and the next
    // "Ende" ends it at once.
    void endAfterAnAccountPage() {
        // The first rig gets "1" as the list reply, which counts as a failed refresh: the program
        // stays and one message is shown.
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.LogOn();
        rig.server.QueueFields(kAuthOk);
        rig.ClickTab(Tab::kAccount);
        QVERIFY(rig.WaitUntilIdle());
        rig.server.QueueFields(QStringLiteral("1"));
        rig.ClickTab(Tab::kEnd);
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.ended, 0);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY(rig.dialogs.messages[0].text.startsWith(
            QStringLiteral("Problem beim Auffrischen der Adressliste im Popup-Menü.")));
        // The second "Ende" ends at once, so the server only ever sees "auth" and "list".
        rig.ClickTab(Tab::kEnd);
        QCOMPARE(rig.ended, 1);
        QCOMPARE(rig.CommandWords(), (QStringList{"auth", "list"}));

        // A fresh rig gets a list of two addresses as the reply; the end waits for it, and the
        // stored menu list then holds both addresses in their order, joined by a blank.
        WindowRig again;
        QVERIFY(again.Start());
        again.LogOn();
        again.server.QueueFields(kAuthOk);
        again.ClickTab(Tab::kAccount);
        QVERIFY(again.WaitUntilIdle());
        again.server.QueueFields(QStringLiteral("0:x:b@tarnpost.example;\nA@tarnmail.example;\n"));
        again.ClickTab(Tab::kEnd);
        // The end is waited for because it only comes after the reply has been stored.
        QVERIFY(QTest::qWaitFor([&] { return again.ended == 1; }, 10000));
        QCOMPARE(again.CommandWords(), (QStringList{"auth", "list"}));
        QCOMPARE(LoadMenuAddresses(), QStringLiteral("b@tarnpost.example A@tarnmail.example"));
    }

    void closeBoxHides_data() {
        QTest::addColumn<bool>("trayAvailable");
        QTest::newRow("with a tray: hidden") << true;
        QTest::newRow("without a tray: minimised") << false;
    }
    // With a tray the close box hides the window; without one it stays visible but minimised, and
    // one message tells how to get it back.
    void closeBoxHides() {
        QFETCH(bool, trayAvailable);
        WindowRig rig;
        rig.tray.available = trayAvailable;
        QVERIFY(rig.Start());
        rig.LogOn();
        rig.server.QueueFields(kAuthOk);
        rig.ClickTab(Tab::kAccount);
        QVERIFY(rig.WaitUntilIdle());
        // The list reply is queued before close, because closing after an account page starts the
        // same refresh as "Ende".
        rig.server.QueueFields(QStringLiteral("0:x:a@tarnpost.example;\n"));
        rig.window->close();
        QCOMPARE(rig.window->isVisible(), !trayAvailable);
        QCOMPARE(rig.window->isMinimized(), !trayAvailable);
        // Without a tray the user learns once how to get the window back.
        QCOMPARE(rig.dialogs.messages.size(), trayAvailable ? 0 : 1);
        // The refresh still runs and stores the list, but nothing ends and the tray icon stays.
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.CommandWords(), (QStringList{"auth", "list"}));
        QCOMPARE(LoadMenuAddresses(), QStringLiteral("a@tarnpost.example"));
        QCOMPARE(rig.ended, 0);
        QCOMPARE(rig.tray.removes, 0);
    }

    // A held request keeps the transfer active, so QuitApplication has to ask before ending.
    void unloadAsksDuringATransfer() {
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.LogOn();
        rig.server.Queue({.body = {}, .hold = true});
        rig.ClickTab(Tab::kAccount);
        QVERIFY(QTest::qWaitFor([&] { return rig.server.HeldCount() == 1; }, 10000));
        const QString question =
            QStringLiteral("Die Anwendung ist noch aktiv! Wollen Sie wirklich jetzt abbrechen?");

        // The answer is queued before the call so the fake dialog returns it; "No" keeps the
        // program, the window and the transfer.
        rig.dialogs.QueueAnswer(marelkon::MessageAnswer::kNo);
        rig.window->QuitApplication();
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].text, question);
        // The style value is compared as a plain number.
        QCOMPARE(rig.dialogs.messages[0].style, 292);
        QCOMPARE(rig.ended, 0);
        QVERIFY(rig.window->isVisible());
        QVERIFY(rig.window->Client().Transfer().IsActive());

        // "Yes" ends the program once, shows the closing status, stops the transfer and removes
        // the tray icon.
        rig.dialogs.QueueAnswer(marelkon::MessageAnswer::kYes);
        rig.window->QuitApplication();
        QCOMPARE(rig.dialogs.messages.size(), 2);
        QCOMPARE(rig.ended, 1);
        QCOMPARE(rig.Status(), QStringLiteral("Anwendung wird beendet - bitte warten ..."));
        QVERIFY(!rig.window->Client().Transfer().IsActive());
        QCOMPARE(rig.tray.removes, 1);
    }

    // Cancel in the communication error ends the program after the
    // close-down, without the question of the window's close handling.
    void communicationErrorCancelEndsTheProgram() {
        // "kaputt" is a body the client cannot read, which leads to the communication error;
        // "Cancel" is queued before the request is sent.
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.LogOn();
        rig.server.Queue({.body = "kaputt"});
        rig.dialogs.QueueAnswer(marelkon::MessageAnswer::kCancel);
        rig.ClickTab(Tab::kAccount);
        // Up to 10000 ms are allowed for the end, which follows the close-down. Only that one
        // message is shown, so no quit question comes after it.
        QVERIFY(QTest::qWaitFor([&] { return rig.ended == 1; }, 10000));
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].style, 17);
        QCOMPARE(rig.tray.removes, 1);
        QVERIFY(rig.Stored(QStringLiteral("_Top")) != QStringLiteral("<none>"));
    }

    // The tray icon: a left press opens the menu from the stored list in the
    // mode of the check box, a right press shows or hides the window.
    void trayIconAndAddressMenu() {
        WindowRig rig;
        // The stored list mixes upper case, digits, an underscore and an umlaut in one order, to
        // show how the menu reorders it.
        QVERIFY(SaveMenuAddresses(
            QStringLiteral("Max@tp.example;\nmail@tp.example;\n7up@tp.example;\n"
                           "_a@tp.example;\nÄrger@tp.example;\nzed@tp.example;\n")));
        QVERIFY(rig.Start());
        const QPoint position = rig.window->pos();
        // A left press opens a flat menu: every address in lower case in the order listed, then a
        // separator, "&Öffnen" as the default action and "&Abbrechen".
        rig.tray.PressLeft();
        QMenu* flat = rig.window->Popup().Menu();
        QVERIFY(flat->isVisible());
        QCOMPARE(
            ActionTexts(flat),
            (QStringList{"7up@tp.example", "max@tp.example", "_a@tp.example", "mail@tp.example",
                         "zed@tp.example", "ärger@tp.example", "-", "&Öffnen", "&Abbrechen"}));
        QCOMPARE(flat->defaultAction()->text(), QStringLiteral("&Öffnen"));
        QVERIFY(rig.window->isVisible());
        // Opening the menu neither hides nor moves the window.
        QCOMPARE(rig.window->pos(), position);
        flat->hide();

        rig.ClickTab(Tab::kOptions);
        // Ticking the check box switches the next menu to cascading; a new menu object is built
        // for it.
        rig.Child<QCheckBox>(QStringLiteral("PUMModeChk"))->click();
        rig.tray.PressLeft();
        QMenu* cascading = rig.window->Popup().Menu();
        QVERIFY(cascading != flat && cascading->isVisible());
        // The cascading menu groups addresses by their first letter. Only the groups "&M" and "&Z"
        // appear, and "7up", "_a" and "ärger" all fall under "&0-9".
        QCOMPARE(ActionTexts(cascading),
                 (QStringList{"&0-9", "&M", "&Z", "-", "&Öffnen", "&Abbrechen"}));
        QCOMPARE(ActionTexts(ActionNamed(cascading, "&0-9")->menu()),
                 (QStringList{"7up@tp.example", "_a@tp.example", "ärger@tp.example"}));
        rig.tray.PressLeft(); // a double click's second press keeps the open menu
        QVERIFY(cascading->isVisible());
        // Choosing an address puts it on the clipboard and names it in the status bar.
        ActionNamed(ActionNamed(cascading, "&M")->menu(), "max@tp.example")->trigger();
        QCOMPARE(rig.clipboard.text, QStringLiteral("max@tp.example"));
        QCOMPARE(rig.Status(),
                 QStringLiteral("Die Adresse max@tp.example liegt in der Zwischenablage."));
        cascading->hide();

        // A right press hides the window; the same cascading menu then reports the chosen address
        // as a tray message instead of a status text.
        rig.tray.PressRight();
        QVERIFY(!rig.window->isVisible());
        // With the window hidden the tray icon says it.
        rig.tray.PressLeft();
        ActionNamed(ActionNamed(cascading, "&Z")->menu(), "zed@tp.example")->trigger();
        QCOMPARE(
            rig.tray.messages,
            QStringList{QStringLiteral("Die Adresse zed@tp.example liegt in der Zwischenablage.")});
        cascading->hide();
        // Two right presses show and hide the window again; the menu's default action "&Öffnen"
        // shows it once more.
        rig.tray.PressRight();
        QVERIFY(rig.window->isVisible());
        rig.tray.PressRight();
        rig.tray.PressLeft();
        rig.window->Popup().Menu()->defaultAction()->trigger(); // "&Öffnen"
        QVERIFY(rig.window->isVisible());
        rig.window->Popup().Menu()->hide();
    }

    void statusLineAndProgress() {
        WindowRig rig;
        QVERIFY(rig.Start());
        // A status text survives four timer ticks and gives way to "Bereit" on the fifth.
        rig.window->SetStatusText(QStringLiteral("Hallo"));
        for (int tick = 1; tick <= 4; ++tick) {
            rig.window->Ticker_Timer();
        }
        QCOMPARE(rig.Status(), QStringLiteral("Hallo"));
        rig.window->Ticker_Timer();
        QCOMPARE(rig.Status(), QStringLiteral("Bereit"));
        auto* panels = rig.Child<StatusPanels>(QStringLiteral("Sbar"));
        // A progress of 1 draws 2 blue pixels, and -1 clears them again.
        rig.window->Client().Transfer().ShowProgress(1);
        QCOMPARE(panels->Progress().bluePixels, 2);
        rig.window->Client().Transfer().ShowProgress(-1);
        QCOMPARE(panels->Progress().bluePixels, 0);
        QVERIFY(!rig.Child<QLabel>(QStringLiteral("TimePanel"))->text().isEmpty());
        auto* date = rig.Child<QLabel>(QStringLiteral("DatePanel"));
        QVERIFY(!date->text().isEmpty());
        // The date is not drawn up to the window's right edge.
        panels->layout()->activate();
        QVERIFY(date->geometry().right() < panels->width() - 2);
    }
};

QTEST_MAIN(MainWindowLifeTest)
#include "tst_window_life.moc"
