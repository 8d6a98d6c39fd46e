/*
 * Builds the tray menu of addresses from the saved space-separated address string. Words are
 * sorted, lowercased, and numbered from 1 in sorted order. They either go flat into the entries or
 * into groups by first character, with empty groups dropped. In both modes the top-level entries
 * end with separator, open and cancel. ChooseMenuEntry puts an address on the clipboard or calls
 * showMainWindow for open.
 */
#include "tarnpost/app/AddressMenu.h"

#include "marelkon/Clipboard.h"
#include "tarnpost/app/AddressListText.h"

#include <algorithm>

namespace tarnpost {

namespace {

const QList<AddressMenuEntry>& ClosingEntries() {
    static const QList<AddressMenuEntry> closing{
        {QStringLiteral("-"), MenuTag::kSeparator},
        {QStringLiteral("&Öffnen"), MenuTag::kOpen},
        {QStringLiteral("&Abbrechen"), MenuTag::kCancel},
    };
    return closing;
}

} // namespace

qsizetype AddressMenu::DefaultEntryIndex() const {
    // The closing entries are the last three; "&Öffnen" is the middle one.
    const qsizetype index = entries.size() - 2;
    Q_ASSERT(index >= 0 && entries.at(index).tag == MenuTag::kOpen);
    return index;
}

const AddressMenuEntry& AddressMenu::DefaultEntry() const {
    return entries.at(DefaultEntryIndex());
}

int AddressGroup(const QString& caption) {
    if (caption.isEmpty()) {
        return 1;
    }
    // Subtracting 63 maps 'A' (65) to 2 through 'Z' (90) to 27, and toUpper lets "m" land in group
    // 14. Digits and anything else below 2 or above kAddressGroupCount fall into group 1.
    const int group = static_cast<int>(caption.at(0).toUpper().unicode()) - 63;
    return group < 2 || group > kAddressGroupCount ? 1 : group;
}

QString AddressGroupCaption(int group) {
    if (group <= 1) {
        return QStringLiteral("&0-9");
    }
    // Inverse of AddressGroup for letters: group 14 gives 'A' + 12, the caption "&M".
    return u'&' + QChar(static_cast<char16_t>(u'A' + group - 2));
}

QStringList SortStrings(QStringList words) {
    // QString's operator< compares code unit by code unit, like the classic
    // binary comparison; stable_sort keeps equal words in their order, as the
    // bubble sort that swaps only strictly greater neighbours does.
    std::stable_sort(words.begin(), words.end());
    return words;
}

AddressMenu BuildAddressMenu(const QString& menuAddresses, bool cascading) {
    AddressMenu menu;
    menu.cascading = cascading;
    // Sorting runs on the original case before lowercasing, so capitalised words come before
    // lowercase ones; duplicates are kept.
    const QStringList words = SortStrings(menuAddresses.split(u' ', Qt::SkipEmptyParts));

    QList<AddressMenuGroup> groups(kAddressGroupCount);
    int position = 0;
    for (const QString& word : words) {
        // position counts across all groups, so each tag is the word's rank in the full sorted
        // list, even when cascading.
        AddressMenuEntry entry{word.toLower(), ++position};
        if (!cascading) {
            menu.entries.append(std::move(entry));
            continue;
        }
        const int group = AddressGroup(entry.caption);
        groups[group - 1].entries.append(std::move(entry));
    }
    if (cascading) {
        for (int group = 1; group <= kAddressGroupCount; ++group) {
            AddressMenuGroup& slot = groups[group - 1];
            // Groups without entries are left out, and the rest are appended in ascending group
            // order.
            if (!slot.entries.isEmpty()) {
                slot.group = group;
                slot.caption = AddressGroupCaption(group);
                menu.groups.append(std::move(slot));
            }
        }
    }
    menu.entries.append(ClosingEntries());
    return menu;
}

AddressMenu BuildAddressMenu(bool cascading) {
    return BuildAddressMenu(LoadMenuAddresses(), cascading);
}

void ChooseMenuEntry(const AddressMenuEntry& entry, const std::function<void()>& showMainWindow) {
    if (entry.IsAddress()) {
        marelkon::PutOnClipboard(entry.caption);
    } else if (entry.tag == MenuTag::kOpen && showMainWindow) {
        showMainWindow();
    }
}

} // namespace tarnpost

namespace tarnpost {

QString OnClipboardText(const QString& address) {
    return QStringLiteral("Die Adresse ") + address +
           QStringLiteral(" liegt in der Zwischenablage.");
}

} // namespace tarnpost
