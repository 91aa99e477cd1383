/*
 * Works out how a table's shown rows turn into new ones, as keep, remove and insert steps plus the
 * runs of rows that stayed but changed. between() first finds where each new row stood before: by
 * position when the identifiers line up, else through a hash of the old identifiers. It then keeps
 * the longest run of new rows whose old positions increase, and walks the new table while
 * consuming the old one beside it. add() merges neighbouring steps of one kind, and addChanged()
 * merges neighbouring changed rows. Both between() and extending() return the default reset value
 * whenever they give up.
 */
#include "Tables/TableDiff.h"

#include "Tables/TableContent.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace pellimor {

namespace {

// How many rows pass between two looks at the stop token: rows 0, 16384, 32768 and so on.
constexpr qsizetype kStopEvery = 16384;

// Adds `count` rows of `op`, growing the last step when it has the same op. Two single inserts
// thus become {insert, 2}. A count of zero or less adds nothing, so extending() with no new rows
// yields a lone keep.
void add(QList<TableDiff::Step>& steps, TableDiff::Op op, qsizetype count) {
    if (count <= 0)
        return;
    if (!steps.isEmpty() && steps.last().op == op)
        steps.last().count += count;
    else
        steps.append({op, count});
}

// Rows must arrive in increasing order. A row right after the last run extends it, and any other
// row opens a new run: rows 3, 4 and 7 give (3,4) and (7,7).
void addChanged(QList<std::pair<qsizetype, qsizetype>>& runs, qsizetype row) {
    if (!runs.isEmpty() && runs.last().second + 1 == row)
        runs.last().second = row;
    else
        runs.append({row, row});
}

// Which entries of `sequence` (distinct numbers, -1 for none) form its longest increasing
// run, by patience sorting.
std::vector<bool> longestIncreasing(const std::vector<qsizetype>& sequence) {
    // Each entry of `tails` is the index whose value ends the best run of that length, so their
    // values increase. That lets lower_bound find the first length whose tail is not below
    // `value`.
    std::vector<qsizetype> tails; // positions in `sequence` ending the best run of each length
    std::vector<qsizetype> previous(sequence.size(), -1);
    for (size_t i = 0; i < sequence.size(); ++i) {
        const qsizetype value = sequence[i];
        if (value < 0)
            continue;
        // Because values are distinct, replacing that tail with `i` keeps `tails` increasing.
        // `previous[i]` links to the tail of the next shorter run, so the longest run can be
        // walked back.
        const auto at = std::lower_bound(tails.begin(), tails.end(), value, [&](qsizetype tail, qsizetype v) {
            return sequence[size_t(tail)] < v;
        });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(qsizetype(i));
        else
            *at = qsizetype(i);
    }
    std::vector<bool> kept(sequence.size(), false);
    // Follows the links back from the end of the longest run. For [1,0,2,-1], the entries holding
    // 0 and 2 are kept and the -1 is skipped.
    for (qsizetype i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[size_t(i)])
        kept[size_t(i)] = true;
    return kept;
}

} // namespace

TableDiff TableDiff::between(const TableContent* before, const TableContent& after, std::stop_token stop) {
    TableDiff diff;
    // A missing or empty table on either side, or a change of columns, gives the default value,
    // which is a reset.
    if (!before || before->size() == 0 || after.size() == 0 || before->columns() != after.columns())
        return diff;
    const QList<ShownRow>& old = before->rows();
    const QList<ShownRow>& now = after.rows();

    // Where each new row stood before; -1 for a new one.
    std::vector<qsizetype> from(size_t(now.size()), -1);
    // When both tables hold the same identifiers in the same order, each row maps to its own
    // position and no hash or repeat check is needed.
    const bool lineUp = old.size() == now.size() &&
                        std::equal(old.cbegin(), old.cend(), now.cbegin(),
                                   [](const ShownRow& a, const ShownRow& b) { return a.id == b.id; });
    if (lineUp) {
        for (qsizetype i = 0; i < now.size(); ++i)
            from[size_t(i)] = i;
    } else {
        QHash<QString, qsizetype> oldRows;
        oldRows.reserve(old.size());
        for (qsizetype i = 0; i < old.size(); ++i) {
            if (i % kStopEvery == 0 && stop.stop_requested())
                return {};
            // An identifier that repeats in the old table cannot be matched, so the diff gives up
            // and the table resets.
            if (oldRows.contains(old.at(i).id))
                return {};
            oldRows.insert(old.at(i).id, i);
        }
        std::vector<bool> taken(size_t(old.size()), false);
        for (qsizetype i = 0; i < now.size(); ++i) {
            if (i % kStopEvery == 0 && stop.stop_requested())
                return {};
            const auto it = oldRows.constFind(now.at(i).id);
            if (it == oldRows.cend())
                continue;
            // Two new rows naming one old row also make a reset.
            if (taken[size_t(*it)])
                return {};
            taken[size_t(*it)] = true;
            from[size_t(i)] = *it;
        }
    }
    // For old ids A B C and new ids B A C D, `from` is [1,0,2,-1], and only A and C stay in order.
    const std::vector<bool> kept = lineUp ? std::vector<bool>(from.size(), true) : longestIncreasing(from);

    // Walk the new table, consuming the old one alongside.
    QList<Step> steps;
    QList<std::pair<qsizetype, qsizetype>> changed;
    qsizetype consumed = 0; // old rows passed
    qsizetype edits = 0;    // runs of removed or inserted rows
    qsizetype moved = 0;    // rows removed or inserted
    // Beyond this, the rows mostly come and go (a new order, another search): a reset is cheaper
    // for the view than the steps, and leaves no half-moved table behind.
    const qsizetype mostRows = std::max(kMaxSteps, std::max(old.size(), now.size()) / 2);
    // Continuing the example: B is inserted, A is kept, old B is removed before C, C is kept and D
    // is inserted. That gives the steps insert 1, keep 1, remove 1, keep 1, insert 1, with three
    // edits.
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (i % kStopEvery == 0 && stop.stop_requested())
            return {};
        // A row not kept is new or out of order, and it is inserted here. A count of one right
        // after add() means a new run began, so only then does the edit count grow.
        if (!kept[size_t(i)]) {
            add(steps, Op::insert, 1);
            if (steps.last().count == 1)
                ++edits;
            if (++moved > mostRows)
                return {};
            continue;
        }
        const qsizetype at = from[size_t(i)];
        // Kept old positions increase, so `at` is never below `consumed`. The old rows skipped
        // between them go out as one removal run.
        if (at > consumed) {
            // Old rows before this one that do not stay in order: gone, or moved elsewhere.
            add(steps, Op::remove, at - consumed);
            ++edits;
            moved += at - consumed;
        }
        add(steps, Op::keep, 1);
        consumed = at + 1;
        // Changed runs are recorded by position in the new table.
        if (!after.sameRow(i, *before, at))
            addChanged(changed, i);
        if (edits > kMaxSteps || moved > mostRows)
            return {};
    }
    // Old rows after the last kept one are removed at the end.
    if (consumed < old.size()) {
        add(steps, Op::remove, old.size() - consumed);
        ++edits;
        moved += old.size() - consumed;
    }
    if (edits > kMaxSteps || moved > mostRows)
        return {};
    // More than 32 runs collapse into one span from the first changed row to the last. `changed`
    // cannot be empty here.
    if (changed.size() > kMaxChangedRuns)
        changed = {{changed.first().first, changed.last().second}};
    diff.reset = false;
    diff.steps = std::move(steps);
    diff.changed = std::move(changed);
    return diff;
}

// Needs a non-empty `before` that is no longer than `after` and has the same columns. Every old
// identifier must match at its own position, or the result is a reset. For 3 old rows and 5 new
// ones, the steps are keep 3 and insert 2. The stop token is never consulted here, and repeated
// identifiers are never checked for.
TableDiff TableDiff::extending(const TableContent& before, const TableContent& after) {
    TableDiff diff;
    const QList<ShownRow>& old = before.rows();
    const QList<ShownRow>& now = after.rows();
    if (old.isEmpty() || old.size() > now.size() || before.columns() != after.columns())
        return diff;
    QList<std::pair<qsizetype, qsizetype>> changed;
    for (qsizetype i = 0; i < old.size(); ++i) {
        if (old.at(i).id != now.at(i).id)
            return diff;
        if (!after.sameRow(i, before, i))
            addChanged(changed, i);
    }
    add(diff.steps, Op::keep, old.size());
    add(diff.steps, Op::insert, now.size() - old.size());
    if (changed.size() > kMaxChangedRuns)
        changed = {{changed.first().first, changed.last().second}};
    diff.changed = std::move(changed);
    diff.reset = false;
    return diff;
}

} // namespace pellimor
