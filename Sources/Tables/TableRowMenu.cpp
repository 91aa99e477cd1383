/*
 * The row menu entries and the double-click target of the tables both come from the library that
 * TableRows::library() maps a clicked row to.
 */
#include "Tables/TableRowMenu.h"

#include "Catalogue/Store/Catalog.h"
#include "Tables/TableRows.h"

namespace pellimor::TableRowMenu {

QList<RowMenu::Entry> entries(const Catalog& catalog, Mode mode, const std::optional<QString>& row) {
    const std::optional<LibraryInfo> library = TableRows::library(row, mode, catalog);
    // When the row maps to no library, `online` is false and the entries are built for no library.
    const bool online = library && catalog.isOnline(*library);
    return RowMenu::entries(library, online, RowMenu::FindMissing::omitted);
}

std::optional<LibraryInfo> openTarget(const Catalog& catalog, Mode mode, const std::optional<QString>& row) {
    return TableRows::library(row, mode, catalog);
}

} // namespace pellimor::TableRowMenu
