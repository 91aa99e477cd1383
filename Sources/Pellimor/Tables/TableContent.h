#pragma once

#include "Catalogue/Records/EventRow.h"
#include "Catalogue/Records/LibraryRow.h"
#include "Catalogue/Records/MediaRow.h"
#include "Catalogue/Records/ProjectRow.h"
#include "Tables/TableColumn.h"

#include <QList>
#include <QString>
#include <memory>

namespace pellimor {

// What one of the main window's tables shows, made once (off the main thread for a large
// table) and never changed afterwards, so the model, a width estimate and an export can share
// it: the columns, and the rows in display order, each kept as the record it was built from
// (LibraryRow, EventRow, ProjectRow, MediaRow). A cell is made from its row's record when it is
// asked for (MainTables), so a table of 400,000 rows holds 400,000 records, not their texts.
// Any thread.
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

    // The four tables over their rows. The Libraries table's version cells compare with
    // `installed` (the installed Final Cut Pro's version, empty when none).
    static std::shared_ptr<const TableContent> libraries(QList<LibraryRow> rows, const QString& dateMode,
                                                         const QString& installed);
    static std::shared_ptr<const TableContent> events(QList<EventRow> rows, const QString& dateMode);
    static std::shared_ptr<const TableContent> projects(QList<ProjectRow> rows, const QString& dateMode);
    static std::shared_ptr<const TableContent> media(QList<MediaRow> rows);
    // A table whose cells were all made beforehand.
    static std::shared_ptr<const TableContent> cells(QList<TableColumn> columns, QList<TableRow> rows);

    // The records of a table of that kind, in display order; null for another kind.
    const QList<LibraryRow>* libraryRecords() const;
    const QList<EventRow>* eventRecords() const;
    const QList<ProjectRow>* projectRecords() const;
    const QList<MediaRow>* mediaRecords() const;

protected:
    TableContent(QList<TableColumn> columns, QList<ShownRow> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

private:
    QList<TableColumn> m_columns;
    QList<ShownRow> m_rows;
};

} // namespace pellimor
