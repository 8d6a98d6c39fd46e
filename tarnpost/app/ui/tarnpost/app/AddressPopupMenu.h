// The address popup menu as a real QMenu, rebuilt from an AddressMenu on every
// call: one action per entry, a submenu per group, a separator for "-", and
// "&Öffnen" as the default action, drawn bold.
//
// Choosing an address puts it on the clipboard (Clipboard seam); choosing
// "&Öffnen" emits openRequested(); "&Abbrechen" only closes the menu.
//
// The contents are rebuilt every time; the widgets are not. Each mode keeps
// its QMenu, and every rebuild overwrites the actions of the last one and
// hides those it does not need, as the classic menu reused its item arrays.
// A menu with many thousand items therefore pays for creating its actions
// once (QWidget::insertAction scans all actions before it), not on every
// click. Only visible actions belong to the current menu.
#pragma once

#include "tarnpost/app/AddressMenu.h"

#include <QHash>
#include <QList>
#include <QMenu>
#include <QObject>

#include <array>
#include <memory>

class QAction;

namespace tarnpost {

class AddressPopupMenu final : public QObject {
    Q_OBJECT
public:
    explicit AddressPopupMenu(QObject* parent = nullptr);
    ~AddressPopupMenu() override;

    // Builds the menu of `menu`'s mode anew and returns it. Each address
    // shows its purpose note from `notes` (case-folded address -> note) as
    // its tool tip.
    QMenu* Rebuild(const AddressMenu& menu, const QHash<QString, QString>& notes = {});
    // The menu of the last Rebuild; nullptr before the first.
    [[nodiscard]] QMenu* Menu() const { return current_; }

signals:
    void openRequested();
    // An address was chosen and is on the clipboard now.
    void addressCopied(const QString& address);

private:
    // A menu and the actions it reuses, in their order.
    struct Pool {
        QMenu* menu = nullptr;
        QList<QAction*> actions;
        QAction* bold = nullptr;
    };

    void Fill(Pool& pool, const QList<AddressMenuEntry>& entries,
              const QHash<QString, QString>& notes);
    void SetUpCascading();
    void Triggered(QAction* action);

    std::unique_ptr<QMenu> flatMenu_;
    std::unique_ptr<QMenu> cascadingMenu_;
    Pool flat_;
    Pool closing_; // the entries below the groups of the cascading menu
    std::array<Pool, kAddressGroupCount> groups_;
    QMenu* current_ = nullptr;
    QList<AddressMenuEntry> entries_; // by the index in each action's data
};

} // namespace tarnpost
