// Values stored in scrambled form: the menu's address list and the purpose
// notes. (The passwords are marelkon::PasswordSettings.)
//
// The scrambled form carries only characters of the 8-bit code page. A text
// with any other character is refused where it would be stored: nothing is
// written, the stored value stays as it was, and the user is told which
// characters cannot be kept (critical box, OK).
#pragma once

#include <QString>

namespace tarnpost {

// Scrambles `plainText` and stores it as `key`. `what` names the value for the
// refusal message ("Das Passwort"). False when refused. The text that is
// stored already is not written again.
bool SaveScrambledSetting(const QString& key, const QString& plainText, const QString& what);

// The plain text of the stored value `key`; `defaultText`, unchanged, when the
// value does not exist.
[[nodiscard]] QString LoadScrambledSetting(const QString& key, const QString& defaultText = {});

// The message of a refusal.
[[nodiscard]] QString UnstorableTextMessage(const QString& what, const QString& plainText);

} // namespace tarnpost
