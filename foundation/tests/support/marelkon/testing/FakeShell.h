// Shell for tests: records what would have been opened.
#pragma once

#include "marelkon/Shell.h"

#include <QList>

namespace marelkon::testing {

class FakeShell final : public Shell {
public:
    struct Opened {
        QString target;
        int showCommand = 0;
    };
    void Open(const QString& target, int showCommand) override {
        opened.append({target, showCommand});
    }
    QList<Opened> opened;
};

} // namespace marelkon::testing
