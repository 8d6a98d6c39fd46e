// Clipboard for tests: never touches the real clipboard owner.
#pragma once

#include "marelkon/Clipboard.h"

#include <QStringList>

namespace marelkon::testing {

class FakeClipboard final : public Clipboard {
public:
    void Clear() override {
        text.clear();
        ++clears;
    }
    void SetText(const QString& newText) override {
        text = newText;
        history.append(newText);
    }
    QString text;
    QStringList history;
    int clears = 0;
};

} // namespace marelkon::testing
