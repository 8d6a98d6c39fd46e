/*
 * Builds the delete page: a group box with instructions, then a filter field and tree view over
 * the AddressLists' delete list, with button 3 from the shared ButtonArray beside them. Sorting
 * and the copy command act on lists_.DelList(). Each change of that list's current row goes to
 * DelList_ItemClick with the row index only.
 */
#include "tarnpost/app/DeletePage.h"

#include "tarnpost/app/AddressListViewSetup.h"
#include "tarnpost/app/AddressLists.h"
#include "tarnpost/app/ButtonArray.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarnpost {

DeletePage::DeletePage(ButtonArray& buttons, AddressLists& lists, QWidget* parent)
    : QWidget(parent)
    , lists_(lists) {
    setObjectName(QStringLiteral("Layer3"));
    auto* frame = new QGroupBox(QStringLiteral("E-Mail-Adresse löschen"), this);
    frame->setObjectName(QStringLiteral("DelFrame"));

    auto* howTo = new QLabel(QStringLiteral("Markieren Sie alle zu löschenden Adressen mit einem "
                                            "Häkchen und drücken Sie dann die Taste rechts."),
                             frame);
    howTo->setObjectName(QStringLiteral("DelInfoLabel"));
    howTo->setTextFormat(Qt::PlainText);
    howTo->setWordWrap(true);
    // Made in the order of the layout, which Tab follows: the filter above
    // the list, then the button.
    QLineEdit* filter = NewFilterField(lists_.DelList(), frame);
    filter->setObjectName(QStringLiteral("DelFilterTB"));
    delList_ = new QTreeView(frame);
    delList_->setObjectName(QStringLiteral("DelList"));
    delList_->setAccessibleName(QStringLiteral("Adressen zum Löschen"));
    // One lambda is handed to both ShowAddressList and AddListCommands, so both sort the delete
    // list the same way.
    const auto sortBy = [this](int column) {
        lists_.SortByColumn(lists_.DelList(), column);
    };
    ShowAddressList(delList_, lists_.DelList(), sortBy);
    AddListCommands(delList_, sortBy, [this] { lists_.CopySelectedAddress(lists_.DelList()); });
    // Index 3 is what the shared click callback receives for this button; the frame is its parent.
    QPushButton* deleteButton = buttons.Add(3, QStringLiteral("Markierte Adressen löschen"), frame);

    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addWidget(deleteButton);
    buttonColumn->addStretch(1);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(filter);
    listColumn->addWidget(delList_, 1);
    auto* listRow = new QHBoxLayout;
    // The list column takes all spare width; the button column keeps its size hint, and its
    // stretch pushes the button to the top.
    listRow->addLayout(listColumn, 1);
    listRow->addLayout(buttonColumn);
    auto* column = new QVBoxLayout(frame);
    // Unlike the change page, the instructions sit above the list here.
    column->addWidget(howTo);
    column->addLayout(listRow, 1);
    auto* page = new QVBoxLayout(this);
    page->addWidget(frame);

    connect(&lists_.DelList(), &AddressList::currentRowChanged, this,
            [this](int index) { lists_.DelList_ItemClick(index); });
}

} // namespace tarnpost
