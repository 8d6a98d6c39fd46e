/*
 * Reports the operating system version through the `OsVersion` service, whose default instance
 * parses the kernel version string. Versions are packed into one 32-bit value, which is turned
 * back into "major.minor.build" text.
 */
#include "marelkon/OsVersion.h"

#include "marelkon/NumberConversion.h"

#include <QStringList>
#include <QSysInfo>

namespace marelkon {

KernelOsVersion::KernelOsVersion() {
    // "6.1.0-18-amd64": the three leading numbers.
    const QStringList parts = QSysInfo::kernelVersion().split(u'.');
    const auto number = [&](int i) {
        // Each part is read up to its first non-digit, so "0-18-amd64" gives 0. A missing part
        // gives 0.
        return i < parts.size() ? static_cast<int>(LeadingDigitsValue(parts[i])) : 0;
    };
    major_ = number(0);
    minor_ = number(1);
    build_ = number(2);
}

template <>
OsVersion* DefaultService<OsVersion>() {
    static KernelOsVersion instance;
    return &instance;
}

// The layout is major in bits 24–31, minor in 16–23 and build in 0–15, with extra bits masked off.
// For example, 6, 1, 7601 packs to 0x06011DB1, which `WindowsVersionText` shows as "6.1.7601".
quint32 PackVersion(int major, int minor, int build) {
    return (static_cast<quint32>(major & 0xFF) << 24) | (static_cast<quint32>(minor & 0xFF) << 16) |
           static_cast<quint32>(build & 0xFFFF);
}

quint32 GetWindowsVersion() {
    const OsVersion& os = Service<OsVersion>();
    if (os.Platform() == PlatformId::kWindows9x) {
        // That family keeps major and minor in the build field's high word.
        return static_cast<quint32>(os.Build());
    }
    return PackVersion(os.Major(), os.Minor(), os.Build());
}

QString WindowsVersionText(quint32 packed) {
    return QStringLiteral("%1.%2.%3")
        .arg(packed >> 24)
        .arg((packed >> 16) & 0xFF)
        .arg(packed & 0xFFFF);
}

QString WindowsVersionText() {
    return WindowsVersionText(GetWindowsVersion());
}

QString OperatingSystemName() {
    return Service<OsVersion>().Name();
}

bool IsWinNT() {
    return Service<OsVersion>().Platform() == PlatformId::kWindowsNt;
}

} // namespace marelkon
