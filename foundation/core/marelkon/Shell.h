// Seam: open a document, folder, web address or mail address with the
// user's default handler.
#pragma once

#include "marelkon/Services.h"

#include <QString>

namespace marelkon {

namespace ShowCommand {
inline constexpr int kHide = 0;
inline constexpr int kNormal = 1;
inline constexpr int kMaximized = 3;
} // namespace ShowCommand

class Shell {
public:
    static constexpr const char* kSeamName = "Shell";
    virtual ~Shell() = default;

    // `target` is a local path, an address without scheme (a host name,
    // opened over http), or an URL with scheme (mailto:, http:, https:).
    // Failures are silent.
    virtual void Open(const QString& target, int showCommand) = 0;
};

template <>
Shell* DefaultService<Shell>();

// Opens `target`; a show command of 0 is replaced by 1 (normal).
void ShellOpen(const QString& target, int showCommand);

} // namespace marelkon
