// The address popup menu as a real QMenu, rebuilt from an AddressMenu on every
// call: one action per entry, a submenu per group, a separator for "-", and
// "&Öffnen" as the default action, drawn bold.
//
// Choosing an address puts it on the clipboard (Clipboard seam); choosing
// "&Öffnen" emits openRequested(); "&Abbrechen" only closes the menu.
#pragma once

#include "tarnpost/app/AddressMenu.h"

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

class QAction;

namespace tarnpost {

class AddressPopupMenu final : public QObject {
    Q_OBJECT
public:
    explicit AddressPopupMenu(QObject* parent = nullptr);
    ~AddressPopupMenu() override;

    // Builds the menu anew from `menu`; the previous one is discarded.
    QMenu* Rebuild(const AddressMenu& menu);
    // The menu of the last Rebuild; nullptr before the first.
    [[nodiscard]] QMenu* Menu() const { return menu_; }

signals:
    void openRequested();

private:
    QAction* AddEntry(QMenu* menu, const AddressMenuEntry& entry);
    void Triggered(QAction* action);

    QPointer<QMenu> menu_;
    QList<AddressMenuEntry> entries_; // by the index in each action's data
};

} // namespace tarnpost
