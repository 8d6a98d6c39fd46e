/*
 * Builds the page for changing an address's expiry date: a filter field and tree view over the
 * AddressLists' change list, an ExpiryCalendar, and buttons 8 and 9 from the shared ButtonArray.
 * The filter, the view, sorting and the copy command all act on lists_.ChgList(). Whenever that
 * list's current row changes, ChgList_ItemClick gets the row, the calendar and today's date. Each
 * calendar click runs ApplyYear2000Rule on the calendar.
 */
#include "tarnpost/app/ChangePage.h"

#include "tarnpost/app/AddressListViewSetup.h"
#include "tarnpost/app/AddressLists.h"
#include "tarnpost/app/ButtonArray.h"
#include "tarnpost/app/ExpiryCalendar.h"
#include "tarnpost/app/ExpiryDates.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarnpost {

ChangePage::ChangePage(ButtonArray& buttons, AddressLists& lists, QWidget* parent)
    : QWidget(parent)
    , lists_(lists) {
    setObjectName(QStringLiteral("Layer2"));
    auto* frame = new QGroupBox(QStringLiteral("Verfallsdatum ändern"), this);
    frame->setObjectName(QStringLiteral("ChgFrame"));

    // Made in the order of the layout, which Tab follows: the filter above
    // the list, then the calendar and its buttons.
    QLineEdit* filter = NewFilterField(lists_.ChgList(), frame);
    filter->setObjectName(QStringLiteral("ChgFilterTB"));
    chgList_ = new QTreeView(frame);
    chgList_->setObjectName(QStringLiteral("ChgList"));
    chgList_->setAccessibleName(QStringLiteral("Adressen und Verfallsdaten"));
    // One lambda is handed to both ShowAddressList and AddListCommands, so both sort the change
    // list the same way.
    const auto sortBy = [this](int column) {
        lists_.SortByColumn(lists_.ChgList(), column);
    };
    ShowAddressList(chgList_, lists_.ChgList(), sortBy);
    AddListCommands(chgList_, sortBy, [this] { lists_.CopySelectedAddress(lists_.ChgList()); });
    myChgCal_ = new ExpiryCalendar(frame);
    myChgCal_->setObjectName(QStringLiteral("MyChgCal"));
    myChgCal_->setAccessibleName(QStringLiteral("Neues Verfallsdatum"));

    auto* howTo = new QLabel(
        QStringLiteral("Wählen Sie die zu ändernde Adresse aus, dann stellen Sie im Kalender das "
                       "neue Verfallsdatum ein. Klicken Sie abschließend auf \"Übernehmen\". Mit "
                       "dem Taster \"Datum löschen\" entfernen Sie dagegen das Verfallsdatum."),
        frame);
    howTo->setObjectName(QStringLiteral("ChgInfoLabel"));
    howTo->setTextFormat(Qt::PlainText);
    howTo->setWordWrap(true);

    auto* buttonRow = new QHBoxLayout;
    // Indices 8 and 9 are what the ButtonArray callback reports for these buttons; the frame is
    // their parent.
    buttonRow->addWidget(buttons.Add(8, QStringLiteral("Übernehmen"), frame));
    buttonRow->addWidget(buttons.Add(9, QStringLiteral("Datum löschen"), frame));
    auto* calendarColumn = new QVBoxLayout;
    calendarColumn->addWidget(myChgCal_);
    calendarColumn->addLayout(buttonRow);
    // The stretch keeps the calendar and its buttons at the top of their column.
    calendarColumn->addStretch(1);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(filter);
    listColumn->addWidget(chgList_, 1);
    auto* listRow = new QHBoxLayout;
    // Stretch 1 gives the list all spare width; the calendar column keeps its size hint.
    listRow->addLayout(listColumn, 1);
    listRow->addLayout(calendarColumn);
    auto* column = new QVBoxLayout(frame);
    column->addLayout(listRow, 1);
    column->addWidget(howTo);
    auto* page = new QVBoxLayout(this);
    page->addWidget(frame);

    // The current row, whatever moved it (mouse, arrow keys, the refill).
    connect(&lists_.ChgList(), &AddressList::currentRowChanged, this, [this](int index) {
        // The date is read at each row change, so a page left open past midnight uses the new day.
        lists_.ChgList_ItemClick(index, *myChgCal_, QDate::currentDate());
    });
    connect(myChgCal_, &ExpiryCalendar::Click, this, [this] { ApplyYear2000Rule(*myChgCal_); });
}

} // namespace tarnpost
