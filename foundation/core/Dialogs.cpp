#include "marelkon/Dialogs.h"

namespace marelkon {

// Real dialogs need a display; the program installs them.
template <>
Dialogs* DefaultService<Dialogs>() {
    return nullptr;
}

int MessageBox(const QString& text, int style) {
    return Service<Dialogs>().MessageBox(text, style);
}

} // namespace marelkon
