// The address list text, the two list views with their shared sort column,
// the remembered row, the row clicks and the refused-deletion report.
#include "marelkon/Scrambler.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/FakeClipboard.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestSandbox.h"
#include "tarnpost/app/AddressListText.h"
#include "tarnpost/app/AddressLists.h"
#include "tarnpost/app/Calendar.h"
#include "tarnpost/app/PurposeNotes.h"
#include "tarnpost/app/SettingNames.h"

#include <QTest>

using namespace tarnpost;
using marelkon::testing::FakeDialogs;
using marelkon::testing::TestSandbox;

namespace {

// Stands in for the window. Each override only appends to its list, so a list records every call
// in order, and an empty list means the call never came.
class RecordingHost final : public AddressListHost {
public:
    void SetStatusText(const QString& text) override { statusTexts.append(text); }
    void SetChangeButtonsEnabled(bool enabled) override { changeButtons.append(enabled); }
    void ShowRowNote(const QString& text) override { rowNotes.append(text); }
    QStringList statusTexts;
    QStringList rowNotes;
    // One entry per fill of a list. parseAddressList expects exactly one, which is true only when
    // at least one row was parsed.
    QList<bool> changeButtons;
};

// The lists of one window, with a sandbox and scripted dialogs.
struct Fixture {
    // Members are built in declaration order and destroyed in reverse. The sandbox therefore
    // exists before the lists that read and write settings, and outlives them.
    TestSandbox sandbox;
    FakeDialogs dialogs;
    // Installs the scripted dialogs as the Dialogs service for the fixture's lifetime. It refers
    // to `dialogs`, so it must be declared after it.
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope{dialogs};
    RecordingHost host;
    PurposeNotes notes;
    // Holds references to `host` and `notes`, so it must be declared after both.
    AddressLists lists{host, notes};
    // Handed to every fill by reference. refusedDeletionsAreReportedOnce shows that a fill reports
    // a non-empty value once and then empties it.
    QString notDeleted; // the deletion walk's refused addresses
};

// Four records in "address;dd.mm.yy" form. The insertion order (delta, Alpha, charlie, bravo)
// differs from the sorted one, and one address starts upper case. Charlie has an empty date, shown
// as "(kein)". So one list exercises case-blind sorting, date sorting and the missing date.
const QString kFourAddresses = QStringLiteral("delta@tp.example;01.02.05\n"
                                              "Alpha@tp.example;24.12.03\n"
                                              "charlie@tp.example;\n"
                                              "bravo@tp.example;15.06.04\n");

// The sandbox's settings, counting the saves.
class CountingStore final : public marelkon::SettingsStore {
public:
    // Wraps the sandbox's store and counts only Save. Get and Remove pass straight through, so
    // reads see exactly what was saved.
    explicit CountingStore(marelkon::SettingsStore& files)
        : files_(files) {}
    QString Get(const QString& section, const QString& key, const QString& defaultText) override {
        return files_.Get(section, key, defaultText);
    }
    void Save(const QString& section, const QString& key, const QString& value) override {
        ++saves;
        files_.Save(section, key, value);
    }
    void Remove(const QString& section, const QString& key) override {
        files_.Remove(section, key);
    }
    int saves = 0;

private:
    // A reference, not a copy: the wrapped store must outlive this wrapper. In the test the
    // fixture owns it.
    marelkon::SettingsStore& files_;
};

QStringList Rows(const AddressList& list) {
    QStringList rows;
    for (int index = 1; index <= list.Count(); ++index) {
        rows.append(list.Text(index) + u'|' + list.DateText(index));
    }
    return rows;
}

} // namespace

class AddressListsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the list text, the parsed rows as "address|date", and the menu text, which is
    // the addresses joined by single spaces.
    void parseAddressList_data() {
        QTest::addColumn<QString>("listText");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("menuText");
        // A trailing LF adds no empty row, and an empty date field is shown as "(kein)".
        QTest::newRow("two records, trailing LF")
            << "a@tp.example;24.12.03\nb@tp.example;\n"
            << QStringList{"a@tp.example|24.12.03", "b@tp.example|(kein)"}
            << "a@tp.example b@tp.example";
        // A one-character date is not taken as a date either: the row shows "(kein)".
        QTest::newRow("one-character date")
            << "a@tp.example;5" << QStringList{"a@tp.example|(kein)"} << "a@tp.example";
        QTest::newRow("empty record between two")
            << "a@tp.example;01.01.04\n\nb@tp.example;02.02.04"
            << QStringList{"a@tp.example|01.01.04", "b@tp.example|02.02.04"}
            << "a@tp.example b@tp.example";
        // A record without a semicolon gets "(kein)", and fields after the second are dropped.
        QTest::newRow("no field 2, further fields ignored")
            << "a@tp.example\nb@tp.example;03.03.04;x;y"
            << QStringList{"a@tp.example|(kein)", "b@tp.example|03.03.04"}
            << "a@tp.example b@tp.example";
        QTest::newRow("nothing trimmed")
            << " a@tp.example ;01.01.04 \r" << QStringList{" a@tp.example |01.01.04 \r"}
            << "a@tp.example";
        // No rows means the change buttons are reported disabled and the menu text is empty.
        QTest::newRow("empty list") << "" << QStringList{} << "";
    }
    void parseAddressList() {
        QFETCH(QString, listText);
        QFETCH(QStringList, rows);
        QFETCH(QString, menuText);
        Fixture f;
        f.lists.FillAddressListView(f.lists.ChgList(), listText, f.notDeleted);
        QCOMPARE(Rows(f.lists.ChgList()), rows);
        QCOMPARE(f.host.changeButtons, QList<bool>{!rows.isEmpty()});
        QCOMPARE(MenuAddressesText(listText), menuText);
        // Local4PUM holds the scrambled form.
        const QString stored = marelkon::GetAppSetting(SettingName::kMenuAddresses, "<none>");
        QCOMPARE(marelkon::ScrambleText(stored, false), menuText);
        QCOMPARE(stored.size(), (menuText.size() + 1) * 4);
        QCOMPARE(LoadMenuAddresses(), menuText);
    }

    // A fill writes the menu addresses only when they differ from the value currently stored, not
    // from the last value written.
    void renewedListIsStoredOnlyWhenItChanged() {
        Fixture f;
        CountingStore counting(f.sandbox.Settings());
        // From here on, the lists' saves and the test's own SaveAppSetting go through `counting`.
        const marelkon::ScopedService<marelkon::SettingsStore> countingScope(counting);
        f.lists.FillAddressListView(f.lists.ChgList(), kFourAddresses, f.notDeleted);
        QCOMPARE(counting.saves, 1);
        // The same addresses with other dates: the menu's copy is the same.
        f.lists.FillAddressListView(f.lists.DelList(),
                                    QString(kFourAddresses).replace("24.12.03", "25.12.03"),
                                    f.notDeleted);
        // Only a date changed. The menu copy holds addresses only, so nothing is saved, although
        // the deletion view shows the new date for record 2 (Alpha).
        QCOMPARE(counting.saves, 1);
        QCOMPARE(f.lists.DelList().DateText(2), QStringLiteral("25.12.03"));
        // A value changed behind the program's back is written again.
        marelkon::SaveAppSetting(SettingName::kMenuAddresses, QStringLiteral("0041FFFF"));
        f.lists.FillAddressListView(f.lists.ChgList(), kFourAddresses, f.notDeleted);
        QCOMPARE(counting.saves, 3);
        const QString fourAddresses = MenuAddressesText(kFourAddresses);
        QCOMPARE(LoadMenuAddresses(), fourAddresses);
        f.lists.FillAddressListView(f.lists.ChgList(), QStringLiteral("neu@tp.example;\n"),
                                    f.notDeleted);
        // A different address list is a real change: the fourth save.
        QCOMPARE(counting.saves, 4);
        QCOMPARE(LoadMenuAddresses(), QStringLiteral("neu@tp.example"));
    }

    // Only the deletion list's rows are checkable, and they start unchecked. The change list
    // returns no check-state data at all, not an unchecked state. Both views share the header
    // captions "Adresse" and "Verfallsdatum".
    void onlyDelListHasCheckBoxes() {
        Fixture f;
        f.lists.FillAddressListView(f.lists.DelList(), kFourAddresses, f.notDeleted);
        f.lists.FillAddressListView(f.lists.ChgList(), kFourAddresses, f.notDeleted);
        const QModelIndex del = f.lists.DelList().Model()->index(0, 0);
        const QModelIndex chg = f.lists.ChgList().Model()->index(0, 0);
        QVERIFY(del.flags().testFlag(Qt::ItemIsUserCheckable));
        QCOMPARE(del.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        QVERIFY(!chg.flags().testFlag(Qt::ItemIsUserCheckable));
        QVERIFY(!chg.data(Qt::CheckStateRole).isValid());
        QCOMPARE(f.lists.DelList().Model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Adresse"));
        QCOMPARE(f.lists.DelList().Model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Verfallsdatum"));
    }

    // Sorting reorders only the shown rows. Text, DateText and IndexOf keep using the 1-based
    // insertion index.
    void sortingKeepsIndexesAndToggles() {
        Fixture f;
        AddressList& chg = f.lists.ChgList();
        f.lists.FillAddressListView(chg, kFourAddresses, f.notDeleted);
        // Column 1 ascending by default, ignoring case; indexes stay insertion order.
        QCOMPARE(chg.ShownTexts(), (QStringList{"Alpha@tp.example", "bravo@tp.example",
                                                "charlie@tp.example", "delta@tp.example"}));
        // Index 1 is the first record read (delta), although it is shown last.
        QCOMPARE(chg.Text(1), QStringLiteral("delta@tp.example"));
        // The top shown row is Alpha, whose insertion index is 2. The column of the model index
        // makes no difference.
        QCOMPARE(chg.IndexOf(chg.Model()->index(0, 1)), 2);

        // Click columns count from 1, SortKey from 0. The trace is: click 1 gives key 0,
        // ascending; click 1 again gives descending; click 2 gives key 1 and keeps descending.
        f.lists.ListViewColumnClicks(chg, 1); // new column: key stays 0, ascending
        QCOMPARE(chg.SortOrder(), 0);
        f.lists.ListViewColumnClicks(chg, 1); // same column: descending
        QCOMPARE(chg.ShownTexts().first(), QStringLiteral("delta@tp.example"));
        f.lists.ListViewColumnClicks(chg, 2); // another column: direction kept
        QCOMPARE(chg.SortKey(), 1);
        // Descending by date puts "(kein)" first, then 01.02.05, 15.06.04 and 24.12.03. The year
        // decides before the day, so 01.02.05 comes ahead of 24.12.03 even though its day is
        // smaller.
        QCOMPARE(chg.SortOrder(), 1);
        // Dates sort by date (not by the day in front); "(kein)" counts as
        // later than every date.
        QCOMPARE(chg.ShownTexts(), (QStringList{"charlie@tp.example", "delta@tp.example",
                                                "bravo@tp.example", "Alpha@tp.example"}));
        // A second click on the same column flips to ascending: dated rows from the earliest year
        // on, and "(kein)" last.
        f.lists.ListViewColumnClicks(chg, 2);
        QCOMPARE(chg.SortOrder(), 0);
        QCOMPARE(chg.ShownTexts(), (QStringList{"Alpha@tp.example", "bravo@tp.example",
                                                "delta@tp.example", "charlie@tp.example"}));
    }

    // Each row gives a filter text and the addresses left visible, in the default order (ascending
    // by address).
    void filterFindsAddressesAndNotes_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty shows all") << QString()
                                         << QStringList{"Alpha@tp.example", "bravo@tp.example",
                                                        "charlie@tp.example", "delta@tp.example"};
        QTest::newRow("part of an address, any case") << "ALPHA" << QStringList{"Alpha@tp.example"};
        // "laden" is only in bravo's note "Laden um die Ecke", so the match ignores case.
        QTest::newRow("part of a note") << "laden" << QStringList{"bravo@tp.example"};
        // Neither address contains "forum". Alpha's note "Forum Bahn" and delta's note
        // "forum.example" do.
        QTest::newRow("address or note")
            << "forum" << QStringList{"Alpha@tp.example", "delta@tp.example"};
        // The text is searched literally, so "a.*" matches nothing.
        QTest::newRow("as typed, no pattern") << "a.*" << QStringList{};
        // "24.12" appears only in Alpha's date, which the filter does not search.
        QTest::newRow("not the date") << "24.12" << QStringList{};
    }
    // The filter matches the address and its purpose note, which the third
    // column shows; sorting and the row indexes are untouched.
    void filterFindsAddressesAndNotes() {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        Fixture f;
        f.notes.SetPurposeNote(QStringLiteral("ALPHA@tp.example"), QStringLiteral("Forum Bahn"));
        f.notes.SetPurposeNote(QStringLiteral("bravo@tp.example"),
                               QStringLiteral("Laden um die Ecke"));
        f.notes.SetPurposeNote(QStringLiteral("delta@tp.example"), QStringLiteral("forum.example"));
        AddressList& del = f.lists.DelList();
        f.lists.FillAddressListView(del, kFourAddresses, f.notDeleted);
        del.SetFilter(filter);
        QCOMPARE(del.ShownTexts(), shown);
        // Filtering only hides rows: Count stays 4, and index 2 is still Alpha whatever is shown.
        QCOMPARE(del.Count(), 4);
        QCOMPARE(del.Purpose(2), QStringLiteral("Forum Bahn"));
        QCOMPARE(del.Model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Verwendungszweck"));
        // A refill keeps the filter.
        f.lists.FillAddressListView(del, kFourAddresses, f.notDeleted);
        QCOMPARE(del.ShownTexts(), shown);
        // The row the page acts on is the one it shows as chosen.
        del.Select(4); // delta
        del.SetFilter(QStringLiteral("laden"));
        const QModelIndex current = del.SelectionModel()->currentIndex();
        QCOMPARE(current.isValid(), del.SelectedIndex() != 0);
        if (current.isValid()) {
            QCOMPARE(del.IndexOf(current), del.SelectedIndex());
        }
    }

    // The last clicked column is remembered across both views. Del clicks column 2 first. Chg's
    // click on 2 then counts as the same column: chg keeps key 0 and flips to descending, and
    // del's order stays unchanged.
    void sortColumnIsSharedByBothViews() {
        Fixture f;
        AddressList& del = f.lists.DelList();
        AddressList& chg = f.lists.ChgList();
        f.lists.FillAddressListView(del, kFourAddresses, f.notDeleted);
        f.lists.FillAddressListView(chg, kFourAddresses, f.notDeleted);
        f.lists.ListViewColumnClicks(del, 2);
        QCOMPARE(del.SortKey(), 1);
        f.lists.ListViewColumnClicks(chg, 2); // flips ChgList instead of choosing its column
        QCOMPARE(chg.SortKey(), 0);
        QCOMPARE(chg.SortOrder(), 1);
        QCOMPARE(del.SortOrder(), 0);
        // The shared column is kept in the 1-based click numbering.
        QCOMPARE(f.lists.ListSortColumn(), 2);
    }

    // The remembered row is an insertion index. After sorting by date, charlie (index 3) is shown
    // fourth.
    void refillSelectsTheRememberedRow() {
        Fixture f;
        AddressList& chg = f.lists.ChgList();
        // The calendar starts on 10 Jan 2004, and the click passes the same day as today.
        CalendarModel calendar(QDate(2004, 1, 10));
        f.lists.FillAddressListView(chg, kFourAddresses, f.notDeleted);
        f.lists.ListViewColumnClicks(chg, 2); // shown order differs from the indexes
        f.lists.ChgList_ItemClick(3, calendar, QDate(2004, 1, 10));
        QCOMPARE(f.lists.RememberedRow(), 3);

        f.lists.FillAddressListView(chg, kFourAddresses, f.notDeleted); // after "Übernehmen"
        // The refill reselects index 3, which is charlie again, even though the view is sorted.
        QCOMPARE(chg.SelectedIndex(), 3);
        QCOMPARE(chg.SelectedText(), QStringLiteral("charlie@tp.example"));

        f.lists.FillAddressListView(chg, QStringLiteral("a@tp.example;\nb@tp.example;"),
                                    f.notDeleted);
        // The two-record list has no index 3, so nothing is selected.
        QCOMPARE(chg.SelectedIndex(), 0); // no row 3 any more

        // With the remembered row forgotten, a refill selects nothing even though index 3 exists
        // again.
        f.lists.ForgetRememberedRow(); // a page tab was picked
        f.lists.FillAddressListView(chg, kFourAddresses, f.notDeleted);
        QCOMPARE(chg.SelectedIndex(), 0);
    }

    void rowClicksSetTheCalendarAndShowTheNote() {
        Fixture f;
        f.notes.SetPurposeNote(QStringLiteral("alpha@TP.example"), QStringLiteral("Forum"));
        CalendarModel calendar(QDate(2004, 1, 10));
        const QDate today(2004, 1, 31);
        f.lists.FillAddressListView(f.lists.ChgList(), kFourAddresses, f.notDeleted);

        // Index 2 is Alpha, dated 24.12.03. The two-digit year is read as 2003, so the calendar
        // shows 24 Dec 2003.
        f.lists.ChgList_ItemClick(2, calendar, today);
        QCOMPARE(calendar.Value(), QDate(2003, 12, 24));
        QCOMPARE(f.host.rowNotes.last(), QStringLiteral("Forum"));

        // No date means one month after today. From 31 Jan 2004 that lands on 29 Feb, the last day
        // of February in that leap year. A missing note gives a sentence naming the address.
        f.lists.ChgList_ItemClick(3, calendar, today); // "(kein)": one month after today
        QCOMPARE(calendar.Value(), QDate(2004, 2, 29));
        QCOMPARE(f.lists.RememberedRow(), 3);
        QCOMPARE(f.host.rowNotes.last(),
                 QStringLiteral("(Für charlie@tp.example wurde kein Verwendungszweck angegeben)"));

        f.lists.FillAddressListView(f.lists.DelList(), kFourAddresses, f.notDeleted);
        // A deletion-list click shows the note too, but does not change the remembered row, which
        // stays 3 from the change-list click.
        f.lists.DelList_ItemClick(2);
        QCOMPARE(f.host.rowNotes.last(), QStringLiteral("Forum"));
        QCOMPARE(f.lists.RememberedRow(), 3);
        // The row is read out with its note: the note is not announced again.
        QVERIFY(f.host.statusTexts.isEmpty());
    }

    // Keyboard and header clicks sort alike and say the new order; Ctrl+C
    // copies the selected row's address and says so.
    void sortingAndCopyingAreSaid() {
        // The fake clipboard is installed as the Clipboard service only for this test.
        Fixture f;
        marelkon::testing::FakeClipboard clipboard;
        marelkon::ScopedService<marelkon::Clipboard> clipboardScope(clipboard);
        AddressList& chg = f.lists.ChgList();
        f.lists.FillAddressListView(chg, kFourAddresses, f.notDeleted);
        // Sorting by keyboard uses the same shared column as header clicks. The first press on
        // column 2 sorts ascending, the second descending, and each press names the column and the
        // direction.
        f.lists.SortByColumn(chg, 2);
        QCOMPARE(f.host.statusTexts.last(),
                 QStringLiteral("Sortiert nach Verfallsdatum, aufsteigend."));
        f.lists.SortByColumn(chg, 2);
        QCOMPARE(f.host.statusTexts.last(),
                 QStringLiteral("Sortiert nach Verfallsdatum, absteigend."));
        QCOMPARE(f.lists.ListSortColumn(), 2);

        // With no row selected, copying only asks for a choice, and the clipboard gets nothing.
        f.lists.CopySelectedAddress(chg);
        QCOMPARE(f.host.statusTexts.last(),
                 QStringLiteral("Bitte wählen Sie zuerst eine Adresse aus der Liste aus."));
        QVERIFY(clipboard.history.isEmpty());
        // Select takes an insertion index: 3 is charlie.
        chg.Select(3);
        f.lists.CopySelectedAddress(chg);
        QCOMPARE(clipboard.text, QStringLiteral("charlie@tp.example"));
        QCOMPARE(f.host.statusTexts.last(),
                 QStringLiteral("Die Adresse charlie@tp.example liegt in der Zwischenablage."));
    }

    // The refused addresses are CR-separated. They are appended after a fixed text and a blank
    // line, shown once in a message box of style 64, and then the string is emptied so that the
    // next fill shows nothing.
    void refusedDeletionsAreReportedOnce() {
        Fixture f;
        f.notDeleted = QStringLiteral("neu1@tp.example\rneu2@tp.example\r");
        f.lists.FillAddressListView(f.lists.DelList(), kFourAddresses, f.notDeleted);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages.first().style, 64);
        QCOMPARE(f.dialogs.messages.first().text,
                 QStringLiteral("Die folgenden Adressen konnten noch nicht gelöscht werden,\r"
                                "da sie gerade eben erst angelegt wurden. Bitte warten Sie\r"
                                "ein paar Sekunden und versuchen Sie es dann erneut.\r\r"
                                "neu1@tp.example\rneu2@tp.example\r"));
        QCOMPARE(f.notDeleted, QString());
        f.lists.FillAddressListView(f.lists.DelList(), kFourAddresses, f.notDeleted);
        QCOMPARE(f.dialogs.messages.size(), 1);
    }

    // What the protocol's deletion walk reads: ticks made in the sorted view
    // come back in index order, and a removal by position leaves the others.
    void deleteListRowsInIndexOrder() {
        Fixture f;
        AddressList& del = f.lists.DelList();
        f.lists.FillAddressListView(del, kFourAddresses, f.notDeleted);
        // The user ticks rows in the sorted view: "charlie" and "Alpha".
        del.Model()->setData(del.Model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
        del.Model()->setData(del.Model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        QStringList rows;
        // DeleteListRows returns insertion order with each row's tick, regardless of where the row
        // is shown.
        for (const DeleteListRow& row : f.lists.DeleteListRows()) {
            rows.append(row.address + (row.ticked ? QStringLiteral(" x") : QString()));
        }
        QCOMPARE(rows, (QStringList{"delta@tp.example", "Alpha@tp.example x",
                                    "charlie@tp.example x", "bravo@tp.example"}));
        // Removes Alpha, the second row in insertion order, so the position counts from 0. The
        // view stays sorted.
        f.lists.RemoveDeleteListRow(1);
        QCOMPARE(Rows(del), (QStringList{"delta@tp.example|01.02.05", "charlie@tp.example|(kein)",
                                         "bravo@tp.example|15.06.04"}));
        QCOMPARE(del.ShownTexts(),
                 (QStringList{"bravo@tp.example", "charlie@tp.example", "delta@tp.example"}));
    }

    // The second list holds an address with U+0436. Storing its menu text fails, which gives one
    // message of style 16 and keeps the earlier stored list, while the view still shows the new
    // list.
    void unstorableMenuListKeepsThePreviousOne() {
        Fixture f;
        f.lists.FillAddressListView(f.lists.ChgList(), QStringLiteral("alt@tp.example;"),
                                    f.notDeleted);
        f.lists.FillAddressListView(f.lists.ChgList(), QStringLiteral("\u0436@tp.example;"),
                                    f.notDeleted);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages.first().style, 16);
        QCOMPARE(LoadMenuAddresses(), QStringLiteral("alt@tp.example"));
        QCOMPARE(f.lists.ChgList().Count(), 1); // the view still shows the list
    }
};

QTEST_GUILESS_MAIN(AddressListsTest)
#include "tst_address_lists.moc"
