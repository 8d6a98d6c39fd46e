#include "tarnpost/app/ExpiryCalendar.h"

#include "tarnpost/app/ExpiryDates.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPalette>
#include <QScopedValueRollback>

namespace tarnpost {

ExpiryCalendar::ExpiryCalendar(QWidget* parent)
    : QCalendarWidget(parent)
    , chosen_(selectedDate()) {
    setDateRange(EarliestExpiryDate(QDate::currentDate()), LatestExpiryDate());
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setAccessibleName(QStringLiteral("Kalender"));
    NameNavigation();
    connect(this, &QCalendarWidget::selectionChanged, this, &ExpiryCalendar::UserSelected);
    connect(this, &QCalendarWidget::clicked, this, &ExpiryCalendar::UserClicked);
    connect(this, &QCalendarWidget::currentPageChanged, this, &ExpiryCalendar::PageChanged);
}

int ExpiryCalendar::Year() const {
    return yearShown();
}

int ExpiryCalendar::Month() const {
    return monthShown();
}

int ExpiryCalendar::Day() const {
    const bool shown =
        chosen_.isValid() && chosen_.year() == yearShown() && chosen_.month() == monthShown();
    return shown ? chosen_.day() : 0;
}

QSize ExpiryCalendar::sizeHint() const {
    return QCalendarWidget::sizeHint().expandedTo(minimumSizeHint());
}

QSize ExpiryCalendar::minimumSizeHint() const {
    // Seven day columns, each with the widest name and some air.
    constexpr int kColumns = 7;
    const int column = fontMetrics().horizontalAdvance(QStringLiteral("Mo.")) * 3 / 2 + 8;
    return QCalendarWidget::minimumSizeHint().expandedTo(QSize(column * kColumns, 0));
}

void ExpiryCalendar::SetDate(int year, int month, int day) {
    const QScopedValueRollback guard(settingFromCode_, true);
    clickSentFor_ = QDate();
    chosen_ = day == 0 ? QDate() : QDate(year, month, day);
    if (!InRange(chosen_)) {
        chosen_ = QDate(); // never a day the user cannot see chosen
    }
    if (chosen_.isValid()) {
        setSelectedDate(chosen_);
    }
    setCurrentPage(year, month);
    ShowChosenDay();
}

void ExpiryCalendar::NameNavigation() {
    // QCalendarWidget leaves its arrows (icons only) nameless for screen
    // readers; the month and year buttons are named by their text.
    static const struct {
        const char* objectName;
        const char* name;
    } kParts[] = {
        {"qt_calendar_prevmonth", "Vorheriger Monat"},
        {"qt_calendar_nextmonth", "Nächster Monat"},
        {"qt_calendar_yearedit", "Jahr"},
        {"qt_calendar_calendarview", "Tage des Monats"},
        {"qt_calendar_navigationbar", "Monat und Jahr"},
    };
    for (const auto& part : kParts) {
        if (auto* widget = findChild<QWidget*>(QLatin1String(part.objectName))) {
            widget->setAccessibleName(QString::fromUtf8(part.name));
            if (qobject_cast<QAbstractButton*>(widget) != nullptr) {
                widget->setToolTip(QString::fromUtf8(part.name));
            }
            // The year box's text field is what takes the keyboard.
            for (auto* field : widget->findChildren<QLineEdit*>()) {
                field->setAccessibleName(QString::fromUtf8(part.name));
            }
        }
    }
}

bool ExpiryCalendar::InRange(QDate date) const {
    return !date.isValid() || (date >= minimumDate() && date <= maximumDate());
}

void ExpiryCalendar::SetEarliestDate(QDate earliest) {
    if (earliest == minimumDate()) {
        return;
    }
    const QScopedValueRollback guard(settingFromCode_, true);
    setMinimumDate(earliest);
    if (!InRange(chosen_)) {
        chosen_ = QDate();
    }
    ShowChosenDay();
}

void ExpiryCalendar::showEvent(QShowEvent* event) {
    SetEarliestDate(EarliestExpiryDate(QDate::currentDate()));
    QCalendarWidget::showEvent(event);
}

void ExpiryCalendar::UserSelected() {
    if (settingFromCode_) {
        return;
    }
    clickSentFor_ = selectedDate();
    Choose(selectedDate());
}

void ExpiryCalendar::UserClicked(QDate date) {
    if (clickSentFor_ == date) {
        clickSentFor_ = QDate();
        return;
    }
    Choose(date);
}

void ExpiryCalendar::Choose(QDate date) {
    chosen_ = date;
    ShowChosenDay();
    emit Click();
}

void ExpiryCalendar::PageChanged() {
    if (!settingFromCode_) {
        clickSentFor_ = QDate();
    }
    ShowChosenDay();
}

void ExpiryCalendar::ShowChosenDay() {
    // Without a chosen day the day grid draws its selection like any other
    // day. Only the grid: the navigation bar above it is painted in the
    // highlight colour as well and stays as it is.
    auto* grid = findChild<QAbstractItemView*>();
    if (grid == nullptr) {
        return;
    }
    QPalette colours; // only the roles set here override the inherited ones
    if (Day() == 0) {
        const QPalette inherited = grid->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            colours.setColor(group, QPalette::Highlight, inherited.color(group, QPalette::Base));
            colours.setColor(group, QPalette::HighlightedText,
                             inherited.color(group, QPalette::Text));
        }
    }
    grid->setPalette(colours);
}

} // namespace tarnpost
