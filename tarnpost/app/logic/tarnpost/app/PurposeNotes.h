// Purpose notes: what the user gave each of his addresses out for, kept on
// this computer only.
//
// Each entry is the address, one TAB and the cleaned purpose text; an address
// has one entry at most (compared ignoring case) and entries are never
// removed. Stored as "VZ": the entries joined by CR, scrambled. A cleaned text
// holds no CR and no TAB, so the two separators stay unambiguous.
#pragma once

#include "tarnpost/app/StatusLine.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnpost {

// CR, LF and TAB become blanks; then every pair of blanks becomes one blank
// in a single left-to-right pass (three or four blanks in a row become two).
[[nodiscard]] QString CleanPurposeText(const QString& text);

class PurposeNotes {
public:
    // Reads "VZ" (absent: no notes).
    void LoadPurposeNotes();
    // Stores all entries as "VZ".
    void SavePurposeNotes() const;

    // The entry whose address part equals `address` ignoring case; -1 when
    // there is none.
    [[nodiscard]] int FindPurposeNote(const QString& address) const;

    // Adds or replaces the note of `address` and stores all notes. A note
    // with characters that cannot be stored is refused with a message and
    // changes nothing; then false.
    bool SetPurposeNote(const QString& address, const QString& purpose);

    // The note of `address`, or "(Für <address> wurde kein Verwendungszweck
    // angegeben)" when it has none.
    [[nodiscard]] QString PurposeNoteText(const QString& address) const;

    // PurposeNoteText in the status line.
    void ShowPurposeNote(const QString& address, StatusLine& status) const;

    [[nodiscard]] const QStringList& Entries() const { return entries_; }
    // Every note by its address, case-folded: for looking up thousands at
    // once. Kept until the notes change.
    [[nodiscard]] const QHash<QString, QString>& NotesByAddress() const;

private:
    QStringList entries_;
    mutable std::optional<QHash<QString, QString>> byAddress_;
};

// Before "add" is sent: true when the note of `address` with `purpose` can be
// stored; otherwise the user is told which characters to change (the same
// message as SetPurposeNote's refusal) and false.
bool CheckPurposeNoteStorable(const QString& address, const QString& purpose);

} // namespace tarnpost
