// The question before the deletion walk: deleting is final (a deleted address
// stays reserved for good), so the user confirms the number of ticked
// addresses first, with "Nein" as the default answer.
#pragma once

#include <QString>

namespace tarnpost {

// The question's text for `count` ticked addresses (1 or more, CR line ends).
[[nodiscard]] QString DeleteQuestionText(int count);

// Asks through the dialog seam (style 292: question, Yes and No, No the
// default); true when the user answered Yes.
[[nodiscard]] bool ConfirmDeletion(int count);

} // namespace tarnpost
