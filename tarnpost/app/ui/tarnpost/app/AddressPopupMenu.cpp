/*
 * Keeps one reusable QMenu for each mode: a flat menu, or a cascading menu whose group submenus
 * come before its closing entries. Rebuild empties entries_, fills the pools of the requested mode
 * and makes the entry at DefaultEntryIndex the bold default. Fill reuses actions by position, adds
 * actions only when a list is longer than before, hides the surplus, and stores in each action's
 * data its entry's position in entries_. Triggered maps an action back through that position and
 * passes the entry to ChooseMenuEntry.
 */
#include "tarnpost/app/AddressPopupMenu.h"

#include "tarnpost/app/MenuNoteAccessibility.h"

namespace tarnpost {

namespace {

// A menu caption shows "&" as a mnemonic mark; an address shows it as it is.
QString LiteralCaption(const QString& text) {
    // Example: "a&b@x" becomes "a&&b@x" and is shown as "a&b@x".
    QString caption = text;
    caption.replace(u'&', QStringLiteral("&&"));
    return caption;
}

void SetBold(QAction* action, bool bold) {
    QFont font = action->font();
    font.setBold(bold);
    action->setFont(font);
}

std::unique_ptr<QMenu> NewMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setAccessibleName(QStringLiteral("Adressen"));
    menu->setToolTipsVisible(true); // the purpose notes, seen and spoken
    DescribeEntriesByToolTip(menu.get());
    return menu;
}

} // namespace

AddressPopupMenu::AddressPopupMenu(QObject* parent)
    : QObject(parent) {}

AddressPopupMenu::~AddressPopupMenu() = default;

QMenu* AddressPopupMenu::Rebuild(const AddressMenu& menu, const QHash<QString, QString>& notes) {
    // Fill appends to entries_, so positions run on across pools in fill order: the groups first,
    // then the closing entries.
    entries_.clear();
    if (!menu.cascading) {
        if (!flatMenu_) {
            flatMenu_ = NewMenu();
            flat_.menu = flatMenu_.get();
            connect(flat_.menu, &QMenu::triggered, this, &AddressPopupMenu::Triggered);
        }
        Fill(flat_, menu.entries, notes);
        current_ = flat_.menu;
    } else {
        if (!cascadingMenu_) {
            SetUpCascading();
        }
        // Indexed by group number minus one; groups missing from menu.groups stay null, and their
        // submenus are hidden and emptied below. std::array::at throws for a group number outside
        // 1..kAddressGroupCount.
        std::array<const AddressMenuGroup*, kAddressGroupCount> shown{};
        for (const AddressMenuGroup& group : menu.groups) {
            shown.at(group.group - 1) = &group;
        }
        for (int group = 0; group < kAddressGroupCount; ++group) {
            Pool& pool = groups_.at(group);
            pool.menu->menuAction()->setVisible(shown.at(group) != nullptr);
            Fill(pool,
                 shown.at(group) != nullptr ? shown.at(group)->entries : QList<AddressMenuEntry>(),
                 notes);
        }
        Fill(closing_, menu.entries, notes);
        current_ = closing_.menu;
    }

    Pool& top = menu.cascading ? closing_ : flat_;
    // The top pool was filled from menu.entries, so action i belongs to entry i.
    QAction* open = top.actions.at(menu.DefaultEntryIndex());
    current_->setDefaultAction(open);
    // Fonts change only when the default moves: the old action loses bold and the new one gains
    // it.
    if (top.bold != open) {
        if (top.bold != nullptr) {
            SetBold(top.bold, false);
        }
        SetBold(open, true);
        top.bold = open;
    }
    return current_;
}

void AddressPopupMenu::SetUpCascading() {
    cascadingMenu_ = NewMenu();
    closing_.menu = cascadingMenu_.get();
    // The groups come first and keep their order; empty ones are hidden.
    for (int group = 1; group <= kAddressGroupCount; ++group) {
        // The submenus are added before Fill appends any action to this menu, so the groups stay
        // above the closing entries.
        QMenu* submenu = closing_.menu->addMenu(AddressGroupCaption(group));
        submenu->setToolTipsVisible(true);
        DescribeEntriesByToolTip(submenu);
        submenu->menuAction()->setVisible(false);
        groups_.at(group - 1).menu = submenu;
    }
    // Triggered actions of the submenus are reported by the top menu.
    connect(closing_.menu, &QMenu::triggered, this, &AddressPopupMenu::Triggered);
}

void AddressPopupMenu::Fill(Pool& pool, const QList<AddressMenuEntry>& entries,
                            const QHash<QString, QString>& notes) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const AddressMenuEntry& entry = entries.at(i);
        // The pool grows by one action at a time, so i never passes its size.
        if (i == pool.actions.size()) {
            pool.actions.append(pool.menu->addAction(QString()));
        }
        QAction* action = pool.actions.at(i);
        const bool separator = entry.tag == MenuTag::kSeparator;
        action->setSeparator(separator);
        // A separator with text would be drawn as a titled section.
        action->setText(separator           ? QString()
                        : entry.IsAddress() ? LiteralCaption(entry.caption)
                                            : entry.caption);
        // Unchanged texts leave the menu's layout valid (QAction compares).
        action->setToolTip(entry.IsAddress() ? notes.value(entry.caption.toCaseFolded())
                                             : QString());
        action->setData(static_cast<int>(entries_.size()));
        action->setVisible(true);
        entries_.append(entry);
    }
    // Surplus actions are hidden, not deleted; Triggered ignores hidden ones.
    for (qsizetype i = entries.size(); i < pool.actions.size(); ++i) {
        pool.actions.at(i)->setVisible(false);
    }
}

void AddressPopupMenu::Triggered(QAction* action) {
    bool ok = false;
    const int index = action->data().toInt(&ok);
    if (!ok || index < 0 || index >= entries_.size() || !action->isVisible()) {
        return;
    }
    // A copy, so the entry stays valid even if a Rebuild clears entries_ while ChooseMenuEntry or
    // the receivers run.
    const AddressMenuEntry entry = entries_.at(index);
    ChooseMenuEntry(entry, [this] { emit openRequested(); });
    if (entry.IsAddress()) {
        emit addressCopied(entry.caption);
    }
}

} // namespace tarnpost
