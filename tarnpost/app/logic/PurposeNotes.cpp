/*
 * Keeps the user's purpose notes as entries of address, tab and cleaned note, stored together in
 * one scrambled setting with carriage returns between entries. Lookups match addresses ignoring
 * case and take the first matching entry; NotesByAddress builds a case-folded map once and reuses
 * it until LoadPurposeNotes or SetPurposeNote drop it. Every change is saved at once, and text
 * outside Windows-1252 is refused with an error message instead.
 */
#include "tarnpost/app/PurposeNotes.h"

#include "marelkon/Dialogs.h"
#include "marelkon/TextConstants.h"
#include "marelkon/Windows1252.h"
#include "tarnpost/app/ScrambledSetting.h"
#include "tarnpost/app/SettingNames.h"

namespace tarnpost {

namespace {

const QString kWhat = QStringLiteral("Der Verwendungszweck");

QString Entry(const QString& address, const QString& purpose) {
    // Cleaning the note keeps the tab as the only separator inside an entry and the carriage
    // return only between entries.
    return address + marelkon::kTab + CleanPurposeText(purpose);
}

} // namespace

QString CleanPurposeText(const QString& text) {
    QString cleaned = text;
    for (QChar& ch : cleaned) {
        // E.g. "Shop\r\nPost" becomes "Shop  Post" here and "Shop Post" after the replace; three
        // blanks in a row still leave two.
        if (ch == u'\r' || ch == u'\n' || ch == u'\t') {
            ch = u' ';
        }
    }
    // QString::replace scans once, left to right, without overlapping.
    cleaned.replace(QStringLiteral("  "), QStringLiteral(" "));
    return cleaned;
}

void PurposeNotes::LoadPurposeNotes() {
    const QString stored = LoadScrambledSetting(SettingName::kPurposeNotes);
    // An empty store gives no entries rather than one empty entry.
    entries_ = stored.isEmpty() ? QStringList() : stored.split(marelkon::kCR);
    byAddress_.reset();
}

void PurposeNotes::SavePurposeNotes() const {
    SaveScrambledSetting(SettingName::kPurposeNotes, entries_.join(marelkon::kCR), kWhat);
}

int PurposeNotes::FindPurposeNote(const QString& address) const {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const QString& entry = entries_.at(i);
        // Compares only the text before the first tab; an entry without a tab is compared whole.
        const QStringView entryAddress = QStringView(entry).left(entry.indexOf(marelkon::kTab));
        if (entryAddress.compare(address, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const QHash<QString, QString>& PurposeNotes::NotesByAddress() const {
    if (byAddress_) {
        return *byAddress_;
    }
    QHash<QString, QString> notes;
    notes.reserve(entries_.size());
    for (const QString& entry : entries_) {
        const qsizetype tab = entry.indexOf(marelkon::kTab);
        // The key is case-folded, so a lookup has to fold the address the same way.
        const QString address = entry.left(tab).toCaseFolded();
        // The first entry of an address counts, as in FindPurposeNote.
        if (!notes.contains(address)) {
            notes.insert(address, tab < 0 ? QString() : entry.mid(tab + 1));
        }
    }
    byAddress_ = std::move(notes);
    return *byAddress_;
}

bool PurposeNotes::SetPurposeNote(const QString& address, const QString& purpose) {
    const QString entry = Entry(address, purpose);
    if (!marelkon::IsWindows1252Text(entry)) {
        marelkon::MessageBox(UnstorableTextMessage(kWhat, entry),
                             marelkon::MessageStyle::kCritical);
        return false;
    }
    const int index = FindPurposeNote(address);
    if (index < 0) {
        // A new address is appended; a known one keeps its place and gets the new entry, address
        // spelling included.
        entries_.append(entry);
    } else {
        entries_[index] = entry;
    }
    // The cached map is dropped before saving, so the next NotesByAddress sees the change.
    byAddress_.reset();
    SavePurposeNotes();
    return true;
}

QString PurposeNotes::PurposeNoteText(const QString& address) const {
    const int index = FindPurposeNote(address);
    if (index < 0) {
        // No entry gives a German hint naming the address instead of a note.
        return QStringLiteral("(Für ") + address +
               QStringLiteral(" wurde kein Verwendungszweck angegeben)");
    }
    // Everything after the first TAB; empty when the entry has none.
    const QString& entry = entries_.at(index);
    const qsizetype tab = entry.indexOf(marelkon::kTab);
    return tab < 0 ? QString() : entry.mid(tab + 1);
}

void PurposeNotes::ShowPurposeNote(const QString& address, StatusLine& status) const {
    status.SetStatusText(PurposeNoteText(address));
}

bool CheckPurposeNoteStorable(const QString& address, const QString& purpose) {
    // The same check as SetPurposeNote, with the same message, but nothing is stored, so it can
    // run before anything changes.
    const QString entry = Entry(address, purpose);
    if (marelkon::IsWindows1252Text(entry)) {
        return true;
    }
    marelkon::MessageBox(UnstorableTextMessage(kWhat, entry), marelkon::MessageStyle::kCritical);
    return false;
}

} // namespace tarnpost
