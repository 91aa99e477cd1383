#pragma once

#include "Catalogue/Records/EventRow.h"
#include "Catalogue/Records/LibraryRow.h"
#include "Catalogue/Records/MediaRow.h"
#include "Catalogue/Records/ProjectRow.h"
#include "Tables/TableColumn.h"
#include "Tables/TableRows.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace pellimor {

// What one of the main window's tables shows, made once (off the main thread for a large
// table) and never changed afterwards, so the model, a width estimate and an export can share
// it: the columns, and the rows in display order, each kept as the record it was built from
// (LibraryRow, EventRow, ProjectRow, MediaRow). A cell is made from its row's record when it is
// asked for (MainTables), so a table of 400,000 rows holds 400,000 records, not their texts.
// A table built with its sort keys (TableRows::keysOf) keeps them beside its records, in build
// order, makes a column's keys the first time an order needs them, and sorts anew by comparing
// them alone: the records are shared, never copied, and only the order is new. Any thread.
class TableContent {
public:
    virtual ~TableContent() = default;

    const QList<TableColumn>& columns() const { return m_columns; }
    // Each row's identifier and online flag, in display order.
    const QList<ShownRow>& rows() const { return m_rows; }
    qsizetype size() const { return m_rows.size(); }

    // The cell at `row`, `column` (both within the table).
    virtual TableCell cell(qsizetype row, qsizetype column) const = 0;
    // Whether `row` shows exactly what `otherRow` of `other` shows; false for another kind of
    // table.
    virtual bool sameRow(qsizetype row, const TableContent& other, qsizetype otherRow) const = 0;

    // The same rows in another order: the fields of `sort` (SortKey.h fields as ints, with
    // their directions), ties in build order; the first `count` rows only when `count` is 0 or
    // more. Null for a table without sort keys, or once `stop` is requested. Any thread.
    virtual std::shared_ptr<const TableContent> sorted(const QList<std::pair<int, bool>>& sort,
                                                       qsizetype count = -1,
                                                       std::stop_token stop = {}) const = 0;
    // Whether sorted() can order this table.
    virtual bool hasKeys() const = 0;

    // The four tables over rows in build order with the keys made from them, shown in the
    // order of `sort` (the first `count` rows only when `count` is 0 or more); null once
    // `stop` is requested.
    static std::shared_ptr<const TableContent> ordered(QList<LibraryRow> rows, TableRows::SortKeys keys,
                                                       const QList<std::pair<int, bool>>& sort,
                                                       const QString& dateMode, const QString& installed,
                                                       qsizetype count = -1, std::stop_token stop = {});
    static std::shared_ptr<const TableContent> ordered(QList<EventRow> rows, TableRows::SortKeys keys,
                                                       const QList<std::pair<int, bool>>& sort,
                                                       const QString& dateMode, qsizetype count = -1,
                                                       std::stop_token stop = {});
    static std::shared_ptr<const TableContent> ordered(QList<ProjectRow> rows, TableRows::SortKeys keys,
                                                       const QList<std::pair<int, bool>>& sort,
                                                       const QString& dateMode, qsizetype count = -1,
                                                       std::stop_token stop = {});
    static std::shared_ptr<const TableContent> ordered(QList<MediaRow> rows, TableRows::SortKeys keys,
                                                       const QList<std::pair<int, bool>>& sort,
                                                       qsizetype count = -1, std::stop_token stop = {});

    // The four tables over their rows, shown in the order given. The Libraries table's version cells compare
    // with `installed` (the installed Final Cut Pro's version, empty when none).
    static std::shared_ptr<const TableContent> libraries(QList<LibraryRow> rows, const QString& dateMode,
                                                         const QString& installed);
    static std::shared_ptr<const TableContent> events(QList<EventRow> rows, const QString& dateMode);
    static std::shared_ptr<const TableContent> projects(QList<ProjectRow> rows, const QString& dateMode);
    static std::shared_ptr<const TableContent> media(QList<MediaRow> rows);
    // A table whose cells were all made beforehand.
    static std::shared_ptr<const TableContent> cells(QList<TableColumn> columns, QList<TableRow> rows);

    // The records of a table of that kind, in display order; none for another kind.
    std::optional<QList<LibraryRow>> libraryRecords() const;
    std::optional<QList<EventRow>> eventRecords() const;
    std::optional<QList<ProjectRow>> projectRecords() const;
    std::optional<QList<MediaRow>> mediaRecords() const;

protected:
    TableContent(QList<TableColumn> columns, QList<ShownRow> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

private:
    QList<TableColumn> m_columns;
    QList<ShownRow> m_rows;
};

} // namespace pellimor
