/*
 * Keeps a QMenuBar in step with menu models, matched by id. Each container's ordered item ids are
 * compared with m_layout: when they differ, that level is torn down through forget() and rebuilt,
 * and otherwise its actions are kept. Either way, update() then rewrites each item's state and
 * m_items. All four hashes are keyed by item id, so two items sharing an id share one entry, and
 * the later one wins. The top-level menu order sits under the empty-string key.
 */
#include "Shell/Views/AppMenuBar.h"

#include "Widgets/LiteralTitle.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace pellimor {

namespace {

QStringList idsOf(const QList<MenuModel::Item>& items) {
    QStringList ids;
    for (const MenuModel::Item& item : items)
        ids.append(item.id);
    return ids;
}

} // namespace

AppMenuBar::AppMenuBar(QMenuBar* bar, Chosen chosen, QObject* parent)
    : QObject(parent), m_bar(bar), m_chosen(std::move(chosen)) {}

void AppMenuBar::apply(const QList<MenuModel::Menu>& menus) {
    QStringList menuIds;
    for (const MenuModel::Menu& menu : menus)
        menuIds.append(menu.id);
    // For example, ids [file, scan] after [file, scan] skip this block, while [file, view, scan]
    // clears the bar and all four hashes.
    if (m_layout.value(QString()) != menuIds) {
        for (const QPointer<QMenu>& menu : std::as_const(m_menus)) {
            // Null pointers are skipped, and submenus parented to a menu rather than the bar are
            // left to go with that menu.
            if (menu && menu->parent() == m_bar)
                menu->deleteLater();
        }
        m_bar->clear();
        m_actions.clear();
        m_menus.clear();
        m_layout.clear();
        m_items.clear();
        m_layout.insert(QString(), menuIds);
        for (const MenuModel::Menu& model : menus) {
            QMenu* menu = m_bar->addMenu(mnemonicTitle(model.title, model.mnemonic));
            menu->setObjectName(model.id);
            m_menus.insert(model.id, menu);
        }
    }
    for (const MenuModel::Menu& model : menus) {
        // The rebuild above, or an earlier one with the same id list, inserted every id here, so
        // this lookup finds a menu.
        QMenu* menu = m_menus.value(model.id);
        menu->setTitle(mnemonicTitle(model.title, model.mnemonic));
        fill(menu, model.id, model.items);
    }
}

QAction* AppMenuBar::action(const QString& id) const {
    return m_actions.value(id);
}

QMenu* AppMenuBar::menu(const QString& id) const {
    return m_menus.value(id);
}

void AppMenuBar::fill(QMenu* menu, const QString& containerId, const QList<MenuModel::Item>& items) {
    const QStringList ids = idsOf(items);
    // Same rule at every level: an unchanged id list keeps the existing actions, and only their
    // state is rewritten below.
    if (m_layout.value(containerId) != ids) {
        forget(menu);
        m_layout.insert(containerId, ids);
        for (const MenuModel::Item& item : items) {
            switch (item.kind) {
            case MenuModel::Item::Kind::separator: {
                QAction* separator = menu->addSeparator();
                separator->setObjectName(item.id);
                m_actions.insert(item.id, separator);
                break;
            }
            case MenuModel::Item::Kind::submenu: {
                QMenu* sub = menu->addMenu(mnemonicTitle(item.title, item.mnemonic));
                sub->setObjectName(item.id);
                sub->menuAction()->setObjectName(item.id);
                m_menus.insert(item.id, sub);
                m_actions.insert(item.id, sub->menuAction());
                break;
            }
            case MenuModel::Item::Kind::action: {
                QAction* action = menu->addAction(mnemonicTitle(item.title, item.mnemonic));
                action->setObjectName(item.id);
                // The item is looked up when chosen, so the command acts on the latest model.
                connect(action, &QAction::triggered, this, [this, id = item.id] {
                    const auto it = m_items.constFind(id);
                    if (it != m_items.cend() && m_chosen)
                        m_chosen(*it);
                });
                m_actions.insert(item.id, action);
                break;
            }
            }
        }
    }
    // Runs on both paths, so a freshly built level gets its state here too. Submenus recurse with
    // their own id as the container key.
    for (const MenuModel::Item& item : items) {
        update(item);
        if (item.kind == MenuModel::Item::Kind::submenu) {
            if (QMenu* sub = m_menus.value(item.id))
                fill(sub, item.id, item.items);
        }
    }
}

void AppMenuBar::update(const MenuModel::Item& item) {
    m_items.insert(item.id, item);
    QAction* action = m_actions.value(item.id);
    if (!action)
        return;
    action->setVisible(item.present);
    // A separator takes only visibility; text, shortcuts and checks are skipped.
    if (item.kind == MenuModel::Item::Kind::separator)
        return;
    action->setText(mnemonicTitle(item.title, item.mnemonic));
    action->setEnabled(item.enabled);
    QList<QKeySequence> keys;
    // The primary shortcut comes first, then the alternates, each parsed as portable text. Empty
    // texts are dropped, so shortcut "" with alternates ["Ctrl+F"] ends with one sequence.
    for (const QString& text : QStringList{item.shortcut} + item.alternateShortcuts) {
        if (!text.isEmpty())
            keys.append(QKeySequence(text, QKeySequence::PortableText));
    }
    action->setShortcuts(keys);
    action->setCheckable(item.checkable);
    if (item.checkable)
        action->setChecked(item.checked);
}

void AppMenuBar::forget(QMenu* menu) {
    // Drops the menu's items and, with them, the submenus they held; deleted later, because
    // an action may be the very one whose choice led here.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            forget(sub);
            m_menus.remove(sub->objectName());
            m_layout.remove(sub->objectName());
            sub->deleteLater();
        }
        // Entries are removed by object name, which fill() set to the item id.
        m_actions.remove(action->objectName());
        m_items.remove(action->objectName());
        menu->removeAction(action);
        // Only actions parented to this menu are deleted here; the rest are left to their owners.
        if (action->parent() == menu)
            action->deleteLater();
    }
}

} // namespace pellimor
