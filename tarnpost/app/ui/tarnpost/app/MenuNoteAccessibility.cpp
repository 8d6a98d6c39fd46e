/*
 * Gives the entries of marked menus an accessible interface that reports the tool tip as
 * description. DescribeEntriesByToolTip sets a property on the menu and installs MenuEntryFactory
 * once per process; Qt then asks the factory about each QAction, and it builds a
 * MenuEntryAccessible only for an action that sits in a marked menu. That interface reads
 * everything live from the action and the menu through QPointers, so it turns invalid once either
 * is destroyed.
 */
#include "tarnpost/app/MenuNoteAccessibility.h"

#include "tarnpost/app/CaptionText.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWindow>

namespace tarnpost {

namespace {

// Dynamic property name that marks a menu; the factory looks for it on each menu an action belongs
// to.
constexpr char kDescribedMenu[] = "tarnpostDescribesEntriesByToolTip";

class MenuEntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuEntryAccessible(QAction* action, QMenu* menu)
        : action_(action)
        , menu_(menu) {}

    [[nodiscard]] bool isValid() const override { return action_ && menu_; }
    [[nodiscard]] QObject* object() const override { return action_; }
    [[nodiscard]] QWindow* window() const override {
        return menu_ ? menu_->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu_.data());
    }
    // A group entry of the cascading menu holds its submenu.
    [[nodiscard]] int childCount() const override {
        // Exactly one child, the submenu, for an entry that opens one; plain entries have none.
        return action_ && action_->menu() != nullptr ? 1 : 0;
    }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        return index == 0 && childCount() == 1
                   ? QAccessible::queryAccessibleInterface(action_->menu())
                   : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && childCount() == 1 && child->object() == action_->menu() ? 0 : -1;
    }
    [[nodiscard]] QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override {
        return nullptr;
    }
    [[nodiscard]] QAccessibleInterface* focusChild() const override { return nullptr; }

    [[nodiscard]] QString text(QAccessible::Text type) const override {
        if (!isValid()) {
            return {};
        }
        switch (type) {
        case QAccessible::Name:
            return WithoutMnemonic(action_->text());
        case QAccessible::Description: {
            // Without a tool tip of its own an action gives its caption.
            const QString tip = action_->toolTip();
            // With no tip set, an entry "&Neu" gives the tip "Neu", which equals
            // WithoutMnemonic("&Neu"), so the description is empty instead of repeating the name.
            return tip == WithoutMnemonic(action_->text()) ? QString() : tip;
        }
        case QAccessible::Accelerator:
            return action_->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text /*type*/, const QString& /*text*/) override {}

    [[nodiscard]] QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // actionGeometry is in menu coordinates; accessibility wants screen coordinates.
        const QRect local = menu_->actionGeometry(action_);
        return QRect(menu_->mapToGlobal(local.topLeft()), local.size());
    }
    [[nodiscard]] QAccessible::Role role() const override {
        return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.invisible = !menu_->isVisible() || !action_->isVisible();
        state.focused = menu_->activeAction() == action_;
        // Separators count as disabled so they cannot be pressed.
        state.disabled = action_->isSeparator() || !action_->isEnabled();
        state.checkable = action_->isCheckable();
        state.checked = action_->isChecked();
        state.hasPopup = action_->menu() != nullptr;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override {
        if (!isValid() || action_->isSeparator()) {
            return {};
        }
        // One action per entry: opening the submenu for a group entry, pressing for the rest.
        return {action_->menu() != nullptr ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        if (!isValid() || !action_->isEnabled()) {
            return;
        }
        if (name == pressAction() && action_->menu() == nullptr) {
            action_->trigger();
        } else if (name == showMenuAction() && action_->menu() != nullptr) {
            // A group entry is made the menu's active entry rather than triggered.
            menu_->setActiveAction(action_);
        }
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString& /*name*/) const override {
        return {};
    }

private:
    QPointer<QAction> action_;
    QPointer<QMenu> menu_;
};

QAccessibleInterface* MenuEntryFactory(const QString& className, QObject* object) {
    auto* action = qobject_cast<QAction*>(object);
    // Anything that is not exactly a QAction gets nullptr, leaving it to Qt's other factories.
    if (action == nullptr || className != QLatin1String("QAction")) {
        return nullptr;
    }
    // The first marked menu among the action's associated objects becomes the parent; an action in
    // no marked menu keeps Qt's default handling.
    for (QObject* associated : action->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(associated);
        if (menu != nullptr && menu->property(kDescribedMenu).toBool()) {
            return new MenuEntryAccessible(action, menu);
        }
    }
    return nullptr;
}

} // namespace

void DescribeEntriesByToolTip(QMenu* menu) {
    // The function-local static runs the installation only on the first call, however many menus
    // are marked.
    static const bool installed = [] {
        QAccessible::installFactory(MenuEntryFactory);
        return true;
    }();
    (void)installed;
    menu->setProperty(kDescribedMenu, true);
}

} // namespace tarnpost
