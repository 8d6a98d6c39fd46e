// The Messenger service's entry in the registry: its key under
// HKEY_LOCAL_MACHINE and its start type, through the foundation's registry
// routines.
#pragma once

#include <QString>
#include <QtGlobal>

namespace funkstille {

// "SYSTEM\CurrentControlSet\Services\Messenger" under HKEY_LOCAL_MACHINE.
[[nodiscard]] QString MessengerKey();

// The service start types that the switch reads and writes ("Start").
namespace StartType {
inline constexpr qint32 kAutomatic = 2;
inline constexpr qint32 kOnDemand = 3;
inline constexpr qint32 kDisabled = 4;
} // namespace StartType

// True when the service's key can be opened for reading.
[[nodiscard]] bool IsMessengerInstalled();

// True unless "Start" reads as 4 (disabled); a missing or unreadable value
// reads as 0 and so counts as enabled, as does the manual start type 3.
[[nodiscard]] bool IsMessengerEnabled();

// Writes "Start" as a DWORD, creating the key path when missing. Returns
// false when the write was refused (no right to write HKEY_LOCAL_MACHINE).
[[nodiscard]] bool SetMessengerStart(qint32 value);

} // namespace funkstille
