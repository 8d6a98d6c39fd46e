/*
 * Reads and writes the Messenger service's key under the local machine root through the marelkon
 * registry calls; the key path is built afresh on each call.
 */
#include "MessengerRegistry.h"

#include "marelkon/Registry.h"

namespace funkstille {

namespace {

constexpr auto kRoot = marelkon::RegistryRoot::LocalMachine;

QString StartValueName() {
    return QStringLiteral("Start");
}

} // namespace

QString MessengerKey() {
    return QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Messenger");
}

bool IsMessengerInstalled() {
    return marelkon::RegKeyExists(kRoot, MessengerKey());
}

bool IsMessengerEnabled() {
    // Any value but 4 counts as enabled: 2, 3 and whatever RegReadDword returns for a value it
    // cannot read.
    return marelkon::RegReadDword(kRoot, MessengerKey(), StartValueName()) !=
           static_cast<quint32>(StartType::kDisabled);
}

bool SetMessengerStart(qint32 value) {
    // The signed start type is converted to an unsigned DWORD for writing.
    return marelkon::RegWriteDword(kRoot, MessengerKey(), StartValueName(),
                                   static_cast<quint32>(value));
}

} // namespace funkstille
