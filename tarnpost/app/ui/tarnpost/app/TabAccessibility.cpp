/*
 * Describes CommandTabBar to screen readers as a page tab list. TabStripFactory hands Qt a
 * TabStripAccessible for each CommandTabBar; on first request for an index it creates a
 * TabAccessible, registers it with Qt and keeps its id, and it turns the bar's focusedTabChanged
 * and currentChanged into Focus and Selection events. A TabAccessible holds only the bar and an
 * index, and reads caption, tool tip, states and geometry from the bar on each call.
 */
#include "tarnpost/app/TabAccessibility.h"

#include "tarnpost/app/CaptionText.h"
#include "tarnpost/app/CommandTabBar.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <map>

namespace tarnpost {

namespace {

class TabAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(CommandTabBar* bar, int index)
        : bar_(bar)
        , index_(index) {}

    // The index may outlive its tab: once the bar has index_ or fewer tabs, every query answers
    // empty or invalid.
    [[nodiscard]] bool isValid() const override { return bar_ && index_ < bar_->count(); }
    // Tabs are not QObjects, so there is no object to report.
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override {
        return bar_ ? bar_->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    [[nodiscard]] QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* /*child*/) const override {
        return -1;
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
            return WithoutMnemonic(bar_->tabText(index_));
        case QAccessible::Description:
            return bar_->tabToolTip(index_);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text /*type*/, const QString& /*text*/) override {}

    [[nodiscard]] QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect local = bar_->tabRect(index_);
        // tabRect is in bar coordinates; it is converted to screen coordinates.
        return QRect(bar_->mapToGlobal(local.topLeft()), local.size());
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::PageTab; }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        // Selected is the shown page and focused is the keyboard's tab; the two differ after the
        // arrow keys have been used.
        state.selected = bar_->currentIndex() == index_;
        state.focused = bar_->hasFocus() && bar_->FocusedTab() == index_;
        state.disabled = !bar_->isTabEnabled(index_);
        // Visibility follows the bar alone.
        state.invisible = !bar_->isVisible();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) {
            // Emits the same signal a click would, without moving the keyboard focus tab.
            emit bar_->tabChosen(index_);
        }
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString& /*name*/) const override {
        return {};
    }

private:
    QPointer<CommandTabBar> bar_;
    int index_;
};

class TabStripAccessible final : public QAccessibleWidget {
public:
    explicit TabStripAccessible(CommandTabBar* bar)
        : QAccessibleWidget(bar, QAccessible::PageTabList) {
        QObject::connect(bar, &CommandTabBar::focusedTabChanged, bar, [bar](int index) {
            // A Focus event is sent only while the bar holds the keyboard focus; the child index
            // names the tab.
            if (bar->hasFocus()) {
                QAccessibleEvent event(bar, QAccessible::Focus);
                event.setChild(index);
                QAccessible::updateAccessibility(&event);
            }
        });
        QObject::connect(bar, &QTabBar::currentChanged, bar, [bar](int index) {
            // An index of -1 means there is no tab to name.
            if (index >= 0) {
                QAccessibleEvent event(bar, QAccessible::Selection);
                event.setChild(index);
                QAccessible::updateAccessibility(&event);
            }
        });
    }
    ~TabStripAccessible() override {
        // The registered interfaces live in Qt's registry and are deleted here together with the
        // strip.
        for (const auto& [index, id] : tabs_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    // Copies are deleted, because two owners of the same ids would delete them twice.
    TabStripAccessible(const TabStripAccessible&) = delete;
    TabStripAccessible& operator=(const TabStripAccessible&) = delete;

    [[nodiscard]] int childCount() const override { return Bar()->count(); }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= Bar()->count()) {
            return nullptr;
        }
        // Created lazily and cached per index, so repeated queries for a tab return the same
        // registered interface.
        auto found = tabs_.find(index);
        if (found == tabs_.end()) {
            auto* tab = new TabAccessible(Bar(), index);
            found = tabs_.emplace(index, QAccessible::registerAccessibleInterface(tab)).first;
        }
        return QAccessible::accessibleInterface(found->second);
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [index, id] : tabs_) {
            if (QAccessible::accessibleInterface(id) == child) {
                return index;
            }
        }
        return -1;
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        // Accessibility points come in screen coordinates; tabAt needs the bar's own.
        const int index = Bar()->tabAt(Bar()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* focusChild() const override {
        // With the focus elsewhere no tab is focused, matching TabAccessible::state.
        return Bar()->hasFocus() ? child(Bar()->FocusedTab()) : nullptr;
    }

private:
    [[nodiscard]] CommandTabBar* Bar() const { return static_cast<CommandTabBar*>(widget()); }

    // mutable because the const child() fills the cache.
    mutable std::map<int, QAccessible::Id> tabs_;
};

QAccessibleInterface* TabStripFactory(const QString& className, QObject* object) {
    // Matches the exact class name, and checks that the object is a widget before the cast.
    if (className == QLatin1String(CommandTabBar::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new TabStripAccessible(static_cast<CommandTabBar*>(object));
    }
    return nullptr;
}

} // namespace

void InstallTabAccessibility() {
    // Installed once per process, however many bars call it.
    static const bool installed = [] {
        QAccessible::installFactory(TabStripFactory);
        return true;
    }();
    (void)installed;
}

} // namespace tarnpost
