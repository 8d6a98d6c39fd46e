// Seam: the current time. Expiry, reminders and the "just created" window
// read it here, so tests can set the time.
#pragma once

#include <QDateTime>

namespace tarnpost::service {

class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime Now() const = 0;
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

} // namespace tarnpost::service
