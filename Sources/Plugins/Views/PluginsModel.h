#pragma once

#include "Browser/SearchQuery.h"
#include "Plugins/PNode.h"
#include "Plugins/PluginTreeBuild.h"
#include "Widgets/TwoLevelModel.h"

namespace pellimor {

// The Plug-ins table's rows: the pack rows at the top level, each with its library rows below,
// in the eight columns of PluginColumns. Every cell's text is in the display role (empty where
// a cell shows buttons or nothing) and what the delegate adds by colour or symbol (the status's
// meaning, the online dot, the buttons) in the accessible-text role, so a screen reader reads
// what the eye sees. The rows, their indexes and the columns' alignment are TwoLevelModel's;
// an index of the pack rows by id finds a pack row without a walk, and a library row among its
// pack's. It also holds the search whose terms the names highlight.
//
// A tree made off the main thread comes in by apply(): its rows are swapped in whole, with the
// few signals its step names (a reset, or the library rows of a few pack rows), with the index
// the builder made.
//
// Main thread only.
class PluginsModel final : public TwoLevelRows<PNode> {
    Q_OBJECT
public:
    explicit PluginsModel(QObject* parent = nullptr);

    void setQuery(const SearchQuery& query);
    const SearchQuery& query() const { return m_query; }

    // A built tree, taken in by its step. Answers the rows it replaced, so the caller decides
    // where they are freed.
    QList<PNode> apply(const PluginTreeBuild::Result& built);
    // No rows any more; answers those it had.
    QList<PNode> takeRows();

    QModelIndex indexOf(const QString& id, int column = 0) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void rowsReplaced() override;

    PluginTreeBuild::RowIndex m_index;
    SearchQuery m_query;
};

} // namespace pellimor
