// The message list without widgets: rows and hidden keys, the header rules,
// sorting by the hidden keys, the selection commands, marks and the row a
// preview is for.
#include "HeaderFields.h"
#include "MessageList.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

using namespace kontoblick;

namespace {

// A list of `sizes.size()` messages with these sizes and senders.
void Fill(MessageList& list, const QList<int>& sizes, const QStringList& senders = {}) {
    list.Clear();
    for (int n = 1; n <= sizes.size(); ++n) {
        list.AddMessageRow(n, sizes[n - 1]);
        if (n <= senders.size()) {
            list.ApplyHeaderLines({QStringLiteral("From: ") + senders[n - 1]}, n);
        }
    }
}

QStringList Column(const MessageList& list, int column) {
    QStringList texts;
    for (int position = 1; position <= list.RowCount(); ++position) {
        texts.append(list.Text(position, column));
    }
    return texts;
}

QList<bool> Marks(const MessageList& list) {
    QList<bool> marks;
    for (int position = 1; position <= list.RowCount(); ++position) {
        marks.append(list.IsMarked(position));
    }
    return marks;
}

void SelectRows(MessageList& list, QItemSelectionModel& selection, const QList<int>& positions) {
    selection.clearSelection();
    for (const int position : positions) {
        selection.select(list.index(position - 1, 0),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

QList<bool> Selected(const MessageList& list, const QItemSelectionModel& selection) {
    QList<bool> selected;
    for (int row = 0; row < list.RowCount(); ++row) {
        selected.append(selection.isRowSelected(row, {}));
    }
    return selected;
}

} // namespace

class MessageListTest : public QObject {
    Q_OBJECT
private slots:
    void rowsCarryNumberSizeAndKeys() {
        MessageList list;
        list.AddMessageRow(26, 300);
        QCOMPARE(list.Text(1, ListColumn::kNumber), QStringLiteral("26"));
        QCOMPARE(list.Text(1, ListColumn::kNumberKey), QStringLiteral("0000001A"));
        QCOMPARE(list.Text(1, ListColumn::kSize), QStringLiteral("300"));
        QCOMPARE(list.Text(1, ListColumn::kSizeKey), QStringLiteral("0000012C"));
        QCOMPARE(list.Text(1, ListColumn::kFrom), QString());
        QCOMPARE(list.Text(1, ListColumn::kUnused), QString());
        QCOMPARE(SortKeyText(0x123456789LL), QStringLiteral("7FFFFFFF"));
        QCOMPARE(list.columnCount(), 9);
        QCOMPARE(list.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Größe:"));
        // The number is read back for preview and deletion: not editable.
        QVERIFY(!(list.flags(list.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(list.flags(list.index(0, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(list.setData(list.index(0, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(list.IsMarked(1));
        QVERIFY(!list.setData(list.index(0, 0), QStringLiteral("99"), Qt::EditRole));
        QCOMPARE(list.Text(1, ListColumn::kNumber), QStringLiteral("26"));
    }

    void batchedInsertsReachTheViewsInOneGo() {
        MessageList list;
        QAbstractItemModelTester tester(&list);
        list.SetBatchedInserts(true);
        QSignalSpy waiting(&list, &MessageList::rowsWaiting);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        for (int n = 1; n <= 100; ++n) {
            list.AddMessageRow(n, n * 10);
            list.TakeHeaderField(QStringLiteral("Subject: Nr. %1").arg(n),
                                 QStringLiteral("subject"), ListColumn::kSubject, n);
        }
        // The engine sees every row at once; the views none yet.
        QCOMPARE(list.RowCount(), 100);
        QCOMPARE(list.Text(100, ListColumn::kSubject), QStringLiteral("Nr. 100"));
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(changed.size(), 0);
        list.ShowWaitingRows();
        QCOMPARE(list.rowCount(), 100);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 99);
        QCOMPARE(list.data(list.index(99, ListColumn::kSubject - 1), Qt::DisplayRole).toString(),
                 QStringLiteral("Nr. 100"));
        // The next batch starts with the next row.
        list.AddMessageRow(101, 5);
        QCOMPARE(waiting.size(), 2);
        // Sorting takes the waiting rows along.
        list.ColumnClick(ListColumn::kSize);
        QCOMPARE(list.rowCount(), 101);
        QCOMPARE(list.Text(1, ListColumn::kNumber), QStringLiteral("101"));
    }

    void headerRules_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");
        QTest::newRow("subject in capitals")
            << QStringList{"SUBJECT: Gruß aus Köln"} << 4 << "Gruß aus Köln";
        QTest::newRow("subject without blank after colon")
            << QStringList{"Subject:Hallo"} << 4 << "";
        QTest::newRow("subject with tab after colon") << QStringList{"Subject:\tHallo"} << 4 << "";
        QTest::newRow("blanks trimmed") << QStringList{"Subject:    Hallo   "} << 4 << "Hallo";
        QTest::newRow("display name and address")
            << QStringList{"From: \"Erika Muster\" <erika@x.example>"} << 2 << "erika@x.example";
        QTest::newRow("display name only")
            << QStringList{"From: Erika Muster"} << 2 << "Erika Muster";
        QTest::newRow("two recipients")
            << QStringList{"To: a@x.example, b@x.example"} << 3 << "a@x.example,";
        QTest::newRow("two date lines")
            << QStringList{"Date: Mon, 1 Jan 2024", "Date: Tue, 2 Jan 2024"} << 5
            << "Tue, 2 Jan 2024";
        QTest::newRow("folded line not joined")
            << QStringList{"Subject: Erste Zeile", " und die zweite"} << 4 << "Erste Zeile";
        QTest::newRow("name ending in To") << QStringList{"Reply-To: r@x.example"} << 3 << "";
        QTest::newRow("encoded word stays") << QStringList{"Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?="}
                                            << 4 << "=?utf-8?q?Gr=C3=BC=C3=9Fe?=";
        QTest::newRow("status and end lines ignored") << QStringList{"+OK", "", "."} << 4 << "";
    }
    void headerRules() {
        QFETCH(QStringList, lines);
        QFETCH(int, column);
        QFETCH(QString, expected);
        MessageList list;
        list.AddMessageRow(1, 10);
        list.ApplyHeaderLines(lines, 1);
        QCOMPARE(list.Text(1, column), expected);
    }

    void extractAddress_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("address");
        QTest::newRow("bare") << "a@x.example"
                              << "a@x.example";
        QTest::newRow("angle brackets") << "<a@x.example>"
                                        << "a@x.example";
        QTest::newRow("name first") << "Anna Beispiel <a@x.example>"
                                    << "a@x.example";
        QTest::newRow("no at sign") << "Anna Beispiel"
                                    << "Anna Beispiel";
        QTest::newRow("first of several") << "b@x.example, c@x.example"
                                          << "b@x.example,";
    }
    void extractAddress() {
        QFETCH(QString, value);
        QFETCH(QString, address);
        QCOMPARE(ExtractAddress(value), address);
    }

    void sortsByHiddenKeys() {
        MessageList list;
        Fill(list, {1000, 999, 5}, {"c@x.example", "a@x.example", "b@x.example"});
        QVERIFY(!list.IsSorted());
        list.ColumnClick(ListColumn::kSize);
        QCOMPARE(list.SortKeyColumn(), ListColumn::kSizeKey);
        QCOMPARE(Column(list, ListColumn::kSize), (QStringList{"5", "999", "1000"}));
        list.ColumnClick(ListColumn::kSize); // again: the order flips
        QCOMPARE(list.Order(), Qt::DescendingOrder);
        QCOMPARE(Column(list, ListColumn::kSize), (QStringList{"1000", "999", "5"}));
        list.ColumnClick(ListColumn::kFrom); // another column keeps the order
        QCOMPARE(list.LastSortColumn(), ListColumn::kFrom);
        QCOMPARE(Column(list, ListColumn::kFrom),
                 (QStringList{"c@x.example", "b@x.example", "a@x.example"}));
        list.ColumnClick(ListColumn::kNumber);
        QCOMPARE(list.SortKeyColumn(), ListColumn::kNumberKey);
        QCOMPARE(Column(list, ListColumn::kNumber), (QStringList{"3", "2", "1"}));
        // A new log-on starts unsorted, and the first click sorts again.
        list.Clear();
        QVERIFY(!list.IsSorted());
        QCOMPARE(list.LastSortColumn(), 0);
    }

    void sortingKeepsSelectionAndMarksWithTheirRows() {
        MessageList list;
        QItemSelectionModel selection(&list);
        Fill(list, {30, 10, 20});
        list.SetMarked(1, true);
        SelectRows(list, selection, {1});
        list.ColumnClick(ListColumn::kSize);
        QCOMPARE(Column(list, ListColumn::kNumber), (QStringList{"2", "3", "1"}));
        QCOMPARE(Marks(list), (QList<bool>{false, false, true}));
        QCOMPARE(Selected(list, selection), (QList<bool>{false, false, true}));
    }

    void selectionCommands_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<bool>>("selected");
        QTest::addColumn<QList<bool>>("marks");
        // Before each command: rows 1 and 3 of 4 selected, rows 3 and 4 marked.
        QTest::newRow("Auswahl löschen") << 2 << QList<bool>{false, false, false, false}
                                         << QList<bool>{false, false, true, true};
        QTest::newRow("Alle auswählen")
            << 3 << QList<bool>{true, true, true, true} << QList<bool>{false, false, true, true};
        QTest::newRow("Auswahl umkehren")
            << 4 << QList<bool>{false, true, false, true} << QList<bool>{false, false, true, true};
        QTest::newRow("Auswahl der Markierung hinzufügen")
            << 5 << QList<bool>{true, false, true, false} << QList<bool>{true, false, true, true};
        QTest::newRow("Markierung löschen") << 6 << QList<bool>{true, false, true, false}
                                            << QList<bool>{false, false, false, false};
    }
    void selectionCommands() {
        QFETCH(int, command);
        QFETCH(QList<bool>, selected);
        QFETCH(QList<bool>, marks);
        MessageList list;
        QItemSelectionModel selection(&list);
        Fill(list, {1, 2, 3, 4});
        SelectRows(list, selection, {1, 3});
        list.SetMarked(3, true);
        list.SetMarked(4, true);
        list.ChangeSelection(command, selection);
        QCOMPARE(Selected(list, selection), selected);
        QCOMPARE(Marks(list), marks);
    }

    void markingWithoutSelectionChangesNothing() {
        MessageList list;
        QItemSelectionModel selection(&list);
        Fill(list, {1, 2});
        list.ChangeSelection(SelectionCommand::kMarkSelected, selection);
        QCOMPARE(Marks(list), (QList<bool>{false, false}));
        QVERIFY(!list.AnyMarked());
    }

    void enterTogglesMarksOfSelectedRows() {
        MessageList list;
        QItemSelectionModel selection(&list);
        Fill(list, {1, 2, 3, 4});
        list.SetMarked(1, true);
        list.SetMarked(2, true);
        list.SetMarked(4, true);
        SelectRows(list, selection, {1, 2, 3});
        list.ToggleMarks(selection);
        QCOMPARE(Marks(list), (QList<bool>{false, false, true, true}));
    }

    void previewNumber() {
        MessageList list;
        QItemSelectionModel selection(&list);
        QCOMPARE(list.PreviewNumber(selection), 0); // empty list: nothing to preview
        Fill(list, {10, 20, 30});
        list.ColumnClick(ListColumn::kNumber);
        list.ColumnClick(ListColumn::kNumber); // 3, 2, 1
        QCOMPARE(list.PreviewNumber(selection), 0);
        SelectRows(list, selection, {2, 3});
        QCOMPARE(list.PreviewNumber(selection), 2); // the first selected row
        selection.setCurrentIndex(list.index(2, 0), QItemSelectionModel::NoUpdate);
        QCOMPARE(list.PreviewNumber(selection), 1); // the current one when selected
    }
};

QTEST_APPLESS_MAIN(MessageListTest)
#include "tst_message_list.moc"
