/*
 * Builds the context menu for one library row, and opens the library's enclosing folder through
 * the platform's file-manager service when one is registered.
 */
#include "Widgets/LibraryActions.h"

#include "Catalogue/Store/Catalog.h"
#include "Platform/Services.h"
#include "Support/PathText.h"

#include <QMenu>

namespace pellimor::LibraryActions {

void openFolder(const LibraryInfo& library) {
    // The shared pointer is held for the call; with no shell nothing happens.
    if (const std::shared_ptr<platform::FileManagerShell> shell = platform::services().shell)
        shell->open(PathText::enclosingFolder(library.path));
}

std::unique_ptr<QMenu> menu(QWidget* parent, Catalog& catalog, const LibraryInfo& library) {
    const bool online = catalog.isOnline(library);
    auto menu = std::make_unique<QMenu>(parent);
    QAction* finalCut = menu->addAction(QStringLiteral("Open in Final Cut Pro"));
    finalCut->setEnabled(online);
    // The library is copied into each lambda, while the catalogue is held only by reference; with
    // the menu as context the connections end when the menu is destroyed.
    QObject::connect(finalCut, &QAction::triggered, menu.get(),
                     [&catalog, library] { catalog.openInFCP(library); });
    QAction* folder = menu->addAction(QStringLiteral("Open Enclosing Folder"));
    // Both actions use the same online check, so they are enabled and disabled together.
    folder->setEnabled(online);
    QObject::connect(folder, &QAction::triggered, menu.get(), [library] { openFolder(library); });
    return menu;
}

} // namespace pellimor::LibraryActions
