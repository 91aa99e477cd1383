#include "Shell/WindowTableSource.h"

#include "Catalogue/Store/Catalog.h"
#include "Shell/WindowState.h"
#include "Sidebar/SidebarFilter.h"

#include <QStringList>
#include <algorithm>
#include <utility>

namespace pellimor {

QList<LibraryInfo> WindowTableSource::visibleLibraries() {
    return SidebarFilter::visibleLibraries(m_catalog, m_state.sidebar);
}

QString WindowTableSource::filterKey() const {
    // The selection is a set: its items in a fixed order, so the same selection always gives
    // the same key. The separators cannot occur in a volume name or a path typed by a person.
    QStringList items;
    items.reserve(m_state.sidebar.size());
    for (const SidebarItem& item : std::as_const(m_state.sidebar))
        items.append(QString::number(static_cast<int>(item.kind)) + u'\x1f' + item.payload);
    std::sort(items.begin(), items.end());
    return items.join(u'\x1e');
}

TableRows::CopyCounts WindowTableSource::copyCounts() const {
    // The list is shared, not copied; the counting runs where the rows are built.
    return [shown = m_catalog.shownLibraries()] { return SidebarFilter::copyCounts(shown); };
}

QString WindowTableSource::appliedSearch() const {
    return m_state.appliedSearch;
}

const SearchResult& WindowTableSource::searchResult() const {
    return m_state.searchResult;
}

std::optional<QString> WindowTableSource::selection() const {
    return m_state.selection;
}

TableSorts& WindowTableSource::sorts() {
    return m_state;
}

} // namespace pellimor
