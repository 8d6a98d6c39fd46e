/*
 * Converts expiry dates between QDate, the calendar and the text form "DD.MM.YY", whose two-digit
 * years count from 2000. Parsing falls back to the default date of one month ahead, the latest
 * date is the end of 2099, and the dialog helpers ask for a day until the calendar has one.
 */
#include "tarnpost/app/ExpiryDates.h"

#include "marelkon/Dialogs.h"
#include "marelkon/MessageTemplates.h"

#include <QRegularExpression>

namespace tarnpost {

namespace {

constexpr int kCentury = 2000;

QString TwoDigits(int number) {
    // Zero-padded to two places, e.g. 7 gives "07".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

QDate DefaultExpiryDate(const QDate& today) {
    return today.addMonths(1);
}

QDate EarliestExpiryDate(const QDate& today) {
    return today.addDays(1);
}

QDate LatestExpiryDate() {
    return {kCentury + 99, 12, 31};
}

QString CalendarToWireDate(const Calendar& calendar) {
    // Only the last two digits of the year are written, e.g. 5 March 2031 gives "05.03.31"; a
    // calendar without a day writes "00" for it.
    return TwoDigits(calendar.Day()) + u'.' + TwoDigits(calendar.Month()) + u'.' +
           QString::number(calendar.Year()).right(2);
}

QString WireDate(const QDate& date) {
    return TwoDigits(date.day()) + u'.' + TwoDigits(date.month()) + u'.' +
           QString::number(date.year()).right(2);
}

std::optional<QDate> ParseWireDate(const QString& text) {
    static const QRegularExpression wireForm(
        QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{1,2})$"));
    const QRegularExpressionMatch match = wireForm.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Day, month and year in that order, e.g. "5.3.27" gives 5 March 2027; "31.2.25" matches the
    // form but is no date, so it is refused.
    const QDate date(kCentury + match.captured(3).toInt(), match.captured(2).toInt(),
                     match.captured(1).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

bool SetCalendarFromWireDate(Calendar& calendar, const QString& wireDate, const QDate& today) {
    const std::optional<QDate> date = ParseWireDate(wireDate);
    // An unreadable date still sets the calendar, to the default, and only the return value tells
    // the two apart.
    calendar.SetValue(date.value_or(DefaultExpiryDate(today)));
    return date.has_value();
}

void ApplyYear2000Rule(Calendar& calendar) {
    // The two-digit form reads every year as 20YY, so earlier years are raised to 2000, keeping
    // the month and a day that fits.
    if (calendar.Year() < kCentury) {
        calendar.SetYear(kCentury);
    }
}

QString NewAddressExpiry(bool expiryWanted, const Calendar& calendar) {
    return expiryWanted ? CalendarToWireDate(calendar) : QString();
}

QString VerfallLabelText(const QDate& date, const QLocale& locale) {
    return marelkon::FormatMessage(
        QStringLiteral("Die neue Adresse wird zum %1 automatisch gelöscht.\\n\\n"
                       "3 Tage zuvor erhalten Sie eine Erinnerung."),
        locale.toString(date, QLocale::ShortFormat));
}

void AskForCalendarDay() {
    marelkon::MessageBox(QStringLiteral("Bitte geben Sie im Kalender noch den gewünschten Tag an."),
                         marelkon::MessageStyle::kInformation);
}

bool ConfirmCalendarDay(const Calendar& calendar) {
    if (calendar.Day() != 0) {
        return true;
    }
    AskForCalendarDay();
    return false;
}

} // namespace tarnpost
