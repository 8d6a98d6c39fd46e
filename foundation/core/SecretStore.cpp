#include "marelkon/SecretStore.h"

namespace marelkon {

// Only a program that installs a backend keeps its passwords there.
template <>
SecretStore* DefaultService<SecretStore>() {
    return nullptr;
}

} // namespace marelkon
