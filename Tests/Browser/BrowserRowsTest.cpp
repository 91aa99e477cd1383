// The browser's tree as the table lists it: which rows a tree and its expansion state give, and
// the steps from one list of rows to another, checked by replaying them on the old list.

#include "Browser/BrowserRows.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace pellimor;
using BrowserRows::Change;

namespace {

// Builds a node from its id alone: the name is the text after the last "|", so "A|e1|p" is named
// "p". An id with a "|" makes an event and one without makes a library. Only nodes given children
// can be disclosed.
BNode node(const QString& id, QList<BNode> children = {}, bool autoOpen = false) {
    BNode n;
    n.id = id;
    n.name = id.section(u'|', -1);
    n.kind = id.contains(u'|') ? BNode::Kind::event : BNode::Kind::library;
    // Read before the children are moved into the node two lines down.
    n.hasChildren = !children.isEmpty();
    n.autoOpen = autoOpen;
    n.children = std::move(children);
    return n;
}

// Each row as its id, indented two blanks a level, and "+" or "-" after an open or closed one.
QStringList listing(const QList<BrowserRows::Row>& rows) {
    QStringList lines;
    // An open, disclosable row at level 1 with id "A|e1" gives "  A|e1 +".
    for (const BrowserRows::Row& row : rows)
        lines.append(
            QString(row.level * 2, u' ') + row.node->id +
            (row.disclosable ? (row.open ? QStringLiteral(" +") : QStringLiteral(" -")) : QString()));
    return lines;
}

// Rows of top-level nodes named by `ids`; each holds its own node, kept alive by `store`.
QList<BrowserRows::Row> rowsOf(const QStringList& ids, QList<BNode>& store) {
    // Rows refer to their nodes by pointer (row.node, row.library). Clearing the store therefore
    // leaves any rows built earlier on it pointing at dropped nodes, so each store backs one list
    // of rows at a time.
    store.clear();
    store.reserve(ids.size());
    for (const QString& id : ids)
        store.append(node(id));
    // With no expansion and no query, each childless node gives one row at level 0, in the order
    // given.
    return BrowserRows::flatten(store, TreeExpansion(), SearchQuery());
}

// `change` replayed on `before`'s ids, the way the model takes its steps.
QStringList replay(const QStringList& before, const QStringList& after, const Change& change) {
    // Only a splice carries steps to replay. A move or reset brings no runs, so the new list is
    // taken as reached, and "same" must leave the old one as it was.
    switch (change.kind) {
    case Change::Kind::same:
        return before;
    case Change::Kind::move:
    case Change::Kind::reset:
        return after;
    case Change::Kind::splice:
        break;
    }
    QStringList rows = before;
    // Removed runs index the old list and are undone from the last one back, so removing a later
    // run never shifts an earlier one.
    for (qsizetype i = change.removed.size() - 1; i >= 0; --i)
        rows.remove(change.removed.at(i).begin, change.removed.at(i).end - change.removed.at(i).begin);
    // What is left after the removals must match the ids of change.kept in order. If it does not,
    // a one-line message list comes back and fails the comparison with the new list.
    if (rows != [&] {
            QStringList kept;
            for (const BrowserRows::Row& row : *change.kept)
                kept.append(row.node->id);
            return kept;
        }())
        return {QStringLiteral("kept rows differ")};
    // Inserted runs index the new list. Each run's keptBefore must equal its begin less the
    // lengths of the inserted runs that start before it. With "first", L00..L19, L23..L39 and
    // "last", the run [38,39) has 38 − 1 = 37 kept rows before it (20 + 17).
    for (const Change::Run& run : change.inserted) {
        if (run.keptBefore != run.begin - [&] {
                qsizetype inserted = 0;
                for (const Change::Run& earlier : change.inserted)
                    inserted += earlier.begin < run.begin ? earlier.end - earlier.begin : 0;
                return inserted;
            }())
            return {QStringLiteral("wrong count of kept rows before a run")};
        // Done in rising index order, so every row before i already sits at its final place when
        // after.at(i) goes in.
        for (qsizetype i = run.begin; i < run.end; ++i)
            rows.insert(i, after.at(i));
    }
    return rows;
}

} // namespace

TEST(BrowserRows, aRowIsFollowedByItsChildrenOnlyWhileItIsShownOpen) {
    const QList<BNode> tree{
        node(QStringLiteral("A"),
             {node(QStringLiteral("A|e1"), {node(QStringLiteral("A|e1|p"))}), node(QStringLiteral("A|e2"))}),
        node(QStringLiteral("B"), {node(QStringLiteral("B|e"))}, true),
        node(QStringLiteral("B")), // the same id as a sibling: listed once
        node(QStringLiteral("C")),
    };
    const SearchQuery none;
    TreeExpansion closed;
    // Closed: A shows "-" and hides its children. B opens by itself through autoOpen. The second B
    // is dropped, and C, having no children, gets no mark.
    EXPECT_EQ(listing(BrowserRows::flatten(tree, closed, none)), (QStringList{"A -", "B +", "  B|e", "C"}));

    TreeExpansion open;
    open.setOpen(QStringLiteral("A"), true, none);
    open.setOpen(QStringLiteral("A|e1"), true, none);
    // Closing B explicitly outweighs its autoOpen.
    open.setOpen(QStringLiteral("B"), false, none);
    EXPECT_EQ(listing(BrowserRows::flatten(tree, open, none)),
              (QStringList{"A +", "  A|e1 +", "    A|e1|p", "  A|e2", "B -", "C"}));

    // A row three levels down never opens, whatever it holds.
    QList<BNode> deep = tree;
    // Gives the level-2 row a child, so it now has something it could show.
    deep[0].children[0].children[0].children = {node(QStringLiteral("A|e1|p|x"))};
    open.setOpen(QStringLiteral("A|e1|p"), true, none);
    const QList<BrowserRows::Row> rows = BrowserRows::flatten(deep, open, none);
    EXPECT_EQ(listing(rows).at(2), QStringLiteral("    A|e1|p"));
    // Each row points at its top-level node in the list passed to flatten, here deep's first node
    // rather than tree's.
    EXPECT_EQ(rows.at(2).library, &deep.at(0));
}

TEST(BrowserRows, changesReachTheNewRowsInFewSteps) {
    struct Case {
        const char* name;
        QStringList before;
        QStringList after;
        Change::Kind kind;
        int runs; // removed and inserted runs of a splice
    };
    QStringList many;
    // Zero-padded to two digits: L00 to L39.
    for (int i = 0; i < 40; ++i)
        many.append(QStringLiteral("L%1").arg(i, 2, 10, QChar(u'0')));
    QStringList scattered = many;
    // Inserting from the back keeps each lower index pointing at its original row. The result has
    // 20 new ids spread between the old ones, which is more separate places than a splice is
    // expected to take.
    for (int i = 38; i >= 0; i -= 2)
        scattered.insert(i, QStringLiteral("N%1").arg(i));
    const Case cases[] = {
        {"nothing changed", many, many, Change::Kind::same, 0},
        {"one row inserted", many, QStringList(many).mid(0, 10) + QStringList{"N"} + many.mid(10),
         Change::Kind::splice, 1},
        {"rows inserted at both ends and removed in between", many,
         QStringList{"first"} + many.mid(0, 20) + many.mid(23) + QStringList{"last"}, Change::Kind::splice,
         3},
        {"the order turned round", many,
         [&] {
             QStringList reversed(many.crbegin(), many.crend());
             return reversed;
         }(),
         Change::Kind::move, 0},
        {"most rows replaced", many, many.mid(0, 10) + QStringList{"x", "y"}, Change::Kind::reset, 0},
        {"changes in too many places", many, scattered, Change::Kind::reset, 0},
        {"moved and one removed", many,
         [&] {
             // L00 goes missing and L01 moves to index 20, so the change is neither a pure move
             // nor a few runs.
             QStringList moved = many.mid(1);
             moved.move(0, 20);
             return moved;
         }(),
         Change::Kind::reset, 0},
        {"from nothing", {}, {"A", "B"}, Change::Kind::splice, 1},
        {"to nothing", {"A", "B"}, {}, Change::Kind::splice, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<BNode> beforeNodes;
        QList<BNode> afterNodes;
        const QList<BrowserRows::Row> before = rowsOf(c.before, beforeNodes);
        const QList<BrowserRows::Row> after = rowsOf(c.after, afterNodes);
        const Change change = BrowserRows::diff(before, BrowserRows::rowsById(before), after);
        EXPECT_EQ(change.kind, c.kind);
        // Counts removed and inserted runs only. Redrawn rows are checked in the next test.
        EXPECT_EQ(change.removed.size() + change.inserted.size(), c.runs);
        // Whatever kind comes back, following it must give exactly the new ids.
        EXPECT_EQ(replay(c.before, c.after, change), c.after);
    }
}

TEST(BrowserRows, rowsThatStayButShowSomethingElseAreRedrawnInRuns) {
    QList<BNode> beforeNodes;
    QList<BNode> afterNodes;
    const QStringList ids{"A", "B", "C", "D", "E"};
    const QList<BrowserRows::Row> before = rowsOf(ids, beforeNodes);
    QList<BrowserRows::Row> after = rowsOf(QStringList{"A", "B", "C", "new", "D", "E"}, afterNodes);
    afterNodes[1].size = 10;                        // B
    afterNodes[2].name = QStringLiteral("renamed"); // C
    afterNodes[5].hasChildren = true;               // E now has a triangle
    // Flattened again after the edits, so the rows carry the changed nodes.
    after = BrowserRows::flatten(afterNodes, TreeExpansion(), SearchQuery());
    const Change change = BrowserRows::diff(before, BrowserRows::rowsById(before), after);
    ASSERT_EQ(change.kind, Change::Kind::splice);
    QList<std::pair<qsizetype, qsizetype>> changed;
    for (const Change::Run& run : change.changed)
        changed.append({run.begin, run.end});
    // Runs are half-open index ranges into the new list. B and C lie next to each other and form
    // one run, D is untouched, and "new" counts as inserted, not changed.
    EXPECT_EQ(changed, (QList<std::pair<qsizetype, qsizetype>>{{1, 3}, {5, 6}}));

    // Equal rows of another build, not the same nodes, are not redrawn.
    QList<BNode> again;
    const QList<BrowserRows::Row> same = rowsOf(ids, again);
    // Rows built from equal nodes compare equal, so the diff has nothing to do.
    EXPECT_TRUE(BrowserRows::diff(before, BrowserRows::rowsById(before), same).isEmpty());

    // Nor are rows whose only change lies below them, out of sight.
    const QList<BNode> closed{node(QStringLiteral("A"), {node(QStringLiteral("A|b"))}),
                              node(QStringLiteral("B"))};
    const QList<BNode> changedBelow{node(QStringLiteral("A"), {node(QStringLiteral("A|c"))}),
                                    node(QStringLiteral("B"))};
    const QList<BrowserRows::Row> was = BrowserRows::flatten(closed, TreeExpansion(), SearchQuery());
    const QList<BrowserRows::Row> now = BrowserRows::flatten(changedBelow, TreeExpansion(), SearchQuery());
    EXPECT_TRUE(BrowserRows::diff(was, BrowserRows::rowsById(was), now).isEmpty());
}

TEST(BrowserRows, twoRowsOfOneIdentifierStartTheTableAfresh) {
    // An event id that equals another library's path (paths may hold "|").
    const QList<BNode> tree{node(QStringLiteral("A"), {node(QStringLiteral("A|b"))}),
                            node(QStringLiteral("A|b"))};
    TreeExpansion open;
    open.setOpen(QStringLiteral("A"), true, SearchQuery());
    const QList<BrowserRows::Row> after = BrowserRows::flatten(tree, open, SearchQuery());
    ASSERT_EQ(after.size(), 3);
    // Of the two rows with id "A|b" (the child at 1 and the library at 2), the index keeps the
    // first.
    EXPECT_EQ(BrowserRows::rowsById(after).value(QStringLiteral("A|b")), 1);
    QList<BNode> store;
    const QList<BrowserRows::Row> before = rowsOf({"A", "A|b"}, store);
    // A repeated id in the new rows makes the diff give up on steps and reset.
    EXPECT_EQ(BrowserRows::diff(before, BrowserRows::rowsById(before), after).kind, Change::Kind::reset);
}
