#pragma once

#include "Tables/TableColumn.h"
#include "Tables/TableContent.h"
#include "Tables/TableDiff.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace pellimor {

// A read-only table over rows already built, filtered and sorted by the window (TableRows) and
// kept as shared content (TableContent): the model only shows them, making each cell from its
// row when a view asks for it. Each row keeps its identifier, so the window can find the
// selected row again after the rows were rebuilt. MainTableDelegate paints the cells; the
// display role holds each cell's text and the accessible-text role what a screen reader should
// read of it (badges and tips included).
//
// New content arrives in one step with the way there from the content shown (TableDiff): rows
// that stay change in place (the view keeps its scroll position, current row and selection,
// and redraws only the rows whose cells changed), other rows are removed and inserted in runs,
// and anything else resets the model. The main thread's share is in proportion to those steps,
// not to the table.
//
// Main thread only.
class RowTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using Column = TableColumn;
    using Row = ShownRow;

    using QAbstractTableModel::QAbstractTableModel;

    // Shows `content`, taking the steps of `diff` when it was worked out from the content shown
    // now (`from`), else by a reset. Returns the content shown before, for the caller to let go
    // of where that costs the window nothing.
    std::shared_ptr<const TableContent> show(std::shared_ptr<const TableContent> content,
                                             const TableDiff& diff, const TableContent* from);
    // Replaces columns and rows whose cells were all made beforehand (in place where they line
    // up, as above, the steps worked out here).
    void replace(QList<Column> columns, QList<TableRow> rows);

    // What the model shows; null before anything was given.
    const std::shared_ptr<const TableContent>& content() const { return m_content; }

    const QList<Column>& columns() const;
    // The rows as last given (while show() takes its steps too).
    const QList<Row>& rows() const;
    // The position of the row with that identifier; none when it is not shown.
    std::optional<int> rowOf(const QString& id) const;
    // The column that shows that sort field; none when no column does.
    std::optional<int> columnOf(int sortKey) const;
    // The cell and the row at `index`; none outside the table.
    std::optional<TableCell> cell(const QModelIndex& index) const;
    const Row* row(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Where row `row` of the model is: the content and its position there.
    std::pair<const TableContent*, qsizetype> locate(qsizetype row) const;

    std::shared_ptr<const TableContent> m_content;
    // While show() takes its steps: the model's rows above `m_taken` are the new content's, the
    // rest the leaving content's from `m_passed` on, so every step leaves a consistent table.
    std::shared_ptr<const TableContent> m_leaving;
    qsizetype m_taken = 0;
    qsizetype m_passed = 0;
};

} // namespace pellimor
