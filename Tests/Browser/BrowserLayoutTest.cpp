// The rows the browser makes only when the table shows them must be the rows of the tree built
// whole, flattened: the same rows, in the same order, with the same depth and disclosure, for
// every way the tree can be open, searched, grouped and sorted. Each case compares the two.

#include "Browser/BrowserLayout.h"

#include "App/ColumnWidths.h"
#include "Browser/BrowserRows.h"
#include "Browser/BrowserTree.h"
#include "Browser/BrowserWidths.h"
#include "Browser/SearchEngine.h"
#include "Tests/Browser/BrowserTreeFixtures.h"
#include "Tests/Fakes/RecordingMeasurer.h"
#include "Tests/Harness/QtPrinters.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace pellimor;
using namespace pellimor::test::tree;

namespace {

// One row as the table shows it.
QString describe(const BNode& node, int level, bool disclosable, bool open) {
    const QStringList parts = {
        QString(level * 2, u' ') + node.id,
        QString::number(int(node.kind)),
        QString::fromLatin1(disclosable ? "d" : "-") + QString::fromLatin1(open ? "o" : "-"),
        node.name,
        node.details,
        node.reasons.join(u','),
        QString::number(node.size),
        QString::number(node.reclaimable()),
        QString::fromLatin1(node.dim ? "dim" : "") + QString::fromLatin1(node.autoOpen ? " auto" : "") +
            QString::fromLatin1(node.hasChildren ? " kids" : "") +
            QString::fromLatin1(node.online ? " on" : ""),
        node.hasDate ? node.modified.toString(Qt::ISODate) : QString(),
        node.fcpVersion + u'/' + node.fcpInstalled + u'/' + QString::number(int(node.update)),
        QString::number(node.pluginProblems()) + u'/' + QString::number(node.alertScore()),
    };
    return parts.join(QStringLiteral(" | "));
}

// What the two ways of building measure for the columns.
struct Measured {
    TreeStats stats;
    QHash<QString, double> widths;
};

QHash<QString, double> widthsOf(const std::function<QHash<QString, double>(const ColumnWidths&)>& of) {
    test::RecordingMeasurer measurer;
    return of(ColumnWidths(1.0, measurer));
}

// The tree of the rows shown alone: a closed row's children and a twin hidden by its namesake
// take no room in the columns.
QList<BNode> shownTree(const QList<BrowserRows::Row>& rows) {
    QList<BNode> libraries;
    for (const BrowserRows::Row& row : rows) {
        BNode node = *row.node;
        node.children.clear();
        if (row.level == 0)
            libraries.append(node);
        else if (row.level == 1)
            libraries.last().children.append(node);
        else
            libraries.last().children.last().children.append(node);
    }
    return libraries;
}

QStringList flattened(const TreeInputs& in, FakeTreeQueries& queries, Measured* measured = nullptr) {
    const BuiltTree tree = BrowserTree::build(in, queries);
    const QList<BrowserRows::Row> shown = BrowserRows::flatten(tree.nodes, in.expansion, in.query);
    if (measured) {
        measured->stats = tree.stats;
        measured->widths = widthsOf([&](const ColumnWidths& widths) {
            return BrowserWidths::columnWidths(shownTree(shown), in.dateMode, widths);
        });
    }
    QStringList rows;
    for (const BrowserRows::Row& row : shown)
        rows.append(describe(*row.node, row.level, row.disclosable, row.open));
    return rows;
}

QStringList describeAll(const TreeInputs& in, const BrowserLayout::Layout& layout) {
    QStringList rows;
    QSet<quint64> keys;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const BrowserLayout::Slot& slot = layout.slots.at(size_t(i));
        const BNode node = BrowserLayout::node(in, layout, slot);
        rows.append(describe(node, slot.level, slot.disclosable, slot.open));
        // Each row is found by its identifier, and told from every other by its key.
        EXPECT_EQ(BrowserLayout::id(in, layout, slot), node.id);
        EXPECT_EQ(layout.rowOf(node.id, in), std::optional<qsizetype>(i)) << node.id.toStdString();
        keys.insert(BrowserLayout::key(in, layout, slot));
    }
    EXPECT_EQ(keys.size(), layout.size());
    return rows;
}

QStringList laidOut(const TreeInputs& in, FakeTreeQueries& queries, Measured* measured = nullptr) {
    QList<bool> online;
    for (const LibraryInfo& library : in.libraries)
        online.append(queries.isOnline(library));
    const std::optional<BrowserLayout::Layout> layout = BrowserLayout::make(in, queries, online);
    if (!layout)
        return {QStringLiteral("no layout")};
    if (measured) {
        measured->stats = layout->stats;
        measured->widths = widthsOf(
            [&](const ColumnWidths& widths) { return BrowserWidths::columnWidths(in, *layout, widths); });
    }
    return describeAll(in, *layout);
}

void expectSameRows(const TreeInputs& in, FakeTreeQueries queries = {}) {
    Measured built;
    Measured laid;
    const QStringList expected = flattened(in, queries, &built);
    EXPECT_EQ(laidOut(in, queries, &laid), expected);
    EXPECT_EQ(laid.stats, built.stats);
    EXPECT_EQ(laid.widths, built.widths);
}

SearchResult::Event keywords(const QStringList& texts) {
    SearchResult::Event event;
    for (const QString& text : texts)
        event.hits.append({SearchArea::keywords, text});
    return event;
}

// A library of many events with hits of several areas, projects and twin names.
LibraryInfo crowded() {
    LibraryInfo lib = library(QStringLiteral("/Volumes/Media/Crowd.fcpbundle"), QStringLiteral("Crowd"));
    for (int i = 12; i >= 1; --i) {
        EventInfo e = eventWith(QStringLiteral("Day %1").arg(i),
                                {QStringLiteral("Cut %1").arg(i), QStringLiteral("b-roll")});
        e.originalSize = 1000 * (i % 4);
        e.optimizedSize = 10 * i;
        e.keywords = QMap<QString, qint64>{{QStringLiteral("k1"), 1}, {QStringLiteral("k2"), i}};
        lib.events.append(e);
    }
    lib.events.append(eventWith(QStringLiteral("Day 3"), {QStringLiteral("twin")})); // a twin name
    // Projects that share a name, with the longest name of all below the events.
    lib.events.append(eventWith(
        QStringLiteral("Day 13"),
        {QStringLiteral("Pair"), QStringLiteral("A project with the longest name"), QStringLiteral("Pair")}));
    return lib;
}

SearchResult crowdedResult() {
    SearchResult result;
    result.id = 3;
    SearchResult::Library& lib = result.libraries[QStringLiteral("/Volumes/Media/Crowd.fcpbundle")];
    for (int i = 1; i <= 12; i += 2) {
        SearchResult::Event e = keywords({QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k1")});
        for (int h = 0; h < 10; ++h)
            e.hits.append({SearchArea::mediaFiles, QStringLiteral("clip %1.mov").arg(h)});
        e.hits.append({SearchArea::eventName, QStringLiteral("Day")});
        e.projects.insert(QStringLiteral("b-roll"), {{SearchArea::projectName, QStringLiteral("b-roll")}});
        lib.events.insert(QStringLiteral("Day %1").arg(i), e);
    }
    lib.events.insert(QStringLiteral("Gone"), keywords({QStringLiteral("k1")})); // not in the catalogue
    return result;
}

} // namespace

TEST(BrowserLayout, RowsAreTheFlattenedTreeInEveryState) {
    const auto expandAll = [](TreeInputs& in) { in.expansion.expandAll(in.libraries, in.query); };
    struct Case {
        const char* name;
        std::function<void(TreeInputs&)> set;
    };
    const QList<Case> cases = {
        {"nothing open", [](TreeInputs&) {}},
        {"one library and one event open",
         [](TreeInputs& in) {
             in.expansion.setOpen(L1, true, in.query);
             in.expansion.setOpen(L1 + "|E1", true, in.query);
         }},
        {"an event open in a closed library",
         [](TreeInputs& in) { in.expansion.setOpen(L1 + "|E1", true, in.query); }},
        {"expand all", expandAll},
        {"expand all, then collapse all",
         [&](TreeInputs& in) {
             expandAll(in);
             in.expansion.collapseAll(in.libraries, in.query);
         }},
        {"expand all, by size descending",
         [&](TreeInputs& in) {
             expandAll(in);
             in.sort = TreeSort{{{"size", false}, {"name", true}}};
         }},
        {"expand all, by details",
         [&](TreeInputs& in) {
             expandAll(in);
             in.sort = TreeSort{{{"details", true}}};
         }},
        {"expand all, by date descending",
         [&](TreeInputs& in) {
             expandAll(in);
             in.sort = TreeSort{{{"modified", false}}};
         }},
        {"grouped by drive",
         [&](TreeInputs& in) {
             expandAll(in);
             in.groupByDrive = true;
         }},
        {"searching, opened by the search",
         [](TreeInputs& in) {
             in.query = SearchQuery(QStringLiteral("zoom"));
             in.result = alphaAndBeta();
             in.result.libraries.insert(crowdedResult().libraries.firstKey(),
                                        crowdedResult().libraries.first());
             in.expansion.follow(in.query);
         }},
        {"searching, a library the search opened closed by the user",
         [](TreeInputs& in) {
             in.query = SearchQuery(QStringLiteral("zoom"));
             in.result = crowdedResult();
             in.expansion.follow(in.query);
             in.expansion.setOpen(crowded().path, false, in.query);
         }},
        {"searching, a library opened by the user shows every event, dimmed",
         [](TreeInputs& in) {
             in.query = SearchQuery(QStringLiteral("zoom"));
             in.result = crowdedResult();
             in.expansion.follow(in.query);
             in.expansion.setOpen(crowded().path, true, in.query);
             in.expansion.setOpen(crowded().path + "|Day 2", true, in.query);
             in.expansion.setOpen(crowded().path + "|Day 3", false, in.query);
         }},
        {"searching, the expansion state still the last query's",
         [](TreeInputs& in) {
             in.expansion.setOpen(L1, true, in.query);
             in.query = SearchQuery(QStringLiteral("zoom"));
             in.result = crowdedResult();
         }},
        {"searching, a result keyed by the records' own names",
         [](TreeInputs& in) {
             // As the engine makes them: each event of the result named by its record's own
             // text, the twin by its namesake's, every other event left out, and each event
             // found with its own count of hits, so that finding one for another shows.
             in.query = SearchQuery(QStringLiteral("zoom"));
             in.result = SearchResult();
             in.result.id = 4;
             const LibraryInfo& lib = in.libraries.last();
             SearchResult::Library& found = in.result.libraries[lib.path];
             for (qsizetype e = 0; e < lib.events.size(); e += 2) {
                 SearchResult::Event event;
                 for (qsizetype h = 0; h <= e % 5; ++h)
                     event.hits.append({SearchArea::mediaFiles, QStringLiteral("clip %1.mov").arg(h)});
                 found.events.insert(lib.events.at(e).name, event);
             }
             in.expansion.follow(in.query);
         }},
        {"searching, by name descending",
         [](TreeInputs& in) {
             in.query = SearchQuery(QStringLiteral("zoom"));
             in.result = crowdedResult();
             in.expansion.follow(in.query);
             in.sort = TreeSort{{{"name", false}}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeInputs in;
        in.libraries = threeLibraries();
        in.libraries.append(crowded());
        in.libraries[1].volumeName = QStringLiteral("Archive");
        c.set(in);
        FakeTreeQueries queries;
        queries.offline = {L2};
        queries.updates[L1] = UpdateStatus::needsUpdate;
        queries.plugins[L3] = {2, 1};
        queries.installed = QStringLiteral("11.0");
        expectSameRows(in, queries);
    }
}

// Enough libraries to cut the work into pieces for the pool, and enough distinct names that
// the ranks come from collation keys.
TEST(BrowserLayout, ManyLibrariesLayOutAsTheTreeDoes) {
    std::mt19937 random(7);
    TreeInputs in;
    SearchResult result;
    result.id = 1;
    for (int i = 0; i < 400; ++i) {
        const QString path = QStringLiteral("/Volumes/D%1/Lib %2.fcpbundle").arg(i % 7).arg(i);
        LibraryInfo lib = library(path, QStringLiteral("Lib %1").arg(random() % 1000));
        lib.volumeName = QStringLiteral("D%1").arg(i % 7);
        for (int e = 0; e < int(random() % 5); ++e) {
            EventInfo ev = eventWith(QStringLiteral("Ev %1").arg(random() % 500),
                                     {QStringLiteral("P%1").arg(random() % 50)});
            ev.originalSize = qint64(random() % 5) * 1000;
            lib.events.append(ev);
            if (random() % 3 == 0)
                result.libraries[path].events[ev.name] =
                    keywords({QStringLiteral("kw %1").arg(random() % 20)});
        }
        in.libraries.append(lib);
    }
    in.expansion.expandAll(in.libraries, in.query);
    // The events' texts are ranked piece by piece of libraries: by name, and by details, which
    // ties with the name behind.
    for (const TreeSort& sort : {TreeSort::byName(), TreeSort{{{"details", false}, {"name", true}}}}) {
        SCOPED_TRACE(sort.text().toStdString());
        in.sort = sort;
        for (const bool grouped : {false, true}) {
            SCOPED_TRACE(grouped ? "grouped" : "not grouped");
            in.groupByDrive = grouped;
            expectSameRows(in);
        }
    }
    in.query = SearchQuery(QStringLiteral("kw"));
    in.result = result;
    in.expansion.follow(in.query);
    expectSameRows(in);

    // A result the engine matched shows every event of a library whose names do not repeat, and
    // its sizes are counted as its events are taken: the widest size is among them.
    LibraryInfo largest = library(QStringLiteral("/Volumes/D0/Largest.fcpbundle"), QStringLiteral("Largest"));
    largest.events = {eventWith(QStringLiteral("Ev big"), {}), eventWith(QStringLiteral("Ev small"), {})};
    // Its events' sizes are longer texts than its own: "987.65 GB" and "12.35 GB" make "1 TB".
    largest.events[0].originalSize = qint64(987'654'321'098);
    largest.events[1].originalSize = qint64(12'345'678'902);
    in.libraries.append(largest);
    in.query = SearchQuery(QStringLiteral("ev"));
    in.result.id = 2;
    in.result.libraries = SearchEngine::match(SearchEngine::build(in.libraries, {}), in.query.folded, {});
    in.expansion.follow(in.query);
    expectSameRows(in);
}

// Without the libraries' online states the layout asks them, only of the libraries it shows: a
// narrow search at tens of thousands of libraries would otherwise look at every one on disk.
TEST(BrowserLayout, OnlyTheLibrariesShownAreAskedWhetherTheyAreOnline) {
    TreeInputs in;
    in.libraries = threeLibraries();
    FakeTreeQueries queries;
    queries.offline.insert(in.libraries.at(2).path);
    const QStringList everyState = laidOut(in, queries);
    queries.onlineAsked = 0;
    const std::optional<BrowserLayout::Layout> whole = BrowserLayout::make(in, queries, {});
    ASSERT_TRUE(whole);
    EXPECT_EQ(queries.onlineAsked, 3);
    EXPECT_EQ(describeAll(in, *whole), everyState);

    in.query = SearchQuery(QStringLiteral("kw"));
    in.result.id = 1;
    in.result.libraries[in.libraries.at(2).path].hits = {{SearchArea::libraryName, in.libraries.at(2).name}};
    in.expansion.follow(in.query);
    const QStringList searched = laidOut(in, queries);
    queries.onlineAsked = 0;
    const std::optional<BrowserLayout::Layout> found = BrowserLayout::make(in, queries, {});
    ASSERT_TRUE(found);
    EXPECT_EQ(queries.onlineAsked, 1);
    ASSERT_EQ(found->libraries.size(), 1);
    EXPECT_FALSE(found->libraries.at(0).node.online);
    EXPECT_EQ(describeAll(in, *found), searched);
}

TEST(BrowserLayout, ChangesFollowRowsByIdentity) {
    TreeInputs before;
    before.libraries = threeLibraries();
    FakeTreeQueries queries;
    const QList<bool> online(before.libraries.size(), true);
    const BrowserLayout::Layout closed = *BrowserLayout::make(before, queries, online);

    // One library opens: its events come in after it, the rest stay.
    TreeInputs opened = before;
    opened.expansion.setOpen(L1, true, opened.query);
    const BrowserLayout::Layout open = *BrowserLayout::make(opened, queries, online);
    const BrowserLayout::Change change = BrowserLayout::diff(before, closed, opened, open);
    ASSERT_EQ(change.steps.kind, BrowserRows::Change::Kind::splice);
    EXPECT_EQ(change.steps.inserted, (QList<BrowserRows::Change::Run>{{1, 4, 1}}));
    EXPECT_TRUE(change.steps.removed.isEmpty());
    ASSERT_TRUE(change.kept);
    EXPECT_EQ(change.kept->size(), 3u);

    // Another order of the same rows moves them.
    TreeInputs reversed = before;
    reversed.sort = TreeSort{{{"name", false}}};
    const BrowserLayout::Layout backwards = *BrowserLayout::make(reversed, queries, online);
    EXPECT_EQ(BrowserLayout::diff(before, closed, reversed, backwards).steps.kind,
              BrowserRows::Change::Kind::move);

    // Most rows new: the table starts afresh.
    TreeInputs all = before;
    all.expansion.expandAll(all.libraries, all.query);
    all.libraries.removeAt(0);
    const BrowserLayout::Layout everything = *BrowserLayout::make(all, queries, QList<bool>(2, true));
    EXPECT_EQ(BrowserLayout::diff(before, closed, all, everything).steps.kind,
              BrowserRows::Change::Kind::reset);
}
