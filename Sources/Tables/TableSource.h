#pragma once

#include "Browser/SearchResult.h"
#include "Catalogue/Records/LibraryInfo.h"
#include "Tables/SortKey.h"
#include "Tables/TableRows.h"

#include <QList>
#include <QString>
#include <optional>

namespace pellimor {

// What the main tables read of the window that shows them, and the one thing they write back:
// their sort orders. The window answers from its sidebar, search and selection, which the
// tables never see themselves. Main thread only.
class TableSource {
public:
    virtual ~TableSource() = default;

    // The libraries the window lists now (the sidebar's filter applied), in catalogue order.
    virtual QList<LibraryInfo> visibleLibraries() = 0;
    // Names the filter those libraries pass: two equal keys list the same libraries of the same
    // catalogue, so rows built under one still stand under the other.
    virtual QString filterKey() const = 0;
    // How the Libraries table counts a library's copies, on a worker (what it needs of the
    // catalogue taken now).
    virtual TableRows::CopyCounts copyCounts() const = 0;
    // The search text whose result is applied, and that result.
    virtual QString appliedSearch() const = 0;
    virtual const SearchResult& searchResult() const = 0;
    // The selected row's identifier (TableRows), shared by the four tables.
    virtual std::optional<QString> selection() const = 0;
    // The four tables' sort orders, which a click on a header changes.
    virtual TableSorts& sorts() = 0;
};

} // namespace pellimor
