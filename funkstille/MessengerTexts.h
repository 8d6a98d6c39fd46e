// Funkstille's own texts, as templates for marelkon::FormatMessage ("\n"
// becomes a carriage return).
#pragma once

#include <QString>

namespace funkstille::texts {

// Status texts of the three states.
[[nodiscard]] QString Enabled();      // "Warnung: ..."
[[nodiscard]] QString Disabled();     // "Hinweis: ..."
[[nodiscard]] QString NotInstalled(); // "Gute Nachrichten: ..."

// Captions of the toggle button, by state index (0 enabled, 1 disabled).
[[nodiscard]] QString DisableCaption(); // "Net-Popups &deaktivieren"
[[nodiscard]] QString EnableCaption();  // "Net-Popups &aktivieren"

// The question on closing after a change.
[[nodiscard]] QString RestartQuestion();

// The start type could not be written (no right to change the system's
// settings).
[[nodiscard]] QString WriteRefused();

} // namespace funkstille::texts
