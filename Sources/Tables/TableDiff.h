#pragma once

#include <QList>
#include <stop_token>
#include <utility>

namespace pellimor {

class TableContent;

// How a table goes from the rows it shows to new ones in few steps, worked out off the main
// thread so that applying it there costs in proportion to what changed, not to the table.
//
// Rows are matched by identifier. The rows that stay in the same order as before (the longest
// such run through the table) stay where they are; every other row of the old table is
// removed and every other row of the new one inserted, runs of neighbours together, from the
// top down. Rows that stay but show something else are listed as changed (positions in the
// new table). When that takes more than kMaxSteps runs of removals and insertions, or moves
// more rows than that and than half the table (a new sort order, another search), when the
// columns differ, when either table is empty, or when an identifier repeats, the table is
// reset instead. Plain value; any thread.
struct TableDiff {
    enum class Op { keep, remove, insert };
    struct Step {
        Op op = Op::keep;
        qsizetype count = 0;
        bool operator==(const Step&) const = default;
    };

    // Beyond this many runs of removals and insertions a reset costs the view less.
    static constexpr qsizetype kMaxSteps = 32;
    // Beyond this many runs of changed rows, one run from the first to the last stands for them.
    static constexpr qsizetype kMaxChangedRuns = 32;

    bool reset = true;
    // From the top: keep rows, remove rows of the old table, insert rows of the new one.
    QList<Step> steps;
    // First and last position (in the new table) of each run of rows that stayed but changed.
    QList<std::pair<qsizetype, qsizetype>> changed;

    // From `before` (none: a reset) to `after`. A reset once `stop` is requested.
    static TableDiff between(const TableContent* before, const TableContent& after,
                             std::stop_token stop = {});

    // From `before` to `after` when `after` begins with every row of `before`, in the same
    // order (the first rows of a long build, then the whole table): they stay, the rest is
    // inserted after them. A reset otherwise. Costs in proportion to `before` alone.
    static TableDiff extending(const TableContent& before, const TableContent& after);

    bool operator==(const TableDiff&) const = default;
};

} // namespace pellimor
