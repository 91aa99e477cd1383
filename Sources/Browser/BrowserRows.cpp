/*
 * Flattens the built tree into table rows with a depth-first walk that goes only into open nodes,
 * then compares two such lists to pick the cheapest table update. diff() maps each new row to its
 * old position by identifier through rowsById(). plan() sorts that mapping into same, move, splice
 * or reset, and runs() groups positions into contiguous runs. Rows and Change.kept point into the
 * tree they came from, so that tree must outlive them.
 */
#include "Browser/BrowserRows.h"

#include <QSet>
#include <algorithm>

namespace pellimor::BrowserRows {

namespace {

void append(QList<Row>& rows, const QList<BNode>& nodes, const BNode* library, int level,
            const TreeExpansion& expansion, const SearchQuery& query) {
    // Siblings sharing an identifier are dropped after the first; with a single node there is
    // nothing to compare, so the set is never filled.
    QSet<QString> seen;
    for (const BNode& node : nodes) {
        if (nodes.size() > 1) {
            if (seen.contains(node.id))
                continue;
            seen.insert(node.id);
        }
        Row row;
        row.node = &node;
        // The library pointer fixed at level 0 is passed down unchanged, so every descendant
        // points at its top-level node.
        row.library = library ? library : &node;
        row.level = level;
        // At level 2 (kLevels - 1) nothing is disclosable, so the walk never reaches a fourth
        // level; hasChildren makes a node disclosable before its children are built.
        row.disclosable = level + 1 < kLevels && (node.hasChildren || !node.children.isEmpty());
        row.open = row.disclosable && expansion.isShown(node.id, row.library->id, node.autoOpen, query);
        rows.append(row);
        if (row.open)
            append(rows, node.children, row.library, level + 1, expansion, query);
    }
}

// The most runs a splice takes: every run costs the view a pass over its rows, so a change
// scattered over more places is cheaper as a reset.
constexpr qsizetype kMostRuns = 16;

// Runs of the positions `pick` holds, with the kept rows counted before each.
template <typename Pick> QList<Change::Run> runs(qsizetype size, Pick pick) {
    QList<Change::Run> found;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // Example: picking positions 1, 2 and 5 of 6 gives runs [1,3) with 1 kept before and [5,6)
        // with 3 kept before (positions 0, 3 and 4).
        if (!pick(i)) {
            ++kept;
            continue;
        }
        if (!found.isEmpty() && found.last().end == i)
            found.last().end = i + 1;
        else
            found.append({i, i + 1, kept});
    }
    return found;
}

} // namespace

QList<Row> flatten(const QList<BNode>& nodes, const TreeExpansion& expansion, const SearchQuery& query) {
    QList<Row> rows;
    rows.reserve(nodes.size());
    append(rows, nodes, nullptr, 0, expansion, query);
    return rows;
}

QHash<QString, qsizetype> rowsById(const QList<Row>& rows) {
    QHash<QString, qsizetype> byId;
    byId.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (!byId.contains(rows.at(i).node->id))
            byId.insert(rows.at(i).node->id, i);
    return byId;
}

// Pointer equality skips the field comparison when both rows share one tree node.
bool sameRow(const Row& a, const Row& b) {
    return a.level == b.level && a.disclosable == b.disclosable && a.open == b.open &&
           (a.node == b.node || a.node->sameRow(*b.node));
}

Change plan(const QList<qsizetype>& from, qsizetype beforeSize) {
    Change change;
    const auto reset = [&change] {
        change = Change();
        change.kind = Change::Kind::reset;
        return change;
    };
    // Marks the old positions that some new row claims; an unmarked one is a removed row.
    QList<bool> keptBefore(beforeSize, false);
    const qsizetype afterSize = from.size();
    bool sameOrder = beforeSize == afterSize;
    bool inOrder = true;
    qsizetype last = -1;
    qsizetype keptCount = 0;
    for (qsizetype i = 0; i < afterSize; ++i) {
        const qsizetype at = from.at(i);
        if (at < 0)
            continue;
        // Two new rows of one identifier: the view could not tell them apart.
        if (at >= beforeSize || keptBefore.at(at))
            return reset();
        keptBefore[at] = true;
        ++keptCount;
        // sameOrder needs equal sizes and each kept row at its own index; inOrder needs the
        // claimed old positions to rise strictly.
        sameOrder = sameOrder && at == i;
        inOrder = inOrder && at > last;
        last = at;
    }
    const qsizetype removed = beforeSize - keptCount;
    const qsizetype inserted = afterSize - keptCount;
    // Example: 10 rows before and after, with 4 removed and 4 inserted, gives 8 > 10/2 + 1 = 6 and
    // a reset; 3 and 3 gives 6 and goes on.
    if (removed + inserted > std::max(beforeSize, afterSize) / 2 + 1)
        return reset();
    if (!inOrder) {
        // A reorder combined with rows coming or going is not expressed as a move and becomes a
        // reset.
        if (removed != 0 || inserted != 0)
            return reset();
        change.kind = Change::Kind::move;
    } else if (!sameOrder) {
        change.removed = runs(beforeSize, [&](qsizetype i) { return !keptBefore.at(i); });
        change.inserted = runs(afterSize, [&](qsizetype i) { return from.at(i) < 0; });
        // Each run costs the view a pass, so more than kMostRuns runs in total go to a reset.
        if (change.removed.size() + change.inserted.size() > kMostRuns)
            return reset();
        change.kind = Change::Kind::splice;
    }
    // With equal sizes and each kept row at its index, kind stays same and no runs are filled.
    return change;
}

Change diff(const QList<Row>& before, const QHash<QString, qsizetype>& beforeById, const QList<Row>& after) {
    // Where each new row stood, -1 for a new one.
    QList<qsizetype> from(after.size(), -1);
    // An identifier absent from the old list leaves -1, marking the row as new.
    for (qsizetype i = 0; i < after.size(); ++i) {
        const auto it = beforeById.constFind(after.at(i).node->id);
        if (it != beforeById.cend())
            from[i] = *it;
    }
    Change change = plan(from, before.size());
    if (change.kind == Change::Kind::reset)
        return change;
    if (change.kind == Change::Kind::splice) {
        // Only a splice carries kept: the new rows that had an old position, in their new order.
        auto kept = std::make_shared<QList<Row>>();
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (from.at(i) >= 0)
                kept->append(after.at(i));
        }
        change.kept = std::move(kept);
    }
    // The rows that stay but show something else now.
    change.changed = runs(after.size(), [&](qsizetype i) {
        return from.at(i) >= 0 && !sameRow(before.at(from.at(i)), after.at(i));
    });
    return change;
}

} // namespace pellimor::BrowserRows
