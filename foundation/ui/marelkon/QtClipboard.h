// Clipboard backend: QClipboard.
#pragma once

#include "marelkon/Clipboard.h"

namespace marelkon {

class QtClipboard final : public Clipboard {
public:
    void Clear() override;
    void SetText(const QString& text) override;
};

} // namespace marelkon
