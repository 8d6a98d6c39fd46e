// Shows a PasswordSetting in its line edit: at once when it is loaded,
// otherwise the field waits, disabled and saying so, until the secret store
// answers. Filling it fires no change handler: the text is stored already.
#pragma once

#include <functional>

class QLineEdit;

namespace marelkon {

class PasswordSetting;

// `filled` runs after the text is in the field (at once when it is loaded).
void FillPasswordField(QLineEdit* field, PasswordSetting& password,
                       std::function<void()> filled = {});

} // namespace marelkon
