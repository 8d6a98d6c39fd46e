#include "tarnpost/app/AddressPopupMenu.h"

#include <QMenu>

namespace tarnpost {

namespace {

// A menu caption shows "&" as a mnemonic mark; an address shows it as it is.
QString LiteralCaption(const QString& text) {
    QString caption = text;
    caption.replace(u'&', QStringLiteral("&&"));
    return caption;
}

} // namespace

AddressPopupMenu::AddressPopupMenu(QObject* parent)
    : QObject(parent) {}

AddressPopupMenu::~AddressPopupMenu() {
    delete menu_;
}

QMenu* AddressPopupMenu::Rebuild(const AddressMenu& menu) {
    if (menu_ != nullptr) {
        // It may be the one whose action is just being handled.
        menu_->deleteLater();
    }
    entries_.clear();
    menu_ = new QMenu();
    menu_->setAccessibleName(QStringLiteral("Adressen"));
    connect(menu_, &QMenu::triggered, this, &AddressPopupMenu::Triggered);

    for (const AddressMenuGroup& group : menu.groups) {
        QMenu* submenu = menu_->addMenu(group.caption);
        for (const AddressMenuEntry& entry : group.entries) {
            AddEntry(submenu, entry);
        }
    }
    for (const AddressMenuEntry& entry : menu.entries) {
        QAction* action = AddEntry(menu_, entry);
        if (entry.tag == menu.DefaultEntry().tag) {
            menu_->setDefaultAction(action);
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
    }
    return menu_;
}

QAction* AddressPopupMenu::AddEntry(QMenu* menu, const AddressMenuEntry& entry) {
    QAction* action = nullptr;
    if (entry.tag == MenuTag::kSeparator) {
        action = menu->addSeparator();
    } else {
        action = menu->addAction(entry.IsAddress() ? LiteralCaption(entry.caption) : entry.caption);
    }
    action->setData(static_cast<int>(entries_.size()));
    entries_.append(entry);
    return action;
}

void AddressPopupMenu::Triggered(QAction* action) {
    bool ok = false;
    const int index = action->data().toInt(&ok);
    if (!ok || index < 0 || index >= entries_.size()) {
        return;
    }
    ChooseMenuEntry(entries_.at(index), [this] { emit openRequested(); });
}

} // namespace tarnpost
