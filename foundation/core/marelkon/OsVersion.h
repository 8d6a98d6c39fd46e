// Seam and routines: the operating system's version, packed as the programs
// expect it: major in bits 31..24, minor in 23..16, build in 15..0. On Linux
// the kernel's release numbers take the place of Windows' (6.1.0 -> 6.1.0).
#pragma once

#include "marelkon/Services.h"

#include <QString>

namespace marelkon {

namespace PlatformId {
inline constexpr int kWin32s = 0;
inline constexpr int kWindows9x = 1;
inline constexpr int kWindowsNt = 2;
} // namespace PlatformId

class OsVersion {
public:
    static constexpr const char* kSeamName = "OsVersion";
    virtual ~OsVersion() = default;
    virtual int Major() const = 0;
    virtual int Minor() const = 0;
    virtual int Build() const = 0;
    virtual int Platform() const = 0; // PlatformId
    // "Windows", "Linux": the system's name for texts that state it.
    virtual QString Name() const = 0;
};

// The running kernel's release ("6.1.0-18-amd64" -> 6, 1, 0), platform NT.
class KernelOsVersion final : public OsVersion {
public:
    KernelOsVersion();
    int Major() const override { return major_; }
    int Minor() const override { return minor_; }
    int Build() const override { return build_; }
    int Platform() const override { return PlatformId::kWindowsNt; }
    QString Name() const override { return QStringLiteral("Linux"); }

private:
    int major_ = 0;
    int minor_ = 0;
    int build_ = 0;
};

template <>
OsVersion* DefaultService<OsVersion>();

[[nodiscard]] quint32 PackVersion(int major, int minor, int build);
[[nodiscard]] quint32 GetWindowsVersion();
// "major.minor.build" of a packed version, e.g. 5.1.2600.
[[nodiscard]] QString WindowsVersionText(quint32 packed);
[[nodiscard]] QString WindowsVersionText();
[[nodiscard]] bool IsWinNT();
[[nodiscard]] QString OperatingSystemName();

} // namespace marelkon
