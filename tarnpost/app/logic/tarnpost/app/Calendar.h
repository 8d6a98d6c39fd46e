// A calendar as the pages "Neu" and "Ändern" use it: a shown year and month
// and the chosen day, which is 0 while no day of that month is chosen.
//
// The widget (ExpiryCalendar) and the in-memory CalendarModel implement the
// same interface, so the date rules work on either.
#pragma once

#include <QDate>

namespace tarnpost {

class Calendar {
public:
    virtual ~Calendar() = default;

    [[nodiscard]] virtual int Year() const = 0;
    [[nodiscard]] virtual int Month() const = 0;
    // The chosen day of the shown month; 0 when none is chosen.
    [[nodiscard]] virtual int Day() const = 0;
    // Shows `year` and `month` and chooses `day`, or no day when it is 0. The
    // caller passes a day that exists in that month.
    virtual void SetDate(int year, int month, int day) = 0;

    // The chosen date; a null date while no day is chosen.
    [[nodiscard]] QDate Value() const;
    // Chooses `date`; a null date leaves the shown month with no day chosen.
    void SetValue(const QDate& date);
    // Another year; month and day stay (29 February becomes the 28th in a year
    // that has none).
    void SetYear(int year);
};

class CalendarModel final : public Calendar {
public:
    explicit CalendarModel(const QDate& initial);

    [[nodiscard]] int Year() const override { return year_; }
    [[nodiscard]] int Month() const override { return month_; }
    [[nodiscard]] int Day() const override { return day_; }
    void SetDate(int year, int month, int day) override;

private:
    int year_;
    int month_;
    int day_;
};

} // namespace tarnpost
