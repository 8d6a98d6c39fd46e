// Expiry dates: the default date, the wire form DD.MM.YY and the calendars'
// rules and texts.
//
// The wire form is day and month with two digits each and the last two digits
// of the year, separated by "."; a year is read back as 2000 plus its two
// digits. The empty text means no expiry date.
#pragma once

#include "tarnpost/app/Calendar.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

namespace tarnpost {

// One calendar month after `today`; a day that the next month lacks becomes
// its last day (31 January gives the end of February).
[[nodiscard]] QDate DefaultExpiryDate(const QDate& today);

// The range the calendars offer: from the day after `today` (the service
// refuses today and earlier: it would purge the address at once) to the last
// day the wire form can carry.
[[nodiscard]] QDate EarliestExpiryDate(const QDate& today);
[[nodiscard]] QDate LatestExpiryDate();

// CalendarToWireDate: "05.03.04" for 5 March 2004.
[[nodiscard]] QString CalendarToWireDate(const Calendar& calendar);
[[nodiscard]] QString WireDate(const QDate& date);

// The date of a wire date: three parts of one or two digits each that make a
// real date in 2000 to 2099; nothing for any other text.
[[nodiscard]] std::optional<QDate> ParseWireDate(const QString& text);

// SetCalendarFromWireDate: chooses the date of `wireDate`. A text that is not
// a wire date chooses DefaultExpiryDate(today) instead and gives false.
bool SetCalendarFromWireDate(Calendar& calendar, const QString& wireDate, const QDate& today);

// The click rule of both calendars: a year before 2000 becomes 2000, month and
// day stay.
void ApplyYear2000Rule(Calendar& calendar);

// NewAddressExpiry: empty when no expiry is wanted, else the calendar's wire
// date.
[[nodiscard]] QString NewAddressExpiry(bool expiryWanted, const Calendar& calendar);

// UpdateVerfallLabel: the explanation of the chosen date, in the short date
// format of `locale` (CR line ends).
[[nodiscard]] QString VerfallLabelText(const QDate& date, const QLocale& locale = QLocale());

// AskForCalendarDay: tells the user that a day must be chosen (information
// icon, OK).
void AskForCalendarDay();

// The day check before "add" and "date": true when the calendar has a day
// chosen; otherwise AskForCalendarDay and false.
bool ConfirmCalendarDay(const Calendar& calendar);

} // namespace tarnpost
