// The address popup menu as data: built anew from "Local4PUM" on every call,
// flat or cascading by initial letter, followed by "-", "&Öffnen" (the default
// entry) and "&Abbrechen". The widget side (AddressPopupMenu) turns it into a
// real menu.
//
// Order: the stored addresses are sorted by character code (upper-case before
// lower-case, a stable sort, so exactly the order of the classic bubble sort),
// then shown in lower case. Empty words (two blanks in a row) are skipped.
// Cascading: an address goes into one of 27 groups by its first character:
// "&A" to "&Z" for the letters a to z in either case, "&0-9" for every other
// character (digits, "_", umlauts, ...). Groups without an address are left
// out; the others keep the order "&0-9", "&A", ..., "&Z".
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarnpost {

// Entry tags: an address carries its position in the sorted list (1, 2, ...).
namespace MenuTag {
inline constexpr int kSeparator = -1;
inline constexpr int kOpen = -2;
inline constexpr int kCancel = -3;
} // namespace MenuTag

struct AddressMenuEntry {
    QString caption; // an address in lower case, "-", "&Öffnen" or "&Abbrechen"
    int tag = 0;

    [[nodiscard]] bool IsAddress() const { return tag > 0; }
    bool operator==(const AddressMenuEntry&) const = default;
};

struct AddressMenuGroup {
    int group = 1;   // 1 "&0-9", 2 "&A" ... 27 "&Z"
    QString caption; // "&0-9", "&A", ...
    QList<AddressMenuEntry> entries;
};

struct AddressMenu {
    bool cascading = false;
    // Cascading only: the groups that hold an address, in group order.
    QList<AddressMenuGroup> groups;
    // Flat: every address, then the three closing entries. Cascading: the
    // three closing entries (below the groups).
    QList<AddressMenuEntry> entries;

    // "&Öffnen", drawn as the default entry, and its place in `entries`.
    [[nodiscard]] const AddressMenuEntry& DefaultEntry() const;
    [[nodiscard]] qsizetype DefaultEntryIndex() const;
};

inline constexpr int kAddressGroupCount = 27;

// The group (1 to 27) of an address by its first character.
[[nodiscard]] int AddressGroup(const QString& caption);
[[nodiscard]] QString AddressGroupCaption(int group);

// Sorts by character code, stable (SortStrings with the ordinal comparison).
[[nodiscard]] QStringList SortStrings(QStringList words);

// BuildAddressMenu from a menu list (addresses separated by blanks).
[[nodiscard]] AddressMenu BuildAddressMenu(const QString& menuAddresses, bool cascading);
// BuildAddressMenu from the stored "Local4PUM".
[[nodiscard]] AddressMenu BuildAddressMenu(bool cascading);

// "Die Adresse a@b.example liegt in der Zwischenablage."
[[nodiscard]] QString OnClipboardText(const QString& address);

// What choosing an entry does: an address goes to the clipboard (cleared
// first), "&Öffnen" asks for the main window; "-" and "&Abbrechen" do nothing.
void ChooseMenuEntry(const AddressMenuEntry& entry, const std::function<void()>& showMainWindow);

} // namespace tarnpost
