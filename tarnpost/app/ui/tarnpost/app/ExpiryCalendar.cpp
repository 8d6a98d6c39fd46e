#include "tarnpost/app/ExpiryCalendar.h"

#include <QAbstractItemView>
#include <QPalette>
#include <QScopedValueRollback>

namespace tarnpost {

ExpiryCalendar::ExpiryCalendar(QWidget* parent)
    : QCalendarWidget(parent)
    , chosen_(selectedDate()) {
    // The classic calendar's range.
    setDateRange(QDate(1900, 1, 1), QDate(2100, 12, 31));
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setAccessibleName(QStringLiteral("Kalender"));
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
    if (chosen_.isValid()) {
        setSelectedDate(chosen_);
    }
    setCurrentPage(year, month);
    ShowChosenDay();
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
