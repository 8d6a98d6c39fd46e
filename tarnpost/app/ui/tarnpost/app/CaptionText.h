// A control's caption as a screen reader says it: without the mnemonic mark.
#pragma once

#include <QString>

namespace tarnpost {

// "&Info" gives "Info", "A && B" gives "A & B".
[[nodiscard]] QString WithoutMnemonic(QString caption);

} // namespace tarnpost
