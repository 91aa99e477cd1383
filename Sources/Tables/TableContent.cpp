/*
 * Implements the main tables' content as two kinds of immutable table behind TableContent.
 * RecordTable keeps a shared RecordSet of records in build order, plus its own vector from display
 * position to build position. Its cells are made from the record when asked, and sorted() wraps
 * the same RecordSet in a new RecordTable with only a new order. RecordSet makes a column's sort
 * keys, under a mutex, the first time an order asks. CellTable holds cells made beforehand and is
 * never sorted.
 */
#include "Tables/TableContent.h"

#include "Support/ParallelChunks.h"
#include "Support/Prefault.h"
#include "Tables/MainTables.h"

#include <algorithm>
#include <mutex>
#include <numeric>

namespace pellimor {

namespace {

// Lists each row's identifier and online flag in the rows' own order, for a CellTable whose rows
// are already in display order.
template <typename Row> QList<ShownRow> shownRows(const QList<Row>& rows) {
    QList<ShownRow> shown;
    shown.reserve(rows.size());
    for (const Row& row : rows)
        shown.append({row.id, row.online});
    return shown;
}

// From this many rows they are written on several threads: a table of a million rows is made
// (or sorted) on a worker, and each row's identifier is a text of its own to count.
constexpr qsizetype kShownInPiecesFrom = 65536;

// Lists each row's identifier and online flag in display order: position `at` takes the record at
// build position order[at], so with order {2, 0, 1} the first shown row is record 2. Below 65,536
// rows this is one loop; from there the list is sized up front and written in pieces on several
// threads.
template <typename Row> QList<ShownRow> shownRows(const QList<Row>& rows, const std::vector<quint32>& order) {
    QList<ShownRow> shown;
    const qsizetype count = qsizetype(order.size());
    shown.reserve(count);
    if (count < kShownInPiecesFrom) {
        for (const quint32 i : order)
            shown.append({rows.at(i).id, rows.at(i).online});
        return shown;
    }
    // Applied to the buffer reserved above, before resize, so it spans every ShownRow the pieces
    // will write.
    Prefault::forWriting(shown.constData(), size_t(count) * sizeof(ShownRow));
    // Sizing the list first gives each piece its own index range to write through `out`, so the
    // pieces write disjoint slots and need no lock.
    shown.resize(count);
    ShownRow* out = shown.data();
    constexpr qsizetype kPerChunk = 16384;
    // The piece count rounds up: 100,000 rows make (100,000 + 16,383) / 16,384 = 7 pieces, the
    // last holding the 1,696 rows left over.
    runShownInChunks(count, (count + kPerChunk - 1) / kPerChunk, [&](qsizetype begin, qsizetype end) {
        for (qsizetype at = begin; at < end; ++at) {
            const Row& row = rows.at(order[size_t(at)]);
            out[at] = ShownRow{row.id, row.online};
        }
    });
    return shown;
}

// Picks the cell function by row type; only the Libraries table reads `installed`, for its version
// cells, and the other overloads ignore it.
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

// The records of a table in build order, with their sort keys, shared by every order of the
// same rows. A column's keys are made the first time an order asks for them: most columns of a
// table of a million rows are never sorted by, and ranking a column of names costs as much as
// building the rows.
template <typename Row> class RecordSet {
public:
    // The keys are held in build order beside the rows; they may start empty (RecordTable::of
    // passes none) and are filled per column by orderOf.
    RecordSet(QList<Row> rows, TableRows::SortKeys keys) : m_rows(std::move(rows)), m_keys(std::move(keys)) {}

    const QList<Row>& rows() const { return m_rows; }
    // The positions of the rows in the order `by` gives (TableRows::orderOf), its keys made
    // first where they are missing; empty once `stop` is requested.
    std::vector<quint32> orderOf(const QList<std::pair<qsizetype, bool>>& by, qsizetype count,
                                 std::stop_token stop) const {
        // Two orders of the same rows asked for at once make each key once.
        const std::lock_guard lock(m_keysMade);
        // Fills, under the lock, the keys of `by`'s fields that are missing; `m_keys` is mutable
        // because a const, shared set still gains keys this way.
        TableRows::fillKeys(m_rows, m_keys, by, stop);
        if (stop.stop_requested())
            return {};
        // How many positions the order must hold: every row for a negative count, else the count
        // capped at the rows, so 200 of 50,000 rows gives 200 and 500 of 100 rows gives 100.
        const size_t shown =
            count >= 0 ? std::min(size_t(count), size_t(m_rows.size())) : size_t(m_rows.size());
        std::vector<quint32> order = TableRows::orderOf(m_keys, by, count, stop);
        if (order.size() != shown) {
            // No column sorts by the order's fields, so no key tells the rows' count: they
            // keep their build order.
            order.resize(shown);
            std::iota(order.begin(), order.end(), quint32(0));
        }
        return order;
    }

private:
    // The records are fixed at construction; only the keys below change afterwards, which is why
    // the mutex guards them alone.
    const QList<Row> m_rows;
    mutable TableRows::SortKeys m_keys;
    mutable std::mutex m_keysMade;
};

// A table kept as its row records, shown in an order of its own.
template <typename Row> class RecordTable final : public TableContent {
public:
    // The base is built first, from `set` and `order` while they are still the parameters; only
    // after it do they move into the members, so the shown list never reads a moved-from value.
    RecordTable(QList<TableColumn> columns, std::shared_ptr<const RecordSet<Row>> set,
                std::vector<quint32> order, QString installed)
        : TableContent(std::move(columns), shownRows(set->rows(), order)), m_set(std::move(set)),
          m_order(std::move(order)), m_installed(std::move(installed)) {}

    TableCell cell(qsizetype row, qsizetype column) const override {
        return cellOf(record(row), column, m_installed);
    }
    // A table of another kind, including a RecordTable of another row type, fails the cast and so
    // never matches.
    bool sameRow(qsizetype row, const TableContent& other, qsizetype otherRow) const override {
        const auto* same = dynamic_cast<const RecordTable*>(&other);
        // The installed version reads into every version cell.
        return same && m_installed == same->m_installed && record(row) == same->record(otherRow);
    }
    // Returns a new table sharing this one's RecordSet, so the records are not copied and keys
    // made here serve later orders too; only the order vector is new.
    std::shared_ptr<const TableContent> sorted(const QList<std::pair<int, bool>>& sort, qsizetype count,
                                               std::stop_token stop) const override {
        if (!hasKeys())
            return nullptr;
        std::vector<quint32> order = m_set->orderOf(TableRows::keyColumns<Row>(sort), count, stop);
        if (stop.stop_requested())
            return nullptr;
        return std::make_shared<RecordTable>(columns(), m_set, std::move(order), m_installed);
    }
    bool hasKeys() const override { return true; }

    // `row` is a display position; m_order turns it into a build position in the shared set.
    const Row& record(qsizetype row) const { return m_set->rows().at(m_order[size_t(row)]); }
    QList<Row> records() const {
        QList<Row> list;
        list.reserve(qsizetype(m_order.size()));
        for (const quint32 i : m_order)
            list.append(m_set->rows().at(i));
        return list;
    }

    // A table over rows already in display order.
    static std::shared_ptr<const TableContent> of(QList<TableColumn> columns, QList<Row> rows,
                                                  QString installed) {
        // The identity order keeps the rows as given; empty keys mean the first sort makes them
        // from the records.
        std::vector<quint32> order(size_t(rows.size()));
        std::iota(order.begin(), order.end(), quint32(0));
        auto set = std::make_shared<const RecordSet<Row>>(std::move(rows), TableRows::SortKeys());
        return std::make_shared<RecordTable>(std::move(columns), std::move(set), std::move(order),
                                             std::move(installed));
    }
    // A table over rows in build order with their keys, shown sorted.
    static std::shared_ptr<const TableContent> ordered(QList<TableColumn> columns, QList<Row> rows,
                                                       TableRows::SortKeys keys,
                                                       const QList<std::pair<int, bool>>& sort,
                                                       QString installed, qsizetype count,
                                                       std::stop_token stop) {
        auto set = std::make_shared<const RecordSet<Row>>(std::move(rows), std::move(keys));
        std::vector<quint32> order = set->orderOf(TableRows::keyColumns<Row>(sort), count, stop);
        // A stop drops the set just built, returning null rather than a table with an empty order.
        if (stop.stop_requested())
            return nullptr;
        return std::make_shared<RecordTable>(std::move(columns), std::move(set), std::move(order),
                                             std::move(installed));
    }

private:
    std::shared_ptr<const RecordSet<Row>> m_set;
    std::vector<quint32> m_order; // display position -> build position
    QString m_installed;
};

// A table whose cells were made beforehand.
class CellTable final : public TableContent {
public:
    CellTable(QList<TableColumn> columns, QList<TableRow> rows)
        : TableContent(std::move(columns), shownRows(rows)), m_cells(std::move(rows)) {}

    TableCell cell(qsizetype row, qsizetype column) const override {
        // A row with fewer cells than `column` asks for yields a default TableCell (plain, empty
        // text) from value().
        return m_cells.at(row).cells.value(column);
    }
    bool sameRow(qsizetype row, const TableContent& other, qsizetype otherRow) const override {
        const auto* same = dynamic_cast<const CellTable*>(&other);
        return same && m_cells.at(row) == same->m_cells.at(otherRow);
    }
    // Cells made beforehand carry no sort keys, so this table is never reordered; hasKeys()
    // reports false to match.
    std::shared_ptr<const TableContent> sorted(const QList<std::pair<int, bool>>&, qsizetype,
                                               std::stop_token) const override {
        return nullptr;
    }
    bool hasKeys() const override { return false; }

private:
    QList<TableRow> m_cells;
};

} // namespace

// The factories pick each row type's columns; only the Libraries table takes the installed
// version, the others an empty text.
std::shared_ptr<const TableContent> TableContent::libraries(QList<LibraryRow> rows, const QString& dateMode,
                                                            const QString& installed) {
    return RecordTable<LibraryRow>::of(MainTables::libraryColumns(dateMode), std::move(rows), installed);
}

std::shared_ptr<const TableContent> TableContent::events(QList<EventRow> rows, const QString& dateMode) {
    return RecordTable<EventRow>::of(MainTables::eventColumns(dateMode), std::move(rows), QString());
}

std::shared_ptr<const TableContent> TableContent::projects(QList<ProjectRow> rows, const QString& dateMode) {
    return RecordTable<ProjectRow>::of(MainTables::projectColumns(dateMode), std::move(rows), QString());
}

std::shared_ptr<const TableContent> TableContent::media(QList<MediaRow> rows) {
    return RecordTable<MediaRow>::of(MainTables::mediaColumns(), std::move(rows), QString());
}

// The ordered factories sort the records by their keys as they are wrapped, returning null when
// `stop` cuts the sort short.
std::shared_ptr<const TableContent> TableContent::ordered(QList<LibraryRow> rows, TableRows::SortKeys keys,
                                                          const QList<std::pair<int, bool>>& sort,
                                                          const QString& dateMode, const QString& installed,
                                                          qsizetype count, std::stop_token stop) {
    return RecordTable<LibraryRow>::ordered(MainTables::libraryColumns(dateMode), std::move(rows),
                                            std::move(keys), sort, installed, count, stop);
}

std::shared_ptr<const TableContent> TableContent::ordered(QList<EventRow> rows, TableRows::SortKeys keys,
                                                          const QList<std::pair<int, bool>>& sort,
                                                          const QString& dateMode, qsizetype count,
                                                          std::stop_token stop) {
    return RecordTable<EventRow>::ordered(MainTables::eventColumns(dateMode), std::move(rows),
                                          std::move(keys), sort, QString(), count, stop);
}

std::shared_ptr<const TableContent> TableContent::ordered(QList<ProjectRow> rows, TableRows::SortKeys keys,
                                                          const QList<std::pair<int, bool>>& sort,
                                                          const QString& dateMode, qsizetype count,
                                                          std::stop_token stop) {
    return RecordTable<ProjectRow>::ordered(MainTables::projectColumns(dateMode), std::move(rows),
                                            std::move(keys), sort, QString(), count, stop);
}

std::shared_ptr<const TableContent> TableContent::ordered(QList<MediaRow> rows, TableRows::SortKeys keys,
                                                          const QList<std::pair<int, bool>>& sort,
                                                          qsizetype count, std::stop_token stop) {
    return RecordTable<MediaRow>::ordered(MainTables::mediaColumns(), std::move(rows), std::move(keys), sort,
                                          QString(), count, stop);
}

std::shared_ptr<const TableContent> TableContent::cells(QList<TableColumn> columns, QList<TableRow> rows) {
    return std::make_shared<CellTable>(std::move(columns), std::move(rows));
}

namespace {

// A CellTable, or a RecordTable of another row type, fails the cast and gives none; otherwise a
// copy of the records in display order.
template <typename Row> std::optional<QList<Row>> recordsOf(const TableContent& content) {
    const auto* table = dynamic_cast<const RecordTable<Row>*>(&content);
    return table ? std::optional<QList<Row>>(table->records()) : std::nullopt;
}

} // namespace

std::optional<QList<LibraryRow>> TableContent::libraryRecords() const {
    return recordsOf<LibraryRow>(*this);
}

std::optional<QList<EventRow>> TableContent::eventRecords() const {
    return recordsOf<EventRow>(*this);
}

std::optional<QList<ProjectRow>> TableContent::projectRecords() const {
    return recordsOf<ProjectRow>(*this);
}

std::optional<QList<MediaRow>> TableContent::mediaRecords() const {
    return recordsOf<MediaRow>(*this);
}

} // namespace pellimor
