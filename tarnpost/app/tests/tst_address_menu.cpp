// The address menu as data: order, lower case, groups, the closing entries
// and what choosing an entry does.
#include "marelkon/testing/FakeClipboard.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestSandbox.h"
#include "tarnpost/app/AddressListText.h"
#include "tarnpost/app/AddressMenu.h"
#include "tarnpost/app/AddressPicker.h"

#include <QTest>

using namespace tarnpost;
using marelkon::testing::FakeClipboard;
using marelkon::testing::TestSandbox;

namespace {

// Captions only, in menu order; separators appear as "-".
QStringList Captions(const QList<AddressMenuEntry>& entries) {
    QStringList captions;
    for (const AddressMenuEntry& entry : entries) {
        captions.append(entry.caption);
    }
    return captions;
}

// The three entries that close every menu: a separator, "&Öffnen" and "&Abbrechen". The "&" marks
// the access key.
const QStringList kClosing{QStringLiteral("-"), QStringLiteral("&Öffnen"),
                           QStringLiteral("&Abbrechen")};

// The classic sort, kept here as the reference the fast one must match.
QStringList BubbleSort(QStringList words) {
    // Repeats passes until one makes no swap. `words` is taken by value, so the caller's list is
    // untouched.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (qsizetype i = 0; i + 1 < words.size(); ++i) {
            // A case-sensitive compare orders by UTF-16 code: digits, then upper case, then '_',
            // then lower case, then 'ä'.
            if (QString::compare(words[i], words[i + 1], Qt::CaseSensitive) > 0) {
                words.swapItemsAt(i, i + 1);
                swapped = true;
            }
        }
    }
    return words;
}

} // namespace

class AddressMenuTest : public QObject {
    Q_OBJECT
private slots:
    // Sorting happens before lowering: "7up" < "Max" < "_x" < "mail" by code. So after lowering,
    // "max" stays ahead of "_x" although 'm' > '_'. Addresses get tags 1 to 4 in menu order, and
    // the closing entries get -1 to -3.
    void flatMenuIsSortedByCodeThenLowerCased() {
        const AddressMenu menu = BuildAddressMenu(
            QStringLiteral("mail@tp.example Max@tp.example _x@tp.example 7up@tp.example"), false);
        QVERIFY(menu.groups.isEmpty());
        QCOMPARE(Captions(menu.entries), QStringList({"7up@tp.example", "max@tp.example",
                                                      "_x@tp.example", "mail@tp.example"}) +
                                             kClosing);
        QList<int> tags;
        for (const AddressMenuEntry& entry : menu.entries) {
            tags.append(entry.tag);
        }
        QCOMPARE(tags, (QList<int>{1, 2, 3, 4, -1, -2, -3}));
        QCOMPARE(menu.DefaultEntry().caption, QStringLiteral("&Öffnen"));
    }

    // Letters A to Z, either case, go to their own group. Everything else goes to "&0-9",
    // including '[', '_' and 'Ä'. Within a group the code order holds: '7' < '[' < '_' < 'Ä'. Only
    // groups with entries appear, and the top level keeps just the closing entries.
    void cascadingMenuGroupsByInitial() {
        const AddressMenu menu = BuildAddressMenu(
            QStringLiteral("zoo@tp.example Max@tp.example 7up@tp.example _x@tp.example "
                           "\u00c4rger@tp.example mail@tp.example [x]@tp.example"),
            true);
        QStringList groups;
        for (const AddressMenuGroup& group : menu.groups) {
            groups.append(group.caption + u':' + Captions(group.entries).join(u','));
        }
        QCOMPARE(
            groups,
            (QStringList{"&0-9:7up@tp.example,[x]@tp.example,_x@tp.example,\u00e4rger@tp.example",
                         "&M:max@tp.example,mail@tp.example", "&Z:zoo@tp.example"}));
        QCOMPARE(Captions(menu.entries), kClosing);
        QCOMPARE(menu.DefaultEntry().tag, MenuTag::kOpen);
    }

    // Empty or blank-only text gives no groups, only the three closing entries.
    void emptyListGivesOnlyTheClosingEntries_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("cascading");
        QTest::newRow("flat, empty") << "" << false;
        QTest::newRow("cascading, empty") << "" << true;
        QTest::newRow("flat, blanks only") << "   " << false;
        QTest::newRow("cascading, blanks only") << "  " << true;
    }
    void emptyListGivesOnlyTheClosingEntries() {
        QFETCH(QString, stored);
        QFETCH(bool, cascading);
        const AddressMenu menu = BuildAddressMenu(stored, cascading);
        QVERIFY(menu.groups.isEmpty());
        QCOMPARE(Captions(menu.entries), kClosing);
    }

    // Two spaces leave an empty word between them, and it adds no entry.
    void emptyWordsAreSkipped() {
        const AddressMenu menu =
            BuildAddressMenu(QStringLiteral("b@tp.example  a@tp.example"), false);
        QCOMPARE(Captions(menu.entries), QStringList({"a@tp.example", "b@tp.example"}) + kClosing);
    }

    // The stored list keeps only the addresses, in the order given. "B" sorts before "a" by code,
    // so the flat menu reads b, a after lowering. The cascading menu has groups &A and &B, with &A
    // first.
    void menuIsBuiltFromTheStoredList() {
        TestSandbox sandbox;
        QVERIFY(SaveMenuAddresses(QStringLiteral("B@tp.example;01.01.04\na@tp.example;\n")));
        QCOMPARE(Captions(BuildAddressMenu(false).entries),
                 QStringList({"b@tp.example", "a@tp.example"}) + kClosing);
        const AddressMenu cascading = BuildAddressMenu(true);
        QCOMPARE(cascading.groups.size(), 2);
        QCOMPARE(cascading.groups.at(0).caption, QStringLiteral("&A"));
    }

    // Group 1 holds everything that is not a plain letter. Groups 2 to 27 are a to z, either case.
    // '@' (64) and '[' (91) lie just outside 'A' to 'Z' (65 to 90), and the empty caption also
    // falls into group 1.
    void addressGroup_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("group");
        QTest::newRow("a") << "a@x" << 2;
        QTest::newRow("A") << "A@x" << 2;
        QTest::newRow("z") << "z@x" << 27;
        QTest::newRow("digit") << "0@x" << 1;
        QTest::newRow("underscore") << "_@x" << 1;
        QTest::newRow("at sign, code 64") << "@x" << 1;
        QTest::newRow("bracket, code 91") << "[x" << 1;
        QTest::newRow("umlaut") << "\u00fcber@x" << 1;
        QTest::newRow("sharp s") << "\u00df@x" << 1;
        QTest::newRow("empty") << "" << 1;
    }
    void addressGroup() {
        QFETCH(QString, caption);
        QFETCH(int, group);
        QCOMPARE(AddressGroup(caption), group);
    }

    // Group 1 is captioned "&0-9" and each letter group "&" plus its letter, 27 in all.
    void groupCaptions() {
        QStringList captions;
        for (int group = 1; group <= kAddressGroupCount; ++group) {
            captions.append(AddressGroupCaption(group));
        }
        QCOMPARE(captions.first(), QStringLiteral("&0-9"));
        QCOMPARE(captions.at(1), QStringLiteral("&A"));
        QCOMPARE(captions.last(), QStringLiteral("&Z"));
        QCOMPARE(captions.size(), 27);
    }

    // 300 pseudo-random words from a fixed seed, the same in every run. Sorted words are compared
    // with the reference. With a case-sensitive compare, equal means identical, so any correct
    // sort must give the same list.
    void sortMatchesTheBubbleSort() {
        QStringList words;
        quint32 state = 12345; // a fixed sequence of words with many ties and prefixes
        const QString alphabet = QStringLiteral("aAbB_9\u00e4.");
        for (int i = 0; i < 300; ++i) {
            QString word;
            // quint32 arithmetic wraps modulo 2^32, so the sequence is the same on every platform.
            // Bits 16 and up pick lengths of 1 to 4 and the letters.
            state = state * 1103515245u + 12345u;
            const int length = 1 + static_cast<int>((state >> 16) % 4);
            for (int c = 0; c < length; ++c) {
                state = state * 1103515245u + 12345u;
                word += alphabet.at(static_cast<qsizetype>((state >> 16) % alphabet.size()));
            }
            words.append(word);
        }
        QCOMPARE(SortStrings(words), BubbleSort(words));
    }

    // Choosing the address copies its lowered caption. Of the three closing entries, exactly one
    // calls the show-window callback, and none touches the clipboard, since history and clears
    // stay as they were.
    void choosingEntries() {
        FakeClipboard clipboard;
        marelkon::ScopedService<marelkon::Clipboard> clipboardScope(clipboard);
        int shown = 0;
        const auto showMainWindow = [&shown] {
            ++shown;
        };
        const AddressMenu menu = BuildAddressMenu(QStringLiteral("Max@tp.example"), false);

        ChooseMenuEntry(menu.entries.at(0), showMainWindow);
        QCOMPARE(clipboard.text, QStringLiteral("max@tp.example"));
        QCOMPARE(clipboard.clears, 1);
        for (const AddressMenuEntry& closing : menu.entries.mid(1)) {
            ChooseMenuEntry(closing, showMainWindow);
        }
        QCOMPARE(shown, 1);
        QCOMPARE(clipboard.history, QStringList{QStringLiteral("max@tp.example")});
        QCOMPARE(clipboard.clears, 1);
    }

    // The filter is split into words. Each word must occur, in any case, in the address or its
    // note. With nothing typed, every entry shows in menu order.
    void pickerFilter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("nothing typed")
            << "" << QStringList{"a-1@tp.example", "b-2@tp.example", "c-12@tp.example"};
        QTest::newRow("address, any case") << "B-2" << QStringList{"b-2@tp.example"};
        QTest::newRow("inside the address") << "12" << QStringList{"c-12@tp.example"};
        QTest::newRow("note") << "zeitung" << QStringList{"a-1@tp.example", "c-12@tp.example"};
        // Only a-1 has both "zeitung" in its note and "1@" in its address. c-12 has "2@".
        QTest::newRow("each word somewhere") << "zeitung 1@" << QStringList{"a-1@tp.example"};
        QTest::newRow("nothing matches") << "xyz" << QStringList{};
    }
    void pickerFilter() {
        QFETCH(QString, filter);
        QFETCH(QStringList, found);
        const AddressMenu menu = BuildAddressMenu(
            QStringLiteral("c-12@tp.example A-1@tp.example b-2@tp.example"), false);
        // Notes are given by lower-case address, matching the lowered menu captions.
        const QList<PickerEntry> entries = PickerEntries(
            menu, {{QStringLiteral("a-1@tp.example"), QStringLiteral("Zeitung")},
                   {QStringLiteral("c-12@tp.example"), QStringLiteral("ZEITUNG alt")}});
        QStringList addresses;
        for (const int i : FilterPickerEntries(entries, filter)) {
            addresses.append(entries.at(i).address);
        }
        QCOMPARE(addresses, found);
    }

    // The entry Enter takes is the one the typing most likely means: the
    // address that begins with it, then one with a part that begins with it.
    void pickerRanking_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("start, whole part, inside, note")
            << "shop" << QStringList{"shop-1@x", "shop42@x", "mail-shop@x", "zshop@x", "anna@x"};
        QTest::newRow("whole part, then part start, nearer first")
            << "42" << QStringList{"max-42@x", "shop42@x", "max-421@x", "a142@x"};
        // Only max-42 and max-421 contain "-42".
        QTest::newRow("a separator typed first") << "-42" << QStringList{"max-42@x", "max-421@x"};
        // Only shop42 contains both words. The second word narrows the list but does not change
        // the ranking.
        QTest::newRow("the first word ranks, the others only filter")
            << "42 shop" << QStringList{"shop42@x"};
    }
    void pickerRanking() {
        QFETCH(QString, filter);
        QFETCH(QStringList, found);
        const AddressMenu menu = BuildAddressMenu(
            QStringLiteral(
                "zshop@x shop-1@x a142@x mail-shop@x max-421@x max-42@x shop42@x anna@x"),
            false);
        const QList<PickerEntry> entries =
            PickerEntries(menu, {{QStringLiteral("anna@x"), QStringLiteral("Shop-Bestellung")}});
        QStringList addresses;
        for (const int i : FilterPickerEntries(entries, filter)) {
            addresses.append(entries.at(i).address);
        }
        QCOMPARE(addresses, found);
    }

    // Counts rows against the given limit. Flat: 4 addresses plus 3 closing rows makes 7, which
    // fits 7 and not 6. Cascading: 2 groups plus 3 makes 5 at the top, and group A's 3 rows also
    // fit 5 but not 4.
    void menuFitsScreen() {
        const QString stored = QStringLiteral("a1@x a2@x a3@x b1@x");
        const AddressMenu flat = BuildAddressMenu(stored, false); // 4 + 3 rows
        QVERIFY(MenuFitsScreen(flat, 7));
        QVERIFY(!MenuFitsScreen(flat, 6));
        const AddressMenu cascading = BuildAddressMenu(stored, true); // 2 groups + 3; "A" holds 3
        QVERIFY(MenuFitsScreen(cascading, 5));
        QVERIFY(!MenuFitsScreen(cascading, 4));
        // The picker flattens the groups back into all 4 addresses.
        QCOMPARE(PickerEntries(cascading, {}).size(), 4);
    }
};

QTEST_GUILESS_MAIN(AddressMenuTest)
#include "tst_address_menu.moc"
