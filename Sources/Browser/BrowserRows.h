#pragma once

#include "Browser/BNode.h"
#include "Browser/SearchQuery.h"
#include "Browser/TreeExpansion.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

// The library browser's tree as the table lists it: one row per shown node, in order, each
// with its depth and disclosure, so the table is a flat list that takes any change in one step.
// Plain functions; any thread.
namespace pellimor::BrowserRows {

// Libraries, events below them, projects and hits below those: three levels, never a fourth.
inline constexpr int kLevels = 3;

// One row of the table. The nodes belong to the built tree the rows were made from, which
// must outlive them.
struct Row {
    const BNode* node = nullptr;
    const BNode* library = nullptr; // the row's library (the row itself for a library)
    int level = 0;                  // 0 for a library, 1 for an event, 2 below
    bool disclosable = false;       // has content that can be disclosed (its triangle shows)
    bool open = false;              // disclosed: its children follow it
};

// The rows of `nodes` in order, each followed by its children while it is disclosed
// (TreeExpansion::isShown with its autoOpen). Of siblings that share an identifier only the
// first is listed: the table and the selection could not tell them apart.
QList<Row> flatten(const QList<BNode>& nodes, const TreeExpansion& expansion, const SearchQuery& query);

// Each identifier's row, the first where two rows share one.
QHash<QString, qsizetype> rowsById(const QList<Row>& rows);

// Whether two rows show the same: the node's own fields, depth and disclosure.
bool sameRow(const Row& a, const Row& b);

// How the table goes from one list of rows to another in few steps:
//   same:   the same identifiers in the same order; the rows in `changed` are redrawn;
//   move:   the same identifiers in another order (a new sort): the rows move, taking the
//           selection with them;
//   splice: the rows kept stay in their order; `removed` runs go (positions in the old list),
//           then `inserted` runs come (positions in the new one), then `changed` is redrawn;
//   reset:  most rows change, or they change in too many places: the table starts afresh.
struct Change {
    enum class Kind { same, move, splice, reset };
    // A run [begin, end) of positions, and how many kept rows lie before it in its list.
    struct Run {
        qsizetype begin = 0;
        qsizetype end = 0;
        qsizetype keptBefore = 0;
        bool operator==(const Run&) const = default;
    };
    Kind kind = Kind::same;
    QList<Run> removed;
    QList<Run> inserted;
    QList<Run> changed; // positions in the new list; keptBefore unused
    // splice: the rows both lists hold, in order, as the new list has them.
    std::shared_ptr<const QList<Row>> kept;

    bool isEmpty() const { return kind == Kind::same && changed.isEmpty(); }
};

// The steps of a change whose new rows stood at `from` in a list of `beforeSize` rows (-1 for a
// new row): its kind and, for a splice, the runs removed and inserted. Neither `kept` nor
// `changed` is filled in.
Change plan(const QList<qsizetype>& from, qsizetype beforeSize);

// From `before` to `after`; `beforeById` is rowsById(before).
Change diff(const QList<Row>& before, const QHash<QString, qsizetype>& beforeById, const QList<Row>& after);

} // namespace pellimor::BrowserRows
