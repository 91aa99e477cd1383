/*
 * Shows a library row's menu and carries out the choice. exec builds a QMenu from the entries,
 * maps each item back to its RowMenu action and blocks until the menu closes. perform then routes
 * an action to the catalogue, the platform's file-manager shell or one of the window's sheets.
 */
#include "Browser/Views/RowMenuPopup.h"

#include "Catalogue/Store/Catalog.h"
#include "Platform/Services.h"
#include "Widgets/LiteralTitle.h"

#include <QHash>
#include <QMenu>
#include <QPoint>

namespace pellimor::RowMenuPopup {

std::optional<RowMenu::Action> exec(const QList<RowMenu::Entry>& entries, QWidget* parent,
                                    const QPoint& globalPos, const QString& objectName) {
    if (entries.isEmpty())
        return std::nullopt;
    QMenu menu(parent);
    menu.setObjectName(objectName);
    // Maps each menu item to its entry's action so the item chosen can be turned back into an
    // action.
    QHash<QAction*, RowMenu::Action> actions;
    for (const RowMenu::Entry& entry : entries) {
        if (entry.separatorBefore)
            menu.addSeparator();
        QAction* item = menu.addAction(literalTitle(entry.label));
        item->setEnabled(entry.enabled);
        actions.insert(item, entry.action);
    }
    QAction* chosen = menu.exec(globalPos);
    // A dismissed menu returns no action, and so does an item not in the map.
    if (!chosen || !actions.contains(chosen))
        return std::nullopt;
    return actions.value(chosen);
}

void perform(Catalog& catalog, const LibraryInfo& library, RowMenu::Action action, const Sheets& sheets) {
    // When the platform gives no shell, the folder and reveal entries do nothing.
    const std::shared_ptr<platform::FileManagerShell> shell = platform::services().shell;
    switch (action) {
    case RowMenu::Action::openInFCP:
        catalog.openInFCP(library);
        break;
    case RowMenu::Action::openEnclosingFolder:
        if (shell)
            shell->open(RowMenu::enclosingFolder(library.path));
        break;
    case RowMenu::Action::reveal:
        if (shell)
            shell->reveal(library.path);
        break;
    case RowMenu::Action::rescan:
        catalog.reread(library, std::nullopt);
        break;
    case RowMenu::Action::freeUpSpace:
        if (sheets.cleanup)
            sheets.cleanup(library);
        break;
    case RowMenu::Action::findMissing:
        // The missing-files sheet takes a list, so the one library goes in as a list of one.
        if (sheets.missing)
            sheets.missing({library});
        break;
    }
}

} // namespace pellimor::RowMenuPopup
