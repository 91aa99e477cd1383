/*
 * Implements TableContent's factories and record accessors through two hidden subclasses.
 * RecordTable keeps the row records and makes each cell only when asked, through the MainTables
 * cell function for its row type; CellTable keeps cells made beforehand. Each factory picks its
 * kind's columns (with the date mode where the kind has one) and passes the rows on. The base
 * constructor derives the shown rows before the subclass moves the list into its member. sameRow
 * and the record accessors rely on dynamic_cast, so they only match a table of the same concrete
 * subclass and row type.
 */
#include "Tables/TableContent.h"

#include "Tables/MainTables.h"

namespace pellimor {

namespace {

// Keeps only each row's id and online flag, reserving once. Any type with those two members works,
// TableRow included.
template <typename Row> QList<ShownRow> shownRows(const QList<Row>& rows) {
    QList<ShownRow> shown;
    shown.reserve(rows.size());
    for (const Row& row : rows)
        shown.append({row.id, row.online});
    return shown;
}

// The overloads are chosen by row type. Only the library one uses `installed`; the others take and
// ignore it so that RecordTable::cell can call cellOf the same way for every row type.
TableCell cellOf(const LibraryRow& row, qsizetype column, const QString& installed) {
    return MainTables::libraryCell(row, column, installed);
}
TableCell cellOf(const EventRow& row, qsizetype column, const QString&) {
    return MainTables::eventCell(row, column);
}
TableCell cellOf(const ProjectRow& row, qsizetype column, const QString&) {
    return MainTables::projectCell(row, column);
}
TableCell cellOf(const MediaRow& row, qsizetype column, const QString&) {
    return MainTables::mediaCell(row, column);
}

// A table kept as its row records.
template <typename Row> class RecordTable final : public TableContent {
public:
    // `shownRows(records)` runs while the base is built, which is before `m_records` is
    // initialised. It therefore reads the list before it is moved.
    RecordTable(QList<TableColumn> columns, QList<Row> records, QString installed)
        : TableContent(std::move(columns), shownRows(records)), m_records(std::move(records)),
          m_installed(std::move(installed)) {}

    // `row` must lie within the table, since `at` does not check it. `column` goes on to
    // MainTables unchecked.
    TableCell cell(qsizetype row, qsizetype column) const override {
        return cellOf(m_records.at(row), column, m_installed);
    }
    bool sameRow(qsizetype row, const TableContent& other, qsizetype otherRow) const override {
        // A RecordTable of another row type, or a CellTable, casts to null, so the rows compare
        // unequal.
        const auto* same = dynamic_cast<const RecordTable*>(&other);
        // The installed version reads into every version cell.
        return same && m_installed == same->m_installed && m_records.at(row) == same->m_records.at(otherRow);
    }

    const QList<Row>& records() const { return m_records; }

private:
    QList<Row> m_records;
    QString m_installed;
};

// A table whose cells were made beforehand.
class CellTable final : public TableContent {
public:
    CellTable(QList<TableColumn> columns, QList<TableRow> rows)
        : TableContent(std::move(columns), shownRows(rows)), m_cells(std::move(rows)) {}

    // `value` gives a default TableCell for a column the row has no cell for, such as a short row.
    TableCell cell(qsizetype row, qsizetype column) const override {
        return m_cells.at(row).cells.value(column);
    }
    bool sameRow(qsizetype row, const TableContent& other, qsizetype otherRow) const override {
        const auto* same = dynamic_cast<const CellTable*>(&other);
        return same && m_cells.at(row) == same->m_cells.at(otherRow);
    }

private:
    QList<TableRow> m_cells;
};

} // namespace

// Only the Libraries table gets a real `installed`. The other three pass an empty string, so their
// sameRow comparison of versions always holds.
std::shared_ptr<const TableContent> TableContent::libraries(QList<LibraryRow> rows, const QString& dateMode,
                                                            const QString& installed) {
    return std::make_shared<RecordTable<LibraryRow>>(MainTables::libraryColumns(dateMode), std::move(rows),
                                                     installed);
}

std::shared_ptr<const TableContent> TableContent::events(QList<EventRow> rows, const QString& dateMode) {
    return std::make_shared<RecordTable<EventRow>>(MainTables::eventColumns(dateMode), std::move(rows),
                                                   QString());
}

std::shared_ptr<const TableContent> TableContent::projects(QList<ProjectRow> rows, const QString& dateMode) {
    return std::make_shared<RecordTable<ProjectRow>>(MainTables::projectColumns(dateMode), std::move(rows),
                                                     QString());
}

std::shared_ptr<const TableContent> TableContent::media(QList<MediaRow> rows) {
    return std::make_shared<RecordTable<MediaRow>>(MainTables::mediaColumns(), std::move(rows), QString());
}

std::shared_ptr<const TableContent> TableContent::cells(QList<TableColumn> columns, QList<TableRow> rows) {
    return std::make_shared<CellTable>(std::move(columns), std::move(rows));
}

// The pointer points into this table's own list. It stays valid only as long as the table does.
const QList<LibraryRow>* TableContent::libraryRecords() const {
    const auto* table = dynamic_cast<const RecordTable<LibraryRow>*>(this);
    return table ? &table->records() : nullptr;
}

const QList<EventRow>* TableContent::eventRecords() const {
    const auto* table = dynamic_cast<const RecordTable<EventRow>*>(this);
    return table ? &table->records() : nullptr;
}

const QList<ProjectRow>* TableContent::projectRecords() const {
    const auto* table = dynamic_cast<const RecordTable<ProjectRow>*>(this);
    return table ? &table->records() : nullptr;
}

const QList<MediaRow>* TableContent::mediaRecords() const {
    const auto* table = dynamic_cast<const RecordTable<MediaRow>*>(this);
    return table ? &table->records() : nullptr;
}

} // namespace pellimor
