#pragma once

#include "Browser/BrowserColumn.h"
#include "Catalogue/Records/EventRow.h"
#include "Catalogue/Records/LibraryRow.h"
#include "Catalogue/Records/MediaRow.h"
#include "Catalogue/Records/ProjectRow.h"
#include "Tables/TableColumn.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <limits>

namespace pellimor {

// How a column's content is measured for its width (MainTableWidths), at 13 points; the
// allowances are added after measuring.
enum class WidthRule {
    name,    // the widest text, plus what stands before it (the column's allowance), plus the
             // widest row of the cell's pills, 6 apart
    text,    // the widest text; no entry when nothing measures (all empty, or no rows)
    figures, // the widest text in the figures' face, plus 2; always there (2 for no rows)
    pills,   // the widest row of the cell's pills, 4 apart; always there
};

// What a cell reads besides its row: the installed Final Cut Pro's version, empty when none.
struct CellContext {
    QString installed;
};

// The value a row gives a column to sort by: a text (ranked once for the whole table, in the
// file manager's order), a whole number (counts, sizes, a date's milliseconds) or a fraction
// (lengths). Exactly one is set.
template <typename Row> struct SortValue {
    const QString& (*text)(const Row&) = nullptr;
    qint64 (*whole)(const Row&) = nullptr;
    double (*real)(const Row&) = nullptr;
};

// One column of a main table, declared once: its header (title, sort field, kind of cell,
// widths, alignment), its cell, its sort value and its width rule. The date column's title
// follows the date mode (`dated`). Plain constant values; any thread.
template <typename Row> struct ColumnDecl {
    TableColumn column;
    bool dated = false;
    TableCell (*cell)(const Row& row, const CellContext& context) = nullptr;
    SortValue<Row> sortValue;
    WidthRule width = WidthRule::text;
    double allowance = 0; // before a name: the star and the dot, or the dot
    // The field of the row the cell shows as it stands, when it shows one: its width is
    // measured from the row, without making a cell for each of a million rows.
    const QString& (*field)(const Row&) = nullptr;

    // The whole number a date sorts by: an invalid date before every valid one, as QDateTime's
    // own order has it.
    static qint64 dateKey(const QDateTime& date) {
        return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    }
};

// The declared columns of each table, in the order the table shows them.
namespace TableColumns {

const QList<ColumnDecl<LibraryRow>>& of(const LibraryRow*);
const QList<ColumnDecl<EventRow>>& of(const EventRow*);
const QList<ColumnDecl<ProjectRow>>& of(const ProjectRow*);
const QList<ColumnDecl<MediaRow>>& of(const MediaRow*);

template <typename Row> const QList<ColumnDecl<Row>>& declared() {
    return of(static_cast<const Row*>(nullptr));
}

// The columns of the table of `Row` as its header shows them; the date column titled as
// `dateMode` says ("Created" for "created" exactly, else "Modified").
template <typename Row> QList<TableColumn> headers(const QString& dateMode) {
    QList<TableColumn> list;
    for (const ColumnDecl<Row>& declaration : declared<Row>()) {
        list.append(declaration.column);
        if (declaration.dated)
            list.last().title = BrowserColumn::dateTitle(dateMode);
    }
    return list;
}

// The declaration that sorts by `field` (a SortKey.h field as an int); null when none does.
template <typename Row> const ColumnDecl<Row>* sortingBy(int field) {
    for (const ColumnDecl<Row>& column : declared<Row>()) {
        if (column.column.sortKey == field)
            return &column;
    }
    return nullptr;
}

} // namespace TableColumns

} // namespace pellimor
