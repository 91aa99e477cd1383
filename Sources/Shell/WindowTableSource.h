#pragma once

#include "Tables/TableSource.h"

namespace pellimor {

class Catalog;
struct WindowState;

// The main window as its tables see it: the libraries its sidebar lets through, the copies as
// the sidebar counts them, its applied search, selection and sort orders. Main thread only;
// the catalogue and the state must outlive it.
class WindowTableSource final : public TableSource {
public:
    WindowTableSource(Catalog& catalog, WindowState& state) : m_catalog(catalog), m_state(state) {}

    QList<LibraryInfo> visibleLibraries() override;
    QString filterKey() const override;
    TableRows::CopyCounts copyCounts() const override;
    QString appliedSearch() const override;
    const SearchResult& searchResult() const override;
    std::optional<QString> selection() const override;
    TableSorts& sorts() override;

private:
    Catalog& m_catalog;
    WindowState& m_state;
};

} // namespace pellimor
