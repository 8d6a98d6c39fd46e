// Seam: the system clipboard (clear, set text).
#pragma once

#include "marelkon/Services.h"

#include <QString>

namespace marelkon {

class Clipboard {
public:
    static constexpr const char* kSeamName = "Clipboard";
    virtual ~Clipboard() = default;
    virtual void Clear() = 0;
    virtual void SetText(const QString& text) = 0;
};

template <>
Clipboard* DefaultService<Clipboard>();

// Clears the clipboard, then puts `text` on it.
void PutOnClipboard(const QString& text);

} // namespace marelkon
