// The self-contained widgets: the address-created notice, the calendar with
// its "no day chosen" state, the real address menu and the list view set-up.
#include "MenuActions.h"
#include "NoticeCloser.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/FakeClipboard.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestSandbox.h"
#include "tarnpost/app/AddressList.h"
#include "tarnpost/app/AddressListText.h"
#include "tarnpost/app/AddressListViewSetup.h"
#include "tarnpost/app/AddressPickerDialog.h"
#include "tarnpost/app/AddressPopupMenu.h"
#include "tarnpost/app/CreatedNotice.h"
#include "tarnpost/app/ExpiryCalendar.h"
#include "tarnpost/app/ExpiryDates.h"
#include "tarnpost/app/SettingNames.h"
#include "tarnpost/app/StartInfoDialog.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace tarnpost;
using marelkon::testing::FakeClipboard;
using marelkon::testing::FakeDialogs;
using marelkon::testing::TestSandbox;
using tarnpost::testing::ActionNamed;
using tarnpost::testing::ActionTexts;
using tarnpost::testing::NoticeCloser;

namespace {

// The lines are broken with CR. The dialog shows them as LF, as noticeDialogShowsTheMessage
// checks.
const QString kNotice = QStringLiteral("Die Adresse neu@tp.example wurde erfolgreich beantragt.\r\r"
                                       "In etwa 60 Sekunden können Sie über die neue Adresse "
                                       "verfügen.");

QString StoredSid() {
    return marelkon::GetAppSetting(SettingName::kNoticeOffVersion, QStringLiteral("<none>"));
}

// The grid cell of `day` in the shown month (the grid also shows days of the
// neighbouring months; the middle of the month is unambiguous).
QPoint DayCell(ExpiryCalendar& calendar, int day) {
    // The calendar's only item view is its day grid.
    auto* grid = calendar.findChild<QAbstractItemView*>();
    const QAbstractItemModel* model = grid->model();
    // Row 0 is skipped because the grid's model holds the weekday captions there. The first cell
    // with the day number wins, which is why the middle of the month is safe. An empty point comes
    // back if no cell matches.
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (index.data().toInt() == day) {
                return grid->visualRect(index).center();
            }
        }
    }
    return {};
}

void ClickDay(ExpiryCalendar& calendar, int day) {
    auto* grid = calendar.findChild<QAbstractItemView*>();
    // The point is in viewport coordinates, as visualRect gives it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, DayCell(calendar, day));
}

// A calendar with no chosen day gives its grid a Highlight colour equal to Base. Differing colours
// therefore mean a day is drawn as chosen.
bool HighlightsChosenDay(ExpiryCalendar& calendar) {
    const QPalette colours = calendar.findChild<QAbstractItemView*>()->palette();
    return colours.color(QPalette::Active, QPalette::Highlight) !=
           colours.color(QPalette::Active, QPalette::Base);
}

// "a&b" checks that a literal '&' in an address becomes "&&" in menu captions and is copied back
// as one '&'.
const QString kStored =
    QStringLiteral("mail@tp.example Max@tp.example 7up@tp.example a&b@tp.example");

} // namespace

class AppWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void noticeDialogShowsTheMessage() {
        TestSandbox sandbox;
        FakeDialogs dialogs;
        marelkon::ScopedService<marelkon::Dialogs> dialogsScope(dialogs);
        QPixmap picture(16, 16);
        picture.fill(Qt::red);
        // Only constructing the dialog beeps once through the Dialogs service. It is never
        // executed here.
        const StartInfoDialog dialog(kNotice, QIcon(picture));
        QCOMPARE(dialogs.beeps, 1);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("TarnP@st"));
        QVERIFY(!dialog.windowIcon().isNull());
        QCOMPARE(dialog.InfoLbl()->text(), QString(kNotice).replace(u'\r', u'\n'));
        QCOMPARE(dialog.NeverShowAgainChk()->text(),
                 QStringLiteral("Diesen &Hinweis in Zukunft nicht mehr anzeigen"));
        QVERIFY(!dialog.NeverShowAgainChk()->isChecked());
        QCOMPARE(dialog.OKButton()->text(), QStringLiteral("&OK"));
        QVERIFY(dialog.isModal());
    }

    // The stored value appears only when the box is ticked and OK is pressed. The close box
    // ignores the tick.
    void closingTheNotice_data() {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("withOk");
        QTest::addColumn<QString>("stored");
        QTest::newRow("OK, not ticked") << false << true << "<none>";
        QTest::newRow("OK, ticked") << true << true << "3.2.37";
        QTest::newRow("close box, ticked") << true << false << "<none>";
    }
    void closingTheNotice() {
        QFETCH(bool, ticked);
        QFETCH(bool, withOk);
        QFETCH(QString, stored);
        TestSandbox sandbox;
        FakeDialogs dialogs;
        marelkon::ScopedService<marelkon::Dialogs> dialogsScope(dialogs);
        // The closer runs this callback on each notice shown, and `shown` counts them.
        NoticeCloser closer([&](StartInfoDialog* dialog) {
            QCOMPARE(dialog->InfoLbl()->text().left(11), QStringLiteral("Die Adresse"));
            // Space and Enter confirm; they do not tick the box by accident.
            QCOMPARE(dialog->focusWidget(), dialog->OKButton());
            dialog->NeverShowAgainChk()->setChecked(ticked);
            if (withOk) {
                QTest::mouseClick(dialog->OKButton(), Qt::LeftButton);
            } else {
                dialog->close();
            }
        });
        ShowCreatedNotice(kNotice, QIcon());
        QCOMPARE(closer.shown, 1);
        QCOMPARE(StoredSid(), stored);
        // The notice is wanted exactly when nothing has been stored.
        QCOMPARE(CreatedNoticeWanted(), stored == QStringLiteral("<none>"));
    }

    void noticeIsSwitchedOffPerVersion() {
        TestSandbox sandbox;
        FakeDialogs dialogs;
        marelkon::ScopedService<marelkon::Dialogs> dialogsScope(dialogs);
        NoticeCloser closer([](StartInfoDialog* dialog) { dialog->OKButton()->click(); });
        ShowCreatedNotice(kNotice, QIcon());
        ShowCreatedNotice(kNotice, QIcon());
        QCOMPARE(closer.shown, 2); // twice in a row without the tick

        // The value a ticked OK stores stops the notice. Any other stored value leaves it on.
        marelkon::SaveAppSetting(SettingName::kNoticeOffVersion, QStringLiteral("3.2.37"));
        ShowCreatedNotice(kNotice, QIcon());
        QCOMPARE(closer.shown, 2);

        marelkon::SaveAppSetting(SettingName::kNoticeOffVersion, QStringLiteral("3.2.36"));
        ShowCreatedNotice(kNotice, QIcon());
        QCOMPARE(closer.shown, 3); // switched off for another version only
    }

    void calendarWithoutAChosenDay() {
        ExpiryCalendar calendar;
        calendar.SetValue(QDate(2034, 3, 5));
        QCOMPARE(calendar.Day(), 5);
        QVERIFY(HighlightsChosenDay(calendar));

        // Day 0 keeps the year and month but chooses no day. Value is null, nothing is
        // highlighted, and the wire date writes "00" for the day with a two-digit year.
        calendar.SetDate(2034, 6, 0);
        QCOMPARE(calendar.Year(), 2034);
        QCOMPARE(calendar.Month(), 6);
        QCOMPARE(calendar.Day(), 0);
        QVERIFY(calendar.Value().isNull());
        QVERIFY(!HighlightsChosenDay(calendar));
        QCOMPARE(CalendarToWireDate(calendar), QStringLiteral("00.06.34"));

        calendar.SetValue(QDate(2034, 7, 14));
        QVERIFY(HighlightsChosenDay(calendar));
    }

    // Only days from tomorrow on: the service refuses today and earlier.
    void calendarOffersOnlyDaysAhead() {
        ExpiryCalendar calendar;
        const QDate today = QDate::currentDate();
        QCOMPARE(calendar.minimumDate(), today.addDays(1));
        QCOMPARE(calendar.maximumDate(), QDate(2099, 12, 31));
        calendar.SetValue(today.addDays(1));
        QCOMPARE(calendar.Value(), today.addDays(1));
        calendar.SetValue(today); // an address that expires today
        QVERIFY(calendar.Value().isNull());
        QCOMPARE(calendar.Day(), 0);
        calendar.SetValue(QDate(2003, 12, 24));
        QVERIFY(calendar.Value().isNull());
        // A calendar left open overnight: the chosen day drops out.
        calendar.SetValue(today.addDays(2));
        // Raising the earliest date past the chosen day clears it.
        calendar.SetEarliestDate(today.addDays(3));
        QVERIFY(calendar.Value().isNull());
        // These are the month arrows' object names inside the calendar widget. Each must carry an
        // accessible name.
        for (const char* arrow : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
            QVERIFY(
                !calendar.findChild<QWidget*>(QLatin1String(arrow))->accessibleName().isEmpty());
        }
    }

    void userPicksAndPages() {
        ExpiryCalendar calendar;
        calendar.resize(300, 220);
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        // Click is emitted for user actions only: a mouse click on a day or a key move. SetValue
        // and paging do not emit it.
        const QSignalSpy clicks(&calendar, &ExpiryCalendar::Click);
        calendar.SetValue(QDate(2034, 3, 5));
        QCOMPARE(clicks.count(), 0); // the program's setting is no click

        ClickDay(calendar, 15);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(calendar.Value(), QDate(2034, 3, 15));

        // Paging away from March shows April with no chosen day. Paging back shows 15 again.
        calendar.showNextMonth(); // the user pages to April
        QCOMPARE(calendar.Month(), 4);
        QCOMPARE(calendar.Day(), 0);
        QVERIFY(!HighlightsChosenDay(calendar));
        calendar.showPreviousMonth(); // and back: the chosen day shows again
        QCOMPARE(calendar.Day(), 15);
        QVERIFY(HighlightsChosenDay(calendar));

        // After day 0, clicking the grid's current day still emits Click and chooses it, even
        // though the selection does not change.
        calendar.SetDate(2034, 3, 0);
        ClickDay(calendar, 15); // the day the grid still holds, without a change of selection
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(calendar.Day(), 15);

        auto* grid = calendar.findChild<QAbstractItemView*>();
        grid->setFocus();
        // The right arrow moves to the 16th, which counts as a third click.
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(clicks.count(), 3);
        QCOMPARE(calendar.Value(), QDate(2034, 3, 16));
    }

    void flatAndCascadingMenus() {
        FakeClipboard clipboard;
        marelkon::ScopedService<marelkon::Clipboard> clipboardScope(clipboard);
        AddressPopupMenu popup;
        QMenu* flat = popup.Rebuild(BuildAddressMenu(kStored, false));
        QCOMPARE(ActionTexts(flat),
                 (QStringList{"7up@tp.example", "max@tp.example", "a&&b@tp.example",
                              "mail@tp.example", "-", "&Öffnen", "&Abbrechen"}));
        // The separator is an action with empty text. ActionTexts reports it as "-".
        QVERIFY(flat->actions().at(4)->text().isEmpty()); // a plain line, no titled section
        QCOMPARE(flat->defaultAction()->text(), QStringLiteral("&Öffnen"));
        QVERIFY(flat->defaultAction()->font().bold());

        QMenu* cascading = popup.Rebuild(BuildAddressMenu(kStored, true));
        QCOMPARE(ActionTexts(cascading),
                 (QStringList{"&0-9", "&A", "&M", "-", "&Öffnen", "&Abbrechen"}));
        QCOMPARE(ActionTexts(ActionNamed(cascading, "&M")->menu()),
                 (QStringList{"max@tp.example", "mail@tp.example"}));
        QCOMPARE(cascading->defaultAction()->text(), QStringLiteral("&Öffnen"));
        QVERIFY(cascading->defaultAction()->font().bold());

        // Back to flat, with fewer addresses: nothing of the cascading menu
        // or of the longer list shows, and the bold entry is the new default.
        QMenu* again = popup.Rebuild(BuildAddressMenu(QStringLiteral("Zed@tp.example"), false));
        // Rebuild refills the same QMenu object. Submenus from the cascading build are gone, and
        // only the default entry is bold.
        QCOMPARE(again, flat);
        QCOMPARE(ActionTexts(again), (QStringList{"zed@tp.example", "-", "&Öffnen", "&Abbrechen"}));
        QCOMPARE(again->findChildren<QMenu*>().size(), 0);
        QCOMPARE(again->defaultAction()->text(), QStringLiteral("&Öffnen"));
        int boldEntries = 0;
        for (const QAction* action : again->actions()) {
            boldEntries += action->font().bold() ? 1 : 0;
        }
        QCOMPARE(boldEntries, 1);

        QMenu* fewer = popup.Rebuild(BuildAddressMenu(QStringLiteral("Zed@tp.example"), true));
        QCOMPARE(ActionTexts(fewer), (QStringList{"&Z", "-", "&Öffnen", "&Abbrechen"}));
        QCOMPARE(ActionTexts(ActionNamed(fewer, "&Z")->menu()), QStringList{"zed@tp.example"});
        // Menu() returns the menu of the last Rebuild.
        QCOMPARE(popup.Menu(), fewer);
    }

    // A screen reader reads each address with its purpose note, the group
    // entries and closing entries without a note; the entry still acts.
    void menuNotesAreSpoken() {
        FakeClipboard clipboard;
        marelkon::ScopedService<marelkon::Clipboard> clipboardScope(clipboard);
        AddressPopupMenu popup;
        const QHash<QString, QString> notes{
            {QStringLiteral("max@tp.example"), QStringLiteral("Zeitung Abo")}};
        // The note is attached to the address entry in both the flat and the cascading layout.
        for (const bool cascading : {false, true}) {
            QMenu* top = popup.Rebuild(BuildAddressMenu(kStored, cascading), notes);
            QMenu* menu = cascading ? ActionNamed(top, "&M")->menu() : top;
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(menu);
            QAccessibleInterface* max = list->child(static_cast<int>(
                menu->actions().indexOf(ActionNamed(menu, QStringLiteral("max@tp.example")))));
            QCOMPARE(max->role(), QAccessible::MenuItem);
            QCOMPARE(max->text(QAccessible::Name), QStringLiteral("max@tp.example"));
            QCOMPARE(max->text(QAccessible::Description), QStringLiteral("Zeitung Abo"));
            QAccessibleInterface* mail = list->child(static_cast<int>(
                menu->actions().indexOf(ActionNamed(menu, QStringLiteral("mail@tp.example")))));
            QCOMPARE(mail->text(QAccessible::Description), QString());
            QAccessibleInterface* open = QAccessible::queryAccessibleInterface(top)->child(
                static_cast<int>(top->actions().indexOf(top->defaultAction())));
            // The spoken name drops the '&' of the caption.
            QCOMPARE(open->text(QAccessible::Name), QStringLiteral("Öffnen"));
            QCOMPARE(open->text(QAccessible::Description), QString());
            // Pressing through the accessibility interface copies, just as a click would.
            max->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(clipboard.text, QStringLiteral("max@tp.example"));
        }
        // After the loop, the last Rebuild was the cascading one.
        QMenu* cascading = popup.Menu();
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(cascading)->child(
            static_cast<int>(cascading->actions().indexOf(ActionNamed(cascading, "&M"))));
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("M"));
        QCOMPARE(group->childCount(), 1);
        QCOMPARE(group->child(0)->object(), ActionNamed(cascading, "&M")->menu());
    }

    // Each address entry copies its unescaped text, and the clears counter rises once per copy.
    // "&Abbrechen" emits nothing. Only the default entry emits openRequested, and neither closing
    // entry copies.
    void triggeringEntries() {
        FakeClipboard clipboard;
        marelkon::ScopedService<marelkon::Clipboard> clipboardScope(clipboard);
        AddressPopupMenu popup;
        const QSignalSpy opens(&popup, &AddressPopupMenu::openRequested);
        QMenu* menu = popup.Rebuild(BuildAddressMenu(kStored, true));

        ActionNamed(ActionNamed(menu, "&A")->menu(), "a&&b@tp.example")->trigger();
        QCOMPARE(clipboard.text, QStringLiteral("a&b@tp.example"));
        ActionNamed(ActionNamed(menu, "&M")->menu(), "max@tp.example")->trigger();
        QCOMPARE(clipboard.text, QStringLiteral("max@tp.example"));
        QCOMPARE(clipboard.clears, 2);

        ActionNamed(menu, "&Abbrechen")->trigger();
        QCOMPARE(opens.count(), 0);
        menu->defaultAction()->trigger();
        QCOMPARE(opens.count(), 1);
        QCOMPARE(clipboard.history.size(), 2);
    }

    // The picker: typing filters by address and note, the arrows move from
    // the filter field, Enter copies, "&Öffnen" and Escape close it.
    void pickerFindsAndCopies() {
        FakeClipboard clipboard;
        marelkon::ScopedService<marelkon::Clipboard> clipboardScope(clipboard);
        AddressPickerDialog picker;
        const QSignalSpy copied(&picker, &AddressPickerDialog::addressCopied);
        const QSignalSpy opens(&picker, &AddressPickerDialog::openRequested);
        picker.SetEntries(
            PickerEntries(BuildAddressMenu(kStored, false),
                          {{QStringLiteral("max@tp.example"), QStringLiteral("Zeitung Abo")},
                           {QStringLiteral("mail@tp.example"), QStringLiteral("Zeitung Probe")}}));
        picker.Open(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QLineEdit* filter = picker.FilterField();
        // The picker opens with the filter field focused, so typing filters at once.
        QCOMPARE(QApplication::focusWidget(), filter);
        // Two columns: the address and its note.
        QCOMPARE(picker.List()->model()->columnCount(), 2);
        QVERIFY(picker.findChild<QPushButton*>(QStringLiteral("PickerOpen"))->isVisible());
        QVERIFY(picker.findChild<QPushButton*>(QStringLiteral("PickerCancel"))->isVisible());

        // Both notes contain "zeitung", so 2 of the 4 addresses remain, and the count label says
        // so.
        QTest::keyClicks(filter, QStringLiteral("ZEITUNG"));
        QCOMPARE(picker.List()->model()->rowCount(), 2);
        QCOMPARE(picker.findChild<QLabel*>(QStringLiteral("PickerCount"))->text(),
                 QStringLiteral("2 von 4 Adressen"));
        // Down moves from the filter field into the list, to the second row. "max" is first
        // because "Max" sorts before "mail" by code. Enter copies that row, emits addressCopied
        // once and closes the picker.
        QTest::keyClick(filter, Qt::Key_Down);
        QTest::keyClick(filter, Qt::Key_Return);
        QCOMPARE(clipboard.text, QStringLiteral("mail@tp.example")); // max sorts first
        QCOMPARE(copied.count(), 1);
        QVERIFY(!picker.isVisible());

        picker.Open(QPoint(10, 10));
        // Each Open clears the filter field.
        QCOMPARE(filter->text(), QString()); // opened afresh
        QTest::keyClicks(filter, QStringLiteral("gibt es nicht"));
        QCOMPARE(picker.List()->model()->rowCount(), 0);
        // Enter with no rows copies nothing. Escape then just closes.
        QTest::keyClick(filter, Qt::Key_Return); // nothing to choose
        QCOMPARE(copied.count(), 1);
        QTest::keyClick(filter, Qt::Key_Escape);
        QVERIFY(!picker.isVisible());
        picker.Open(QPoint(10, 10));
        // "PickerOpen" emits openRequested and closes the picker.
        picker.findChild<QPushButton*>(QStringLiteral("PickerOpen"))->click();
        QCOMPARE(opens.count(), 1);
        QVERIFY(!picker.isVisible());
    }

    void emptyStoreGivesTheClosingEntriesOnly() {
        TestSandbox sandbox;
        AddressPopupMenu popup;
        for (const bool cascading : {false, true}) {
            // BuildAddressMenu(bool) reads the empty sandbox store, so both layouts get the
            // closing entries only.
            QMenu* menu = popup.Rebuild(BuildAddressMenu(cascading));
            QCOMPARE(ActionTexts(menu), (QStringList{"-", "&Öffnen", "&Abbrechen"}));
            QCOMPARE(menu->defaultAction()->text(), QStringLiteral("&Öffnen"));
        }
    }

    void listViewShowsTheListAndForwardsHeaderClicks() {
        // This list is built with true, which gives the check box ticked below.
        AddressList list(true);
        list.Fill(ParseAddressList(QStringLiteral("b@tp.example;01.01.04\na@tp.example;\n")));
        QTreeView view;
        QList<int> clicked;
        // The view shows the list's own model and selection model. Header clicks reach the
        // callback as 1-based columns, so section 1 arrives as 2.
        ShowAddressList(&view, list, [&clicked](int column) { clicked.append(column); });
        view.resize(420, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QCOMPARE(view.model(), list.Model());
        QCOMPARE(view.selectionModel(), list.SelectionModel());
        // The address column has a fixed width of 296.
        QCOMPARE(view.header()->sectionSize(0), 296);
        // The date column is as wide as its caption beside the sort arrow:
        // "Verfallsdatum" is never cut.
        QVERIFY(view.header()->isSortIndicatorShown());
        QVERIFY(view.header()->sectionSize(1) >= view.header()->sectionSizeHint(1));
        QVERIFY(view.header()->sectionSize(1) >
                view.fontMetrics().horizontalAdvance(QStringLiteral("Verfallsdatum")) + 16);
        // The default ascending sort by address puts a (index 2) on top.
        QCOMPARE(view.model()->index(0, 0).data().toString(), QStringLiteral("a@tp.example"));

        const QHeaderView* header = view.header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 20, header->height() / 2));
        QCOMPARE(clicked, QList<int>{2});
        // The view does not sort by itself; the list decides.
        QCOMPARE(view.model()->index(0, 0).data().toString(), QStringLiteral("a@tp.example"));
        // Only the list sorts. Setting descending updates the header arrow and puts b on top.
        list.SetSortOrder(1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(view.model()->index(0, 0).data().toString(), QStringLiteral("b@tp.example"));

        // Index 2 is a. Selecting it through the list moves the view's current row.
        list.Select(2);
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("a@tp.example"));
        // A tick in the view reaches the list.
        const QRect box = view.visualRect(view.model()->index(0, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          box.topLeft() + QPoint(10, box.height() / 2));
        QVERIFY(list.Checked(1));
        QVERIFY(!list.Checked(2));
    }
};

QTEST_MAIN(AppWidgetsTest)
#include "tst_app_widgets.moc"
