// Page "Löschen" (Layer 3), frame "E-Mail-Adresse löschen": the list DelList
// with a check box in front of every row, and "Markierte Adressen löschen"
// (Btn 3). A click on a row shows the address's purpose note.
#pragma once

#include <QWidget>

class QTreeView;

namespace tarnpost {

class AddressLists;
class ButtonArray;

class DeletePage final : public QWidget {
    Q_OBJECT
public:
    DeletePage(ButtonArray& buttons, AddressLists& lists, QWidget* parent = nullptr);

private:
    AddressLists& lists_;
    QTreeView* delList_ = nullptr;
};

} // namespace tarnpost
