// Shell backend: QDesktopServices. Local paths open as files, addresses with
// a scheme as they are, host names without one over http.
#pragma once

#include "marelkon/Shell.h"

#include <QUrl>

namespace marelkon {

class DesktopShell final : public Shell {
public:
    void Open(const QString& target, int showCommand) override;
    [[nodiscard]] static QUrl UrlFor(const QString& target);
};

} // namespace marelkon
