// A clock the test sets and moves forward by hand.
#pragma once

#include "dienst/Clock.h"

namespace tarnpost::service::testing {

class ManualClock final : public Clock {
public:
    // Midday, so that moving by whole days never crosses midnight by accident.
    explicit ManualClock(QDateTime start = QDateTime(QDate(2030, 6, 14), QTime(12, 0)))
        : now_(std::move(start)) {}

    [[nodiscard]] QDateTime Now() const override { return now_; }
    void Set(const QDateTime& now) { now_ = now; }
    void AdvanceSeconds(qint64 seconds) { now_ = now_.addSecs(seconds); }
    void AdvanceDays(qint64 days) { now_ = now_.addDays(days); }
    [[nodiscard]] QDate Today() const { return now_.date(); }

private:
    QDateTime now_;
};

} // namespace tarnpost::service::testing
