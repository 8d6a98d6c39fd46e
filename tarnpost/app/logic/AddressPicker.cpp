#include "tarnpost/app/AddressPicker.h"

#include <QStringList>

#include <algorithm>

namespace tarnpost {

namespace {

void AddEntries(QList<PickerEntry>& entries, const QList<AddressMenuEntry>& menuEntries,
                const QHash<QString, QString>& notes) {
    for (const AddressMenuEntry& entry : menuEntries) {
        if (!entry.IsAddress()) {
            continue;
        }
        PickerEntry picked;
        picked.address = entry.caption;
        picked.note = notes.value(entry.caption.toCaseFolded());
        picked.folded = (picked.address + u'\t' + picked.note).toCaseFolded();
        entries.append(std::move(picked));
    }
}

} // namespace

QList<PickerEntry> PickerEntries(const AddressMenu& menu, const QHash<QString, QString>& notes) {
    QList<PickerEntry> entries;
    for (const AddressMenuGroup& group : menu.groups) {
        AddEntries(entries, group.entries, notes);
    }
    AddEntries(entries, menu.entries, notes);
    return entries;
}

QList<int> FilterPickerEntries(const QList<PickerEntry>& entries, const QString& filter) {
    const QStringList words = filter.toCaseFolded().split(u' ', Qt::SkipEmptyParts);
    QList<int> matches;
    matches.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QString& folded = entries.at(i).folded;
        if (std::all_of(words.begin(), words.end(),
                        [&folded](const QString& word) { return folded.contains(word); })) {
            matches.append(i);
        }
    }
    return matches;
}

bool MenuFitsScreen(const AddressMenu& menu, int rowsThatFit) {
    qsizetype rows = menu.entries.size() + menu.groups.size();
    for (const AddressMenuGroup& group : menu.groups) {
        rows = std::max(rows, group.entries.size());
    }
    return rows <= rowsThatFit;
}

} // namespace tarnpost
