// Page "Ändern" (Layer 2), frame "Verfallsdatum ändern": the list ChgList,
// the calendar MyChgCal, the buttons "Übernehmen" (Btn 8) and "Datum löschen"
// (Btn 9), and how to use them, with a search field above the list. Choosing
// a row (mouse or keyboard) sets the calendar to the row's date and shows the
// address's purpose note.
#pragma once

#include <QWidget>

class QTreeView;

namespace tarnpost {

class AddressLists;
class ButtonArray;
class ExpiryCalendar;

class ChangePage final : public QWidget {
    Q_OBJECT
public:
    ChangePage(ButtonArray& buttons, AddressLists& lists, QWidget* parent = nullptr);

    [[nodiscard]] ExpiryCalendar& MyChgCal() const { return *myChgCal_; }

private:
    AddressLists& lists_;
    QTreeView* chgList_ = nullptr;
    ExpiryCalendar* myChgCal_ = nullptr;
};

} // namespace tarnpost
