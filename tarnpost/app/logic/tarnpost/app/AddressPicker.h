// The searchable address picker that stands in for the address menu when
// the menu would not fit the screen: every address with its purpose note,
// filtered as the user types.
//
// Filtering: the typed text is cut into words at blanks; an entry matches
// when each word occurs in its address or in its note, ignoring case. The
// first word orders the matches, so that the first entry, which Enter
// chooses, is the one the typing most likely means: the addresses that begin
// with it, then those that hold it as a whole part (parts are parted by "-",
// ".", "_", "@" and where letters and digits meet: "42" in "max-42@..."),
// then those with a part that begins with it ("shop" in "max-shop42@..."),
// then the other addresses that hold it, nearer the start first, then the
// notes that hold it. Ties keep the menu's order (sorted by character code,
// in lower case).
#pragma once

#include "tarnpost/app/AddressMenu.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tarnpost {

struct PickerEntry {
    QString address; // as the menu shows and copies it (lower case)
    QString note;    // its purpose note, or empty
    QString folded;  // address, TAB, note, case-folded: what the filter reads
};

// The addresses of a menu in its order (the flat menu's order is the sorted
// one), with their notes (case-folded address -> note).
[[nodiscard]] QList<PickerEntry> PickerEntries(const AddressMenu& menu,
                                               const QHash<QString, QString>& notes);

// Positions in `entries` of those matching `filter`, in order (all for an
// empty filter).
[[nodiscard]] QList<int> FilterPickerEntries(const QList<PickerEntry>& entries,
                                             const QString& filter);

// Whether the menu shows whole on a screen that has room for `rowsThatFit`
// entries: the flat menu all its entries, the cascading one its top level
// and its longest group.
[[nodiscard]] bool MenuFitsScreen(const AddressMenu& menu, int rowsThatFit);

} // namespace tarnpost
