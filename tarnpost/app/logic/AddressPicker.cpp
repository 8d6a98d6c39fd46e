#include "tarnpost/app/AddressPicker.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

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

// How well a word fits an entry (address, TAB, note, case-folded), best
// first: at the start of the address; as a whole part of it (parts are
// parted by "-", ".", "_", "@" and where letters and digits meet); at the
// start of a part; anywhere in the address; in the note only. Within a rank
// a match nearer the address's start fits better.
enum MatchRank { kAddressStart, kWholePart, kPartStart, kInAddress, kInNote, kNoMatch };

bool IsPartBoundary(const QString& text, qsizetype at) {
    if (at <= 0 || at >= text.size()) {
        return true;
    }
    const QChar before = text.at(at - 1);
    const QChar after = text.at(at);
    return !before.isLetterOrNumber() || !after.isLetterOrNumber() ||
           before.isDigit() != after.isDigit();
}

// Rank and position in one number: smaller fits better.
qint64 MatchKey(const QString& folded, const QString& word) {
    constexpr qint64 kRankStep = qint64{1} << 32;
    const qsizetype noteStart = folded.indexOf(u'\t');
    qint64 best = kNoMatch * kRankStep;
    for (qsizetype at = folded.indexOf(word); at >= 0; at = folded.indexOf(word, at + 1)) {
        if (noteStart >= 0 && at > noteStart) {
            return std::min(best, kInNote * kRankStep);
        }
        int rank = kInAddress;
        if (at == 0) {
            rank = kAddressStart;
        } else if (IsPartBoundary(folded, at)) {
            rank = IsPartBoundary(folded, at + word.size()) ? kWholePart : kPartStart;
        }
        best = std::min(best, rank * kRankStep + at);
    }
    return best;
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
    if (words.isEmpty()) {
        matches.resize(entries.size());
        std::iota(matches.begin(), matches.end(), 0);
        return matches;
    }
    // The first word orders the matches; the others only filter.
    constexpr qint64 kNoMatchKey = qint64{kNoMatch} << 32;
    QList<std::pair<qint64, int>> found;
    for (int i = 0; i < entries.size(); ++i) {
        const QString& folded = entries.at(i).folded;
        const qint64 key = MatchKey(folded, words.first());
        if (key < kNoMatchKey &&
            std::all_of(words.begin() + 1, words.end(),
                        [&folded](const QString& word) { return folded.contains(word); })) {
            found.append({key, i});
        }
    }
    std::sort(found.begin(), found.end()); // by key, then by the list's order
    matches.reserve(found.size());
    for (const auto& [key, i] : found) {
        matches.append(i);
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
