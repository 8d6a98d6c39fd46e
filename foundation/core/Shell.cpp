#include "marelkon/Shell.h"

namespace marelkon {

// Opening documents needs the desktop; the program installs the backend.
template <>
Shell* DefaultService<Shell>() {
    return nullptr;
}

void ShellOpen(const QString& target, int showCommand) {
    Service<Shell>().Open(target,
                          showCommand == ShowCommand::kHide ? ShowCommand::kNormal : showCommand);
}

} // namespace marelkon
