/*
 * Reads and writes a calendar's year, month and day as one QDate, with day 0 meaning no day
 * chosen; CalendarModel keeps the three numbers that SetDate writes.
 */
#include "tarnpost/app/Calendar.h"

#include <algorithm>

namespace tarnpost {

QDate Calendar::Value() const {
    return Day() == 0 ? QDate() : QDate(Year(), Month(), Day());
}

void Calendar::SetValue(const QDate& date) {
    if (date.isValid()) {
        SetDate(date.year(), date.month(), date.day());
    } else {
        SetDate(Year(), Month(), 0);
    }
}

void Calendar::SetYear(int year) {
    // The day is clamped to the month in the new year, e.g. 29 February moved to 2025 becomes 28.
    const int day = Day() == 0 ? 0 : std::min(Day(), QDate(year, Month(), 1).daysInMonth());
    SetDate(year, Month(), day);
}

CalendarModel::CalendarModel(const QDate& initial)
    : year_(initial.year())
    , month_(initial.month())
    , day_(initial.day()) {}

void CalendarModel::SetDate(int year, int month, int day) {
    year_ = year;
    month_ = month;
    day_ = day;
}

} // namespace tarnpost
