/*
 * Tracks which browser rows the user opened or closed, tied to one list of search terms. A row
 * counts as shown when isShown() finds it in `expanded`, finds an event of a library listed in
 * `everyEventOf`, or finds it opening by itself and not in `collapsed`. The editing calls
 * (setOpen, expandAll, collapseAll, follow) each record the current terms, and apply() routes a
 * queued Edit to one of them.
 */
#include "Browser/TreeExpansion.h"

#include "Browser/BrowserRowId.h"

namespace pellimor {

bool TreeExpansion::isShown(const QString& id, bool autoOpen, const SearchQuery& current) const {
    return isShown(id, id, autoOpen, current);
}

bool TreeExpansion::isOpened(const QString& id, const QString& libraryPath) const {
    if (expanded.contains(id))
        return true;
    // Example: with everyEventOf {"/L"} and event id "E" not in `collapsed`, isOpened("E", "/L")
    // is true. A library row never passes, because its id equals the path.
    return id != libraryPath && everyEventOf.contains(libraryPath) && !collapsed.contains(id);
}

bool TreeExpansion::isShown(const QString& id, const QString& libraryPath, bool autoOpen,
                            const SearchQuery& current) const {
    // Sets left over from other terms are ignored, so the row falls back to its own autoOpen.
    if (!belongsTo(current))
        return autoOpen;
    if (isOpened(id, libraryPath))
        return true;
    if (!autoOpen)
        return false;
    return !collapsed.contains(id);
}

void TreeExpansion::setOpen(const QString& id, bool open, const SearchQuery& current) {
    // Only the terms are replaced here; rows already in the sets stay as they are.
    query = current.tokens;
    if (open) {
        expanded.insert(id);
        collapsed.remove(id);
    } else {
        expanded.remove(id);
        collapsed.insert(id);
    }
}

void TreeExpansion::expandAll(const QList<LibraryInfo>& libraries, const SearchQuery& current) {
    query = current.tokens;
    expanded.clear();
    everyEventOf.clear();
    expanded.reserve(libraries.size());
    everyEventOf.reserve(libraries.size());
    for (const LibraryInfo& library : libraries) {
        expanded.insert(BrowserRowId::library(library.path));
        if (!library.events.isEmpty())
            everyEventOf.insert(library.path);
    }
    collapsed.clear();
}

void TreeExpansion::collapseAll(const QList<LibraryInfo>& libraries, const SearchQuery& current) {
    query = current.tokens;
    expanded.clear();
    collapsed.clear();
    everyEventOf.clear();
    collapsed.reserve(libraries.size());
    for (const LibraryInfo& library : libraries)
        collapsed.insert(BrowserRowId::library(library.path));
}

bool TreeExpansion::follow(const SearchQuery& current) {
    // With the same terms nothing is emptied and false is returned, so the user's rows survive a
    // rebuild.
    if (belongsTo(current))
        return false;
    expanded.clear();
    collapsed.clear();
    everyEventOf.clear();
    query = current.tokens;
    return true;
}

void TreeExpansion::apply(const Edit& edit) {
    switch (edit.kind) {
    case Edit::Kind::open:
    case Edit::Kind::close:
        setOpen(edit.id, edit.kind == Edit::Kind::open, edit.query);
        break;
    case Edit::Kind::expandAll:
        expandAll(edit.libraries, edit.query);
        break;
    case Edit::Kind::collapseAll:
        collapseAll(edit.libraries, edit.query);
        break;
    case Edit::Kind::follow:
        follow(edit.query);
        break;
    }
}

} // namespace pellimor
