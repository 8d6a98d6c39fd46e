#include "marelkon/Clipboard.h"

namespace marelkon {

// The clipboard needs a display; the program installs the backend.
template <>
Clipboard* DefaultService<Clipboard>() {
    return nullptr;
}

void PutOnClipboard(const QString& text) {
    Clipboard& clipboard = Service<Clipboard>();
    clipboard.Clear();
    clipboard.SetText(text);
}

} // namespace marelkon
