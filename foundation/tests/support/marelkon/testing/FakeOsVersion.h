// Operating-system version for tests; Windows XP (5.1.2600, NT) unless set.
#pragma once

#include "marelkon/OsVersion.h"

namespace marelkon::testing {

// Each accessor returns its public field as it stands, so a test changes a field, say major = 6,
// before the code under test reads it; nothing checks that the fields fit together.
class FakeOsVersion final : public OsVersion {
public:
    int major = 5;
    int minor = 1;
    int build = 2600;
    int platform = PlatformId::kWindowsNt;
    QString name = QStringLiteral("Windows");

    int Major() const override { return major; }
    int Minor() const override { return minor; }
    int Build() const override { return build; }
    int Platform() const override { return platform; }
    QString Name() const override { return name; }
};

} // namespace marelkon::testing
