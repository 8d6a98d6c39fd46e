// Tarnpost's main window on the offscreen platform, against the scripted
// local service, on its pages: the log-on before the account pages, the busy
// guard, the command tabs, the pages "Ändern" and "Löschen" with their lists,
// and a new address with its expiry date, purpose note and notice.
#include "NoticeCloser.h"
#include "WindowRig.h"
#include "marelkon/ProgramPaths.h"
#include "tarnpost/app/AddressPickerDialog.h"
#include "tarnpost/app/AnnouncingLabel.h"
#include "tarnpost/app/CommandTabBar.h"
#include "tarnpost/app/DeleteQuestion.h"
#include "tarnpost/app/ExpiryCalendar.h"
#include "tarnpost/app/ExpiryDates.h"
#include "tarnpost/app/PurposeNotes.h"
#include "tarnpost/app/SettingNames.h"
#include "tarnpost/app/StartInfoDialog.h"
#include "tarnpost/protocol/ReplyTexts.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>

using namespace tarnpost;
using namespace tarnpost::testing;

namespace {

QStringList ShownRows(const QTreeView* view) {
    QStringList rows;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        rows.append(model->index(row, 0).data().toString() + u'|' +
                    model->index(row, 1).data().toString());
    }
    return rows;
}

// A click on the row of the view that shows `address`.
void ClickRow(QTreeView* view, const QString& address) {
    const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                       address, 1, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(found.first()).center());
}

void ClickHeader(QTreeView* view, int column) {
    QHeaderView* header = view->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
}

} // namespace

class MainWindowPagesTest : public QObject {
    Q_OBJECT
private slots:
    void pageTabsLogOnFirst_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("Löschen: log-on, then its list")
            << 4 << QStringList{kAuthOk, QStringLiteral("0:x:a@tarnpost.example;24.12.33\n")} << 3
            << QStringList{"auth", "list"} << QString();
        QTest::newRow("Neu refused: the page Konto")
            << 2 << QStringList{"191"} << 4 << QStringList{"auth"}
            << "Sie konnten nicht angemeldet werden.";
        QTest::newRow("Konto refused: the page, no box")
            << 5 << QStringList{"190"} << 4 << QStringList{"auth"} << QString();
    }
    void pageTabsLogOnFirst() {
        QFETCH(int, tab);
        QFETCH(QStringList, replies);
        QFETCH(int, page);
        QFETCH(QStringList, commands);
        QFETCH(QString, errorText);
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.LogOn();
        for (const QString& reply : replies) {
            rig.server.QueueFields(reply);
        }
        rig.ClickTab(tab);
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.CommandWords(), commands);
        QCOMPARE(rig.Layer(), page);
        QCOMPARE(rig.Tabs()->currentIndex(), page);
        if (errorText.isEmpty()) {
            QVERIFY(rig.dialogs.messages.isEmpty());
        } else {
            QCOMPARE(rig.dialogs.messages.size(), 1);
            QCOMPARE(rig.dialogs.messages[0].text, ApplicationErrorText(errorText));
        }
        // A command tab returns to the page shown.
        rig.ClickTab(Tab::kInfo);
        QCOMPARE(rig.Tabs()->currentIndex(), page);
    }

    void busyWindowRefusesTheUser() {
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.LogOn();
        rig.server.Queue({.body = {}, .hold = true});
        rig.ClickTab(Tab::kAccount);
        QVERIFY(QTest::qWaitFor([&] { return rig.server.HeldCount() == 1; }, 10000));
        rig.ClickTab(Tab::kDelete);
        QCOMPARE(rig.dialogs.beeps, 1);
        QCOMPARE(rig.Status(), kBusyStatusText);
        QCOMPARE(rig.Tabs()->currentIndex(), Tab::kAccount - 1);
        rig.ClickButton(6);
        rig.window->close(); // the close box
        QCOMPARE(rig.dialogs.beeps, 3);
        QVERIFY(rig.window->isVisible());
        QCOMPARE(rig.server.Requests().size(), 1);
        rig.server.ReleaseHeld();
        QVERIFY(rig.WaitUntilIdle());
    }

    void helpAndInfoLeaveThePage() {
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.ClickTab(Tab::kOptions);
        rig.ClickTab(Tab::kHelp);
        QCOMPARE(rig.shell.opened.size(), 1);
        QCOMPARE(rig.shell.opened[0].target,
                 marelkon::AppPath() + QStringLiteral("hilfe/index.htm"));
        QCOMPARE(rig.Tabs()->currentIndex(), Tab::kOptions - 1);
        rig.ClickTab(Tab::kInfo);
        QCOMPARE(rig.Tabs()->currentIndex(), Tab::kOptions - 1);
        QCOMPARE(rig.Layer(), Tab::kOptions - 1);
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY(std::any_of(windows.begin(), windows.end(), [](const QWidget* widget) {
            return widget->windowTitle() == QStringLiteral("Info über TarnP@st") &&
                   widget->isVisible();
        }));
    }

    // The tab strip acts only on a deliberate choice: the wheel changes
    // nothing, the arrow keys move the focus, Enter and Space act, and every
    // command tab can be reached by keyboard.
    void tabStripActsOnlyWhenChosen() {
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.LogOn();
        CommandTabBar* tabs = rig.Tabs();
        const QPointF inside = tabs->tabRect(0).center();
        for (int notch = 0; notch < 6; ++notch) {
            QWheelEvent wheel(inside, tabs->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(tabs, &wheel);
        }
        QCOMPARE(tabs->currentIndex(), Tab::kStart - 1);
        QCOMPARE(rig.Layer(), Tab::kStart - 1);
        QVERIFY(rig.server.Requests().isEmpty());

        rig.ClickTab(Tab::kOptions);
        tabs->setFocus();
        QCOMPARE(tabs->FocusedTab(), Tab::kOptions - 1);
        QTest::keyClick(tabs, Qt::Key_Right); // "Hilfe"
        QTest::keyClick(tabs, Qt::Key_Right); // "Info"
        QTest::keyClick(tabs, Qt::Key_Left);  // "Hilfe" again
        QCOMPARE(tabs->FocusedTab(), Tab::kHelp - 1);
        QVERIFY(rig.shell.opened.isEmpty());
        QCOMPARE(tabs->currentIndex(), Tab::kOptions - 1);
        QTest::keyClick(tabs, Qt::Key_Return);
        QCOMPARE(rig.shell.opened.size(), 1); // once per choice
        QCOMPARE(tabs->currentIndex(), Tab::kOptions - 1);
        // A double click as the window system delivers it: press, release,
        // double click (instead of the second press), release.
        const QPoint help = tabs->tabRect(Tab::kHelp - 1).center();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, help);
        QMouseEvent second(QEvent::MouseButtonDblClick, help, tabs->mapToGlobal(help),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tabs, &second);
        QTest::mouseRelease(tabs, Qt::LeftButton, {}, help);
        QCOMPARE(rig.shell.opened.size(), 2); // a double click is one choice
        QVERIFY(rig.server.Requests().isEmpty());

        QTest::keyClick(tabs, Qt::Key_End); // "Ausblenden"
        QCOMPARE(tabs->FocusedTab(), Tab::kHide - 1);
        QTest::keyClick(tabs, Qt::Key_Space);
        QVERIFY(!rig.window->isVisible());
    }

    // What a screen reader finds: a window, named controls, tabs that say
    // which one is shown and which one has the keyboard.
    void screenReaderView() {
        WindowRig rig;
        QVERIFY(rig.Start());
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(rig.window.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("TarnP@st"));

        CommandTabBar* tabs = rig.Tabs();
        QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(tabs);
        QCOMPARE(strip->role(), QAccessible::PageTabList);
        QCOMPARE(strip->childCount(), Tab::kCount);
        for (int index = 0; index < Tab::kCount; ++index) {
            QAccessibleInterface* tab = strip->child(index);
            QCOMPARE(tab->role(), QAccessible::PageTab);
            QCOMPARE(tab->text(QAccessible::Name), tabs->tabText(index));
            QVERIFY(!tab->text(QAccessible::Description).isEmpty());
            QCOMPARE(bool(tab->state().selected), index == Tab::kStart - 1);
            QCOMPARE(strip->indexOfChild(tab), index);
        }
        rig.ClickTab(Tab::kOptions);
        QVERIFY(strip->child(Tab::kOptions - 1)->state().selected);
        tabs->setFocus();
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(strip->focusChild(), strip->child(Tab::kHelp - 1));
        QVERIFY(strip->child(Tab::kHelp - 1)->state().focused);
        QVERIFY(!strip->child(Tab::kHelp - 1)->state().selected);

        // Every control the keyboard reaches, on every page, has a name.
        QStringList nameless;
        for (QWidget* widget : rig.window->findChildren<QWidget*>()) {
            if (!(widget->focusPolicy() & Qt::TabFocus)) {
                continue;
            }
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
            if (control == nullptr || control->text(QAccessible::Name).trimmed().isEmpty()) {
                nameless.append(widget->objectName() + u'/' +
                                QString::fromLatin1(widget->metaObject()->className()));
            }
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u' ')));
    }

    // What a screen reader hears: the outcome of the log-on when "Konto"
    // shows it, a command's result once the list refresh after it is done,
    // and nothing of the picker that waits hidden for the next Ctrl+M (a
    // view's current row claims the focus for screen readers). The domain
    // box is labelled by its purpose.
    void resultsAreSpoken() {
        WindowRig rig;
        QVERIFY(rig.Start());
        QSignalSpy heard(rig.Child<AnnouncingLabel>(QStringLiteral("StatusPanel")),
                         &AnnouncingLabel::announced);
        rig.LogOn();
        rig.server.QueueFields(kAuthOk);
        rig.ClickTab(Tab::kAccount);
        QVERIFY(rig.WaitUntilIdle());
        QTRY_COMPARE(heard.count(), 1);
        QCOMPARE(heard.takeFirst().at(0).toString(),
                 QStringLiteral("Ihr aktueller Tarnpost-Status: Silber-Account mit 3 aktiven "
                                "und 10 freien Adressen"));
        QCOMPARE(rig.Status(), StatusText::kOk); // shown as before

        // More addresses than a menu shows: the picker is made for them.
        QString list = QStringLiteral("0:x:");
        for (int n = 0; n < 60; ++n) {
            list += QStringLiteral("a%1@tarnpost.example;\n").arg(n, 2, 10, QChar(u'0'));
        }
        rig.server.QueueFields(kAuthOk);
        rig.server.QueueFields(list);
        rig.ClickTab(Tab::kDelete);
        QVERIFY(rig.WaitUntilIdle());
        QTRY_VERIFY(rig.window->findChild<AddressPickerDialog*>() != nullptr);
        auto* del = rig.Child<QTreeView>(QStringLiteral("DelList"));
        del->model()->setData(del->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        del->model()->setData(del->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
        rig.server.QueueFields(QStringLiteral("0"));
        rig.server.QueueFields(QStringLiteral("0"));
        rig.server.QueueFields(list);
        QTRY_COMPARE(heard.count(), 1); // "Liste erneuert." of the page
        heard.clear();
        rig.ClickButton(3);
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.CommandWords().mid(3), (QStringList{"del", "del", "list"}));
        QTRY_COMPARE(heard.count(), 1);
        QCOMPARE(heard.takeFirst().at(0).toString(),
                 QStringLiteral("Adresse gelöscht. Liste erneuert."));
        QCOMPARE(rig.Status(), QStringLiteral("Liste erneuert.")); // shown as before

        auto* picker = rig.window->findChild<AddressPickerDialog*>();
        auto* pickerList = picker->findChild<QTreeView*>(QStringLiteral("PickerList"));
        QVERIFY(!picker->isVisible());
        QCOMPARE(pickerList->model()->rowCount(), 60);
        QVERIFY(!pickerList->currentIndex().isValid());
        QTest::keyClick(rig.window.get(), Qt::Key_M, Qt::ControlModifier);
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(pickerList->currentIndex().row(), 0);
        picker->reject();

        QAccessibleInterface* domain =
            QAccessible::queryAccessibleInterface(rig.Child(QStringLiteral("HostList")));
        QStringList labels;
        for (const auto& [label, relation] : domain->relations(QAccessible::Label)) {
            labels.append(label->text(QAccessible::Name));
        }
        QVERIFY2(labels.contains(QStringLiteral("Domain der neuen Adresse")),
                 qPrintable(labels.join(u'|')));
    }

    // The page "Ändern": the list with its date column, the sort column
    // shared with the page "Löschen", a row click and "Übernehmen".
    void changePage() {
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.LogOn();
        rig.server.QueueFields(kAuthOk);
        rig.server.QueueFields(
            QStringLiteral("0:x:b@tarnpost.example;24.12.33\nA@tarnmail.example;5\n"));
        rig.ClickTab(Tab::kChange);
        QVERIFY(rig.WaitUntilIdle());
        auto* chg = rig.Child<QTreeView>(QStringLiteral("ChgList"));
        QCOMPARE(ShownRows(chg),
                 (QStringList{"A@tarnmail.example|(kein)", "b@tarnpost.example|24.12.33"}));
        QVERIFY(rig.Child(QStringLiteral("Btn8"))->isEnabled());
        QVERIFY(rig.Child(QStringLiteral("Btn9"))->isEnabled());

        ClickHeader(chg, 0); // becomes the sort column: no flip
        QCOMPARE(ShownRows(chg).first(), QStringLiteral("A@tarnmail.example|(kein)"));
        ClickHeader(chg, 0); // the same header again: descending
        QCOMPARE(ShownRows(chg).first(), QStringLiteral("b@tarnpost.example|24.12.33"));

        ClickRow(chg, QStringLiteral("b@tarnpost.example"));
        QCOMPARE(rig.Status(),
                 QStringLiteral("(Für b@tarnpost.example wurde kein Verwendungszweck angegeben)"));
        auto* calendar = rig.Child<ExpiryCalendar>(QStringLiteral("MyChgCal"));
        QCOMPARE(calendar->Value(), QDate(2033, 12, 24));

        // The arrow keys choose a row as a click does: calendar, note, the
        // address "Übernehmen" changes and the row the refill selects again.
        chg->setFocus();
        QTest::keyClick(chg, Qt::Key_Down);
        QCOMPARE(rig.Status(),
                 QStringLiteral("(Für A@tarnmail.example wurde kein Verwendungszweck angegeben)"));
        QCOMPARE(calendar->Value(), DefaultExpiryDate(QDate::currentDate()));
        QTest::keyClick(chg, Qt::Key_Up);
        QCOMPARE(calendar->Value(), QDate(2033, 12, 24));
        QTest::keyClick(chg, Qt::Key_Down);
        calendar->SetValue(QDate(2034, 3, 5));
        rig.server.QueueFields(QStringLiteral("0"));
        rig.server.QueueFields(
            QStringLiteral("0:x:b@tarnpost.example;24.12.33\nA@tarnmail.example;05.03.34\n"));
        rig.ClickButton(8);
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.server.Commands().at(2),
                 (QStringList{"date", kMainAddress, kPassword, "A", "tarnmail.example",
                              kMainAddress, "05.03.34"}));
        // The refill selects the remembered row again.
        QCOMPARE(rig.window->Lists().ChgList().SelectedText(),
                 QStringLiteral("A@tarnmail.example"));
        QCOMPARE(calendar->Value(), QDate(2034, 3, 5));

        // The sort column is shared: column 1 on the other page flips there.
        rig.server.QueueFields(kAuthOk);
        rig.server.QueueFields(
            QStringLiteral("0:x:b@tarnpost.example;05.03.34\nA@tarnmail.example;5\n"));
        rig.ClickTab(Tab::kDelete);
        QVERIFY(rig.WaitUntilIdle());
        auto* del = rig.Child<QTreeView>(QStringLiteral("DelList"));
        QCOMPARE(ShownRows(del).first(), QStringLiteral("A@tarnmail.example|(kein)"));
        ClickHeader(del, 0);
        QCOMPARE(ShownRows(del).first(), QStringLiteral("b@tarnpost.example|05.03.34"));
    }

    // The deletion walk over the ticked rows, one "del" each, the refused one
    // reported after the refill.
    void deletionWalk() {
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.LogOn();
        rig.server.QueueFields(kAuthOk);
        rig.server.QueueFields(
            QStringLiteral("0:x:c@tarnpost.example;\na@tarnpost.example;\nb@tarnmail.example;\n"));
        rig.ClickTab(Tab::kDelete);
        QVERIFY(rig.WaitUntilIdle());
        auto* del = rig.Child<QTreeView>(QStringLiteral("DelList"));
        // The user ticks "a" and "c" in the sorted view.
        del->model()->setData(del->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        del->model()->setData(del->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
        rig.server.QueueFields(QStringLiteral("0"));
        rig.server.QueueFields(QStringLiteral("199"));
        rig.server.QueueFields(QStringLiteral("0:x:a@tarnpost.example;\nb@tarnmail.example;\n"));
        // Deleting is final: the question first, "Nein" keeps everything.
        rig.dialogs.QueueAnswer(marelkon::MessageAnswer::kNo);
        rig.ClickButton(3);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].style, 292);
        QCOMPARE(rig.dialogs.messages[0].text, DeleteQuestionText(2));
        QVERIFY(rig.dialogs.messages[0].text.startsWith(
            QStringLiteral("Sollen die 2 markierten Adressen endgültig gelöscht werden?")));
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.CommandWords(), (QStringList{"auth", "list"}));
        rig.dialogs.messages.clear();
        rig.ClickButton(3); // answered "Ja"
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.CommandWords(), (QStringList{"auth", "list", "del", "del", "list"}));
        // Index order: "c" was received first.
        QCOMPARE(rig.server.Commands().at(2).at(3), QStringLiteral("c"));
        QCOMPARE(rig.server.Commands().at(3).at(3), QStringLiteral("a"));
        QCOMPARE(rig.dialogs.messages.size(), 2);
        QVERIFY(rig.dialogs.messages[1].text.endsWith(QStringLiteral("\r\ra@tarnpost.example\r")));
        QCOMPARE(ShownRows(del),
                 (QStringList{"a@tarnpost.example|(kein)", "b@tarnmail.example|(kein)"}));
    }

    // A new address: the page's proposal, "add", the clipboard, the purpose
    // note, the notice (switched off for this version), the status.
    void newAddress() {
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.LogOn();
        rig.server.QueueFields(kAuthOk);
        rig.ClickTab(Tab::kNew);
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.Layer(), 1);
        QCOMPARE(rig.Child<QLabel>(QStringLiteral("ZielNeuLabel"))->text(),
                 QStringLiteral("an und leite alle Mails zu meiner Hauptadresse ") + kMainAddress);
        QCOMPARE(rig.Child<QComboBox>(QStringLiteral("HostList"))->currentIndex(), 1);
        auto* expiry = rig.Child<QCheckBox>(QStringLiteral("VerfallChk"));
        QVERIFY(expiry->isChecked());
        QVERIFY(expiry->font().bold());
        QVERIFY(rig.Child(QStringLiteral("VerfallFrame"))->isVisible());
        const QDate expiryDate = DefaultExpiryDate(QDate::currentDate());
        QCOMPARE(rig.Child<ExpiryCalendar>(QStringLiteral("MyCal"))->Value(), expiryDate);
        auto* purpose = rig.Child<QPlainTextEdit>(QStringLiteral("ZweckTB"));
        QVERIFY(purpose->toPlainText().startsWith(QStringLiteral("Angelegt am ")));

        rig.Child<QLineEdit>(QStringLiteral("PrefixTB"))->setText(QStringLiteral("mein shop"));
        purpose->setPlainText(QStringLiteral("Zeile eins\nZeile\tzwei"));
        rig.server.QueueFields(QStringLiteral("0"));
        NoticeCloser closer([&](StartInfoDialog* dialog) {
            QCOMPARE(rig.clipboard.text, QStringLiteral("mein shop@tarnmail.example"));
            dialog->NeverShowAgainChk()->setChecked(true);
            dialog->OKButton()->click();
        });
        rig.ClickButton(2);
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.server.Commands().at(1),
                 (QStringList{"add", kMainAddress, kPassword, "mein shop", "tarnmail.example",
                              kMainAddress, WireDate(expiryDate)}));
        QCOMPARE(closer.shown, 1);
        QCOMPARE(rig.Status(), QStringLiteral("Neue Adresse angelegt und in der Zwischenablage."));
        PurposeNotes notes;
        notes.LoadPurposeNotes();
        QCOMPARE(notes.PurposeNoteText(QStringLiteral("MEIN SHOP@tarnmail.example")),
                 QStringLiteral("Zeile eins Zeile zwei"));
        QCOMPARE(rig.Stored(SettingName::kNoticeOffVersion), QStringLiteral("3.2.37"));

        // Switched off for this version: the next address comes without it.
        rig.server.QueueFields(QStringLiteral("0"));
        rig.ClickButton(2);
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(closer.shown, 1);
        QCOMPARE(rig.clipboard.history.size(), 2);
    }

    // "add" needs a chosen day only when the expiry is wanted;
    // "Vorschlag ändern" rotates the domain.
    void expiryOfTheNewAddress() {
        WindowRig rig;
        QVERIFY(rig.Start());
        rig.LogOn();
        rig.server.QueueFields(kAuthOk);
        rig.ClickTab(Tab::kNew);
        QVERIFY(rig.WaitUntilIdle());
        auto* hosts = rig.Child<QComboBox>(QStringLiteral("HostList"));
        rig.ClickButton(1);
        QCOMPARE(hosts->currentIndex(), 0);
        rig.ClickButton(1);
        QCOMPARE(hosts->currentIndex(), 1);

        auto* calendar = rig.Child<ExpiryCalendar>(QStringLiteral("MyCal"));
        calendar->SetDate(2030, 5, 0);
        rig.ClickButton(2);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].text,
                 QStringLiteral("Bitte geben Sie im Kalender noch den gewünschten Tag an."));
        QCOMPARE(rig.server.Requests().size(), 1);

        rig.Child<QCheckBox>(QStringLiteral("VerfallChk"))->click();
        QVERIFY(!rig.Child(QStringLiteral("VerfallFrame"))->isVisible());
        rig.sandbox.Settings().Save(QStringLiteral("TarnP@st"), SettingName::kNoticeOffVersion,
                                    QStringLiteral("3.2.37"));
        rig.server.QueueFields(QStringLiteral("0"));
        rig.ClickButton(2);
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.server.Commands().at(1).size(), 6); // no expiry date sent
    }
};

QTEST_MAIN(MainWindowPagesTest)
#include "tst_window_pages.moc"
