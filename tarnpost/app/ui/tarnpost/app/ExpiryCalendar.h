// The calendar of the pages "Neu" (MyCal) and "Ändern" (MyChgCal): a
// QCalendarWidget that also knows the state "no day chosen" (Day() == 0).
//
// Year() and Month() are those of the shown page; Day() is the chosen day
// when it lies in that month, else 0. So a calendar set without a day, or
// paged by the user to another month, shows no highlighted day until the user
// picks one (paging back shows the chosen day again). Click() is emitted
// once whenever the user picks a day, by mouse or keyboard, never when the
// program sets the date.
//
// Only days from tomorrow on can be chosen (the range is renewed whenever
// the calendar is shown); a date set outside the range leaves no day chosen.
#pragma once

#include "tarnpost/app/Calendar.h"

#include <QCalendarWidget>

namespace tarnpost {

class ExpiryCalendar final : public QCalendarWidget, public Calendar {
    Q_OBJECT
public:
    explicit ExpiryCalendar(QWidget* parent = nullptr);

    [[nodiscard]] int Year() const override;
    [[nodiscard]] int Month() const override;
    [[nodiscard]] int Day() const override;
    void SetDate(int year, int month, int day) override;

    // Days before `earliest` can no longer be chosen.
    void SetEarliestDate(QDate earliest);

    // Wide enough for the German day names ("Mo.", "Di.", ...) in every column.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // The user picked a day (the classic calendar's Click event).
    void Click();

private:
    void UserSelected();
    void UserClicked(QDate date);
    void PageChanged();
    void Choose(QDate date);
    void ShowChosenDay();
    [[nodiscard]] bool InRange(QDate date) const;
    void NameNavigation();

    QDate chosen_; // null while no day has been chosen
    bool settingFromCode_ = false;
    // The date whose Click the selection change has already sent; the mouse
    // click that caused it must not send another.
    QDate clickSentFor_;
};

} // namespace tarnpost
