// The note, given once per program, that its passwords are only scrambled in
// the settings file because no secret store was at hand, and how to get one.
// Whether it was given is kept in the program's settings ("_PasswortHinweis").
#pragma once

#include <QString>

namespace marelkon {

[[nodiscard]] QString ScrambledPasswordNoteText();

// Shows the note (information box) unless this program has shown it before.
void GiveScrambledPasswordNoteOnce();

} // namespace marelkon
