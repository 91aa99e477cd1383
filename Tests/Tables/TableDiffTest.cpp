// The steps from the rows a main table shows to new ones: which rows stay, which go and come,
// which changed in place, and when a reset is the better way; checked by replaying the steps
// on the old rows.

#include "Tables/TableDiff.h"

#include "Tables/TableContent.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace pellimor;

namespace {

using Op = TableDiff::Op;

QList<TableColumn> titled(const QString& title) {
    TableColumn column;
    column.title = title;
    return {column};
}

// A one-column table of these identifiers; a row's text is its identifier unless `texts`
// gives another (a row that changed in place).
std::shared_ptr<const TableContent> table(const QStringList& ids, const QHash<QString, QString>& texts = {}) {
    QList<TableRow> rows;
    for (const QString& id : ids) {
        TableCell cell;
        cell.text = texts.value(id, id);
        rows.append({id, {cell}, true});
    }
    return TableContent::cells(titled(QStringLiteral("Name")), rows);
}

QStringList split(const char* ids) {
    return QString::fromLatin1(ids).split(u' ', Qt::SkipEmptyParts);
}

// The steps as text: "k2 r1 i1" (keep 2, remove 1, insert 1).
QString stepsText(const TableDiff& diff) {
    QStringList parts;
    for (const TableDiff::Step& step : diff.steps)
        parts.append((step.op == Op::keep     ? u'k'
                      : step.op == Op::remove ? u'r'
                                              : u'i') +
                     QString::number(step.count));
    return parts.join(u' ');
}

// The old rows after the steps, as a view sees them: kept rows are the old ones (and must be
// the same rows as the new table has there), inserted rows the new ones.
QStringList replayed(const QStringList& old, const QStringList& now, const TableDiff& diff) {
    QStringList rows;
    qsizetype taken = 0;
    qsizetype passed = 0;
    for (const TableDiff::Step& step : diff.steps) {
        for (qsizetype i = 0; i < step.count; ++i) {
            switch (step.op) {
            case Op::keep:
                EXPECT_EQ(old.value(passed), now.value(taken));
                rows.append(old.value(passed++));
                ++taken;
                break;
            case Op::remove:
                ++passed;
                break;
            case Op::insert:
                rows.append(now.value(taken++));
                break;
            }
        }
    }
    EXPECT_EQ(passed, old.size());
    return rows;
}

} // namespace

TEST(TableDiffTest, RowsThatStayInOrderStayAndTheRestGoAndCome) {
    const struct {
        const char* what;
        const char* before;
        const char* after;
        QStringList edited; // rows whose text changes
        const char* steps;  // "" with `reset`
        QList<std::pair<qsizetype, qsizetype>> changed;
        bool reset;
    } cases[] = {
        {"nothing changed", "a b c", "a b c", {}, "k3", {}, false},
        {"one row changed in place", "a b c d", "a b c d", {"c"}, "k4", {{2, 2}}, false},
        {"two neighbours and one apart changed",
         "a b c d e",
         "a b c d e",
         {"b", "c", "e"},
         "k5",
         {{1, 2}, {4, 4}},
         false},
        {"a row added in the middle", "a b d", "a b c d", {}, "k2 i1 k1", {}, false},
        {"a row added at the top, one at the end", "b c", "a b c d", {}, "i1 k2 i1", {}, false},
        {"a row gone", "a b c d", "a c d", {}, "k1 r1 k2", {}, false},
        {"the last rows gone", "a b c d", "a b", {}, "k2 r2", {}, false},
        {"a row moved down goes and comes", "a b c d", "a c d b", {}, "k1 r1 k2 i1", {}, false},
        {"a row moved up, another changed", "a b c d", "b a c d", {"a"}, "i1 k1 r1 k2", {{1, 1}}, false},
        {"another row in a row's place", "a b c", "a x c", {"c"}, "k1 i1 r1 k1", {{2, 2}}, false},
        {"every row new", "a b", "x y", {}, "i2 r2", {}, false},
        {"a few rows of many new", "a b c d e f", "a b x y e f", {}, "k2 i2 r2 k2", {}, false},
        {"from no rows", "", "a b", {}, "", {}, true},
        {"to no rows", "a b", "", {}, "", {}, true},
        {"a repeated identifier", "a b b", "b b a", {}, "", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = split(c.before);
        const QStringList after = split(c.after);
        QHash<QString, QString> texts;
        for (const QString& id : c.edited)
            texts.insert(id, id + QStringLiteral(" (new)"));
        const auto old = table(before);
        const auto now = table(after, texts);
        const TableDiff diff = TableDiff::between(old.get(), *now);
        EXPECT_EQ(diff.reset, c.reset);
        if (c.reset)
            continue;
        EXPECT_EQ(stepsText(diff), QString::fromLatin1(c.steps));
        EXPECT_EQ(diff.changed, c.changed);
        EXPECT_EQ(replayed(before, after, diff), after);
    }
}

TEST(TableDiffTest, ANewOrderOrOtherColumnsResetTheTable) {
    QStringList ids;
    for (int i = 0; i < 3 * TableDiff::kMaxSteps; ++i)
        ids.append(QStringLiteral("row %1").arg(i));
    QStringList reversed = ids;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_TRUE(TableDiff::between(table(ids).get(), *table(reversed)).reset);

    const auto other =
        TableContent::cells(titled(QStringLiteral("Other")), {{QStringLiteral("row 0"), {}, true}});
    EXPECT_TRUE(TableDiff::between(table({QStringLiteral("row 0")}).get(), *other).reset);
    EXPECT_TRUE(TableDiff::between(nullptr, *table(ids)).reset);

    // Many changed rows apart: one run from the first to the last stands for them.
    QHash<QString, QString> texts;
    for (int i = 0; i < ids.size(); i += 2)
        texts.insert(ids.at(i), QStringLiteral("changed"));
    const TableDiff scattered = TableDiff::between(table(ids).get(), *table(ids, texts));
    ASSERT_FALSE(scattered.reset);
    EXPECT_EQ(scattered.changed, (QList<std::pair<qsizetype, qsizetype>>{{0, ids.size() - 2}}));
}

TEST(TableDiffTest, ReplayingTheStepsOfRandomEditsGivesTheNewRows) {
    std::mt19937 random(20240611);
    int edited = 0;
    for (int trial = 0; trial < 300; ++trial) {
        QStringList before;
        for (int i = 0; i < 40; ++i)
            before.append(QStringLiteral("r%1").arg(i));
        QStringList after = before;
        QHash<QString, QString> texts;
        const int edits = int(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const int at = int(random() % after.size());
            switch (random() % 4) {
            case 0:
                after.removeAt(at);
                break;
            case 1:
                after.insert(at, QStringLiteral("n%1-%2").arg(trial).arg(e));
                break;
            case 2:
                after.move(at, int(random() % after.size()));
                break;
            default:
                texts.insert(after.at(at), QStringLiteral("changed"));
                break;
            }
        }
        const auto old = table(before);
        const auto now = table(after, texts);
        const TableDiff diff = TableDiff::between(old.get(), *now);
        ASSERT_FALSE(diff.reset) << trial;
        EXPECT_EQ(replayed(before, after, diff), after) << trial;
        // Changed runs lie on kept rows whose text changed, and cover each of them.
        QSet<qsizetype> changed;
        for (const auto& [first, last] : diff.changed) {
            for (qsizetype row = first; row <= last; ++row)
                changed.insert(row);
        }
        qsizetype taken = 0;
        for (const TableDiff::Step& step : diff.steps) {
            for (qsizetype i = 0; step.op == Op::keep && i < step.count; ++i, ++taken) {
                const bool textChanged = texts.contains(after.at(taken));
                EXPECT_EQ(changed.contains(taken), textChanged) << trial << " row " << taken;
                edited += textChanged;
            }
            if (step.op == Op::insert)
                taken += step.count;
        }
    }
    EXPECT_GT(edited, 0);
}

// The first rows of a long build, then the whole table: the rows shown stay where they are
// and the rest follows them in one insertion; anything but a true beginning is a reset.
TEST(TableDiffExtending, TheFirstRowsStayAndTheRestIsInsertedAfterThem) {
    const auto whole = table(split("a b c d e"));
    const TableDiff grown = TableDiff::extending(*table(split("a b")), *whole);
    EXPECT_FALSE(grown.reset);
    EXPECT_EQ(grown.steps, (QList<TableDiff::Step>{{Op::keep, 2}, {Op::insert, 3}}));
    EXPECT_TRUE(grown.changed.isEmpty());

    const TableDiff touched = TableDiff::extending(*table(split("a b"), {{"b", "B"}}), *whole);
    EXPECT_FALSE(touched.reset);
    EXPECT_EQ(touched.changed, (QList<std::pair<qsizetype, qsizetype>>{{1, 1}}));

    for (const char* before : {"b a", "a c", "a b c d e f", ""})
        EXPECT_TRUE(TableDiff::extending(*table(split(before)), *whole).reset) << before;
}
