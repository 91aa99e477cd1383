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
// what the eye sees. The indexes and the columns' alignment are TwoLevelModel's. It also holds
// the search whose terms the names highlight.
//
// A tree made off the main thread comes in by apply(): its rows are swapped in whole, with the
// few signals its step names (a reset, or the library rows of a few pack rows), and its index
// finds any row by id without a walk.
//
// Main thread only.
class PluginsModel final : public TwoLevelModel {
    Q_OBJECT
public:
    explicit PluginsModel(QObject* parent = nullptr);

    void setQuery(const SearchQuery& query);
    const SearchQuery& query() const { return m_query; }

    // New rows, compared with those shown: rows with the same ids in the same places keep
    // their indexes (the view keeps its selection and what is open); anything else resets.
    void setRows(const QList<PNode>& rows);
    // A built tree, taken in by its step. Answers the rows it replaced, so the caller decides
    // where they are freed.
    QList<PNode> apply(const PluginTreeBuild::Result& built);
    // No rows any more; answers those it had.
    QList<PNode> takeRows();
    const QList<PNode>& rows() const { return m_rows; }

    // The row at `index`, or null.
    const PNode* node(const QModelIndex& index) const;

    std::optional<QString> idOf(const QModelIndex& index) const override;
    QModelIndex indexOf(const QString& id, int column = 0) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    qsizetype topCount() const override { return m_rows.size(); }
    qsizetype kidCount(qsizetype top) const override { return m_rows[top].kids.size(); }

private:
    void rowChanged(int top);

    QList<PNode> m_rows;
    PluginTreeBuild::RowIndex m_index;
    SearchQuery m_query;
};

} // namespace pellimor
