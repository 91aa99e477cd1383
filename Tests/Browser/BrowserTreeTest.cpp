/*
 * Checks how BrowserTree::build turns catalogue records, a query with its search result, and
 * expansion state into BNode rows, along with their hit rows, figures, dates and stats. It also
 * checks the line helpers parentPath, projectLine and mediaLine, TreeSort ordering and its
 * repeated ranking, and how TreeNodes::present and hitLines treat results that SearchEngine
 * produced. Most tests fill TreeInputs from the fixtures, call build with FakeTreeQueries, and
 * compare row ids or names. In an outline, an id prefixed with "~" is a dimmed row, as the case
 * comments show. The helpers in the anonymous namespace build a one-event search tree and sort
 * name lists so that only the set of rows is compared.
 */
#include "Browser/BrowserTree.h"

#include "Browser/SearchEngine.h"
#include "Browser/SearchQuery.h"
#include "Browser/TreeNodes.h"
#include "Browser/TreeSort.h"
#include "Tests/Browser/BrowserTreeFixtures.h"
#include "Tests/Harness/QtPrinters.h"
#include "Tests/Harness/Scopes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

using namespace pellimor;
using namespace pellimor::test::tree;

namespace {

// The hit rows under one event "E" of library L1, for the given event-level hits.
QList<BNode> hitRows(const QList<SearchHit>& hits,
                     const std::optional<QMap<QString, qint64>>& keywords = {}) {
    // The optional keyword use counts go onto the event record, so a test can give the detail line
    // known counts or leave them unknown with nullopt.
    LibraryInfo lib = library(L1, QStringLiteral("Alpha"));
    EventInfo e = event(QStringLiteral("E"));
    e.keywords = keywords;
    lib.events = {e};
    TreeInputs in;
    in.libraries = {lib};
    // Any non-blank query makes this a search; whitespace alone is treated as no search, as
    // BadInputGivesASoundTree shows.
    in.query = SearchQuery(QStringLiteral("x"));
    in.result.id = 1;
    in.result.libraries[L1].events[QStringLiteral("E")].hits = hits;
    // follow ties the expansion state to this query. Without it nothing opens by search (see
    // UntilTheExpansionStateFollowsTheQuery…), so event "E" would stay closed and yield no hit
    // rows.
    in.expansion.follow(in.query);
    FakeTreeQueries queries;
    const BuiltTree tree = BrowserTree::build(in, queries);
    // QList::value returns a default-constructed element for a missing index, so an empty tree
    // gives an empty list here rather than failing.
    return tree.nodes.value(0).children.value(0).children;
}

QList<SearchHit> keywordHits(const QStringList& texts) {
    // Each text becomes one keywords-area hit in input order. Duplicates are kept so that tests
    // can check that identical hits collapse into one row.
    QList<SearchHit> hits;
    for (const QString& text : texts)
        hits.append({SearchArea::keywords, text});
    return hits;
}

QStringList sorted(QStringList list) {
    // The list is taken by value and sorted in place, so tests can compare which names appear
    // without depending on the order the tree sort gives.
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// With no query, every library is a closed row: no children are built and no reasons are given,
// whatever hasChildren says.
TEST(BrowserTreeBuild, WithoutASearchEveryLibraryIsOneClosedRow) {
    TreeInputs in;
    in.libraries = threeLibraries();
    FakeTreeQueries queries;
    const BuiltTree tree = BrowserTree::build(in, queries);

    EXPECT_EQ(namesOf(tree.nodes), QStringList({"Alpha", "Beta", "Gamma"}));
    for (const BNode& node : tree.nodes) {
        EXPECT_EQ(node.kind, BNode::Kind::library);
        EXPECT_TRUE(node.children.isEmpty()) << node.id.toStdString();
        // hasChildren is expected to be false only for Gamma, so a closed row can still show that
        // it holds something.
        EXPECT_EQ(node.hasChildren, node.name != QLatin1String("Gamma")) << node.id.toStdString();
        EXPECT_FALSE(node.autoOpen) << node.id.toStdString();
        EXPECT_TRUE(node.reasons.isEmpty()) << node.id.toStdString();
    }
    // With no search, stats stay equal to a default-constructed TreeStats.
    EXPECT_EQ(tree.stats, TreeStats());

    // Opened by the user, a library lists every event and every project, none dimmed.
    in.expansion.setOpen(L1, true, in.query);
    // E1 also has to be opened for its projects P1 and P2 to be listed under it.
    in.expansion.setOpen(L1 + "|E1", true, in.query);
    // The outline lists ids depth first. L2 and L3 stay single rows because only L1 and its event
    // were opened.
    EXPECT_EQ(outline(BrowserTree::build(in, queries).nodes),
              QStringList({L1, L1 + "|E1", L1 + "|E1|P1", L1 + "|E1|P2", L1 + "|E2", L1 + "|E2|P3",
                           L1 + "|E3", L2, L3}));
}

TEST(BrowserTreeBuild, SearchingShowsResultLibrariesOpenedByTheSearchOrByTheUser) {
    const QString E1 = L1 + "|E1";
    // A hit row's id is the event id followed by "#", the area and "|", then the hit text.
    const QString hit = E1 + "|#keywords|zoom";
    struct Case {
        const char* what;
        QStringList opened; // by the user
        QStringList closed; // by the user
        QStringList outline;
    };
    const QList<Case> cases = {
        // Gamma has no result; Alpha opens by itself onto the one event with hits; Beta matched
        // only at library level, so it stays closed.
        {"as found", {}, {}, {L1, E1, E1 + "|P1", hit, L2}},
        // Opened explicitly, Alpha lists every event, those without hits dimmed.
        {"Alpha opened", {L1}, {}, {L1, E1, E1 + "|P1", hit, "~" + L1 + "|E2", "~" + L1 + "|E3", L2}},
        // Opened, Beta lists all its events, each dimmed.
        {"Beta opened", {L2}, {}, {L1, E1, E1 + "|P1", hit, L2, "~" + L2 + "|F1"}},
        // An event the user opens lists its projects without hits too, dimmed.
        {"E1 opened", {E1}, {}, {L1, E1, E1 + "|P1", "~" + E1 + "|P2", hit, L2}},
        {"Alpha closed", {}, {L1}, {L1, L2}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh searching input, so that user opens and closes from one
        // case do not carry into the next.
        TreeInputs in = searching(QStringLiteral("zoom"), alphaAndBeta());
        for (const QString& id : c.opened)
            in.expansion.setOpen(id, true, in.query);
        for (const QString& id : c.closed)
            in.expansion.setOpen(id, false, in.query);
        FakeTreeQueries queries;
        const BuiltTree tree = BrowserTree::build(in, queries);
        EXPECT_EQ(outline(tree.nodes), c.outline) << c.what;
        const BNode* alpha = find(tree.nodes, L1);
        const BNode* beta = find(tree.nodes, L2);
        ASSERT_TRUE(alpha && beta) << c.what;
        // autoOpen reports that the search opened Alpha; opening by the user leaves it true, and
        // only closing by the user turns it off.
        EXPECT_EQ(alpha->autoOpen, !c.closed.contains(L1)) << c.what;
        EXPECT_FALSE(beta->autoOpen) << c.what;
        EXPECT_TRUE(beta->hasChildren) << c.what;
        // Beta's one reason names the area of its library-level hit, whether or not the user
        // opened it.
        EXPECT_EQ(beta->reasons, QStringList({"library name"})) << c.what;
    }
}

TEST(BrowserTreeBuild, UntilTheExpansionStateFollowsTheQueryNothingOpensBySearch) {
    TreeInputs in = searching(QStringLiteral("zoom"), alphaAndBeta());
    // The expansion state is tied to an earlier query, so it does not follow the current one.
    in.expansion.query = {QStringLiteral("earlier")};
    // L2 is in the expanded set yet stays closed in the outline, because that set belongs to the
    // earlier query; search opening is off too, so Alpha shows no children.
    in.expansion.expanded = {L2};
    FakeTreeQueries queries;
    const BuiltTree tree = BrowserTree::build(in, queries);
    EXPECT_EQ(outline(tree.nodes), QStringList({L1, L2}));
    // autoOpen still reports that the search would open Alpha, even though its children are not
    // shown.
    EXPECT_TRUE(find(tree.nodes, L1)->autoOpen);
}

TEST(BrowserTreeBuild, HitRowsPerAreaWithAMoreRowPastEight) {
    QStringList eight;
    for (int i = 1; i <= 8; ++i)
        eight.append(QStringLiteral("k%1").arg(i));
    // Uses run from k1 = 9 down to k7 = 3; k8 has no entry, and a and b have 1 each. With the
    // nine-keyword hits, k1–k7 fill seven places and a beats b on the tie at 1 by text, so b falls
    // into "+ 1 more keywords".
    QMap<QString, qint64> uses;
    for (int i = 1; i <= 7; ++i)
        uses.insert(QStringLiteral("k%1").arg(i), 10 - i);
    uses.insert(QStringLiteral("a"), 1);
    uses.insert(QStringLiteral("b"), 1);

    QList<SearchHit> thousands;
    // 3000 distinct clip-name hits keep eight rows, clip 0 to clip 7, and the more row counts the
    // rest: 3000 − 8 = 2992.
    for (int i = 0; i < 3000; ++i)
        thousands.append({SearchArea::clipNames, QStringLiteral("clip %1").arg(i)});
    // 3000 copies of one hit collapse to a single row, with no more row, because identical hits
    // merge before the cut at eight.
    const QList<SearchHit> oneRepeated(3000, SearchHit{SearchArea::clipNames, QStringLiteral("same")});

    struct Case {
        const char* what;
        QList<SearchHit> hits;
        QStringList names;
    };
    const QList<Case> cases = {
        {"eight keywords", keywordHits(eight), eight},
        // The eight most used; on equal counts the first by text.
        {"nine keywords",
         keywordHits({"b", "k7", "k6", "a", "k5", "k4", "k3", "k2", "k1"}),
         {"+ 1 more keywords", "a", "k1", "k2", "k3", "k4", "k5", "k6", "k7"}},
        // Identical hits are one row, before the cut at eight.
        {"eight and a repeat", keywordHits(eight + QStringList{"k1"}), eight},
        {"thousands",
         thousands,
         {"+ 2992 more clip names", "clip 0", "clip 1", "clip 2", "clip 3", "clip 4", "clip 5", "clip 6",
          "clip 7"}},
        {"one hit thousands of times", oneRepeated, {"same"}},
        // Event-name hits give no row.
        {"event name", {{SearchArea::eventName, QStringLiteral("E")}}, {}},
    };
    // Both sides are sorted, because this loop checks only which rows appear, not their order.
    for (const Case& c : cases)
        EXPECT_EQ(sorted(namesOf(hitRows(c.hits, uses))), sorted(c.names)) << c.what;

    // Lines made without their order are the lines shown all the same: an area past eight is
    // still cut at the most used.
    EventInfo event;
    // Using the same use counts as hitRows lets the unordered lines be ranked on the same numbers
    // before the cut.
    event.keywords = uses;
    const auto lineNames = [](const QList<TreeNodes::HitLine>& lines) {
        QStringList names;
        for (const TreeNodes::HitLine& line : lines)
            names.append(TreeNodes::hitName(line));
        return sorted(names);
    };
    for (const Case& c : cases) {
        SearchResult::Event found;
        found.hits = c.hits;
        QList<TreeNodes::HitLine> unordered;
        // Passing false asks hitLines for lines without putting them in order. The names must
        // still match the shown rows, and their number must equal hitLineCount for the same event
        // result.
        TreeNodes::hitLines(event, found, unordered, false);
        EXPECT_EQ(lineNames(unordered), sorted(c.names)) << c.what;
        EXPECT_EQ(unordered.size(), TreeNodes::hitLineCount(found)) << c.what;
    }

    const QList<BNode> nine =
        hitRows(keywordHits({"b", "k7", "k6", "a", "k5", "k4", "k3", "k2", "k1"}), uses);
    // The more row's id is the event id plus "#more|" and the area, and that row carries no
    // details.
    const BNode* more = find(nine, L1 + "|E|#more|keywords");
    ASSERT_TRUE(more);
    EXPECT_EQ(more->kind, BNode::Kind::more);
    EXPECT_TRUE(more->details.isEmpty());
    // k1 has the highest use count, so it survives the cut as an ordinary keyword row.
    EXPECT_TRUE(find(nine, L1 + "|E|#keywords|k1"));
}

TEST(BrowserTreeBuild, HitRowsTellTheirKindAndDetails) {
    // "never" has a count of 0, and it gets the same generic detail as a keyword missing from the
    // map or an event with no counts at all. Counts of 1 and 3 give the singular and the plural
    // wording.
    const QMap<QString, qint64> uses{{"never", 0}, {"once", 1}, {"thrice", 3}};
    struct Case {
        SearchHit hit;
        std::optional<QMap<QString, qint64>> keywords;
        BNode::Kind kind;
        QString details;
    };
    const QList<Case> cases = {
        {{SearchArea::keywords, "never"}, uses, BNode::Kind::keyword, "keyword in this event"},
        {{SearchArea::keywords, "absent"}, uses, BNode::Kind::keyword, "keyword in this event"},
        {{SearchArea::keywords, "once"}, std::nullopt, BNode::Kind::keyword, "keyword in this event"},
        {{SearchArea::keywords, "once"}, uses, BNode::Kind::keyword, "keyword, used on 1 clip range"},
        {{SearchArea::keywords, "thrice"}, uses, BNode::Kind::keyword, "keyword, used on 3 clip ranges"},
        {{SearchArea::metaTags, "t"}, uses, BNode::Kind::metaTag, "meta tag"},
        {{SearchArea::notesMarkers, "t"}, uses, BNode::Kind::marker, "note or marker"},
        {{SearchArea::mediaFiles, "t"}, uses, BNode::Kind::media, "media file"},
        {{SearchArea::clipNames, "t"}, uses, BNode::Kind::hit, "clip name"},
        {{SearchArea::cameraFormat, "t"}, uses, BNode::Kind::hit, "camera or format"},
    };
    for (const Case& c : cases) {
        const QList<BNode> rows = hitRows({c.hit}, c.keywords);
        ASSERT_EQ(rows.size(), 1) << c.hit.text().toStdString();
        const BNode& row = rows.first();
        // The row id is built from the event id, "#", the area's raw value, "|" and the hit text.
        EXPECT_EQ(row.id, L1 + "|E|#" + rawValue(c.hit.area()) + "|" + c.hit.text());
        EXPECT_EQ(row.kind, c.kind) << c.hit.text().toStdString();
        EXPECT_EQ(row.details, c.details) << c.hit.text().toStdString();
        // In these cases a hit row carries no date and counts as online.
        EXPECT_FALSE(row.hasDate);
        EXPECT_TRUE(row.online);
    }
}

TEST(BrowserTreeBuild, HitsTakeTheirPlaceAmongProjectsInTheSortOrder) {
    LibraryInfo lib = library(L1, QStringLiteral("Alpha"));
    lib.events = {eventWith("E", {"Beach cut", "Dawn cut"})};
    TreeInputs in;
    in.libraries = {lib};
    in.query = SearchQuery(QStringLiteral("cut"));
    in.result.id = 3;
    SearchResult::Event& e = in.result.libraries[L1].events[QStringLiteral("E")];
    // A clip-name hit at event level becomes a row named "Cutaway", and the name sort puts it
    // between the two projects.
    e.hits = {{SearchArea::clipNames, QStringLiteral("Cutaway")}};
    e.projects.insert(QStringLiteral("Beach cut"), {{SearchArea::projectName, QStringLiteral("Beach cut")}});
    e.projects.insert(QStringLiteral("Dawn cut"), {{SearchArea::projectName, QStringLiteral("Dawn cut")},
                                                   {SearchArea::keywords, QStringLiteral("cut-in")},
                                                   {SearchArea::notesMarkers, QStringLiteral("cut here")}});
    in.expansion.follow(in.query);
    FakeTreeQueries queries;
    const QList<BNode> rows = BrowserTree::build(in, queries).nodes.value(0).children.value(0).children;
    EXPECT_EQ(namesOf(rows), QStringList({"Beach cut", "Cutaway", "Dawn cut"}));
    // A project's reason is its first hit not on its name; a match by name alone gives none.
    EXPECT_EQ(rows.at(0).reasons, QStringList());
    // Dawn cut's projectName hit is skipped, and its keyword hit comes before the notes hit, so
    // its reason reads "keyword: cut-in".
    EXPECT_EQ(rows.at(2).reasons, QStringList({"keyword: cut-in"}));
    // A project that matched the search by name is not dimmed, even though it has no reason.
    EXPECT_FALSE(rows.at(0).dim);
}

TEST(BrowserTreeBuild, LibraryAndEventRowsCarryTheirFigures) {
    // The volumes root is set only for this scope, so that the drive and the details are derived
    // from /Volumes.
    test::ScopedEnvironment root("TOVLIN_VOLUMES_ROOT", QStringLiteral("/Volumes"));
    LibraryInfo lib = library(QStringLiteral("/Volumes/Media/Clients/2024/A.fcpbundle"), QStringLiteral("A"));
    lib.fcpVersion = QStringLiteral("10.8");
    // Any problem text marks the library row as damaged.
    lib.problem = QStringLiteral("unreadable database");
    // extraSize counts toward the library's size and its other figure, but toward no event.
    lib.extraSize = 1000;
    EventInfo e1 = event(QStringLiteral("E1"));
    e1.originalSize = 100;
    e1.optimizedSize = 10;
    e1.proxySize = 20;
    e1.renderSize = 30;
    e1.analysisSize = 5;
    e1.otherSize = 7;
    e1.mediaFileCount = 5;
    e1.linkedMediaCount = 2;
    e1.brokenLinkCount = 1;
    EventInfo e2 = event(QStringLiteral("E2"));
    e2.originalSize = 1;
    e2.otherSize = 2;
    e2.brokenLinkCount = 3;
    lib.events = {e1, e2};

    TreeInputs in;
    in.libraries = {lib};
    in.expansion.setOpen(lib.path, true, in.query);
    FakeTreeQueries queries;
    queries.offline = {lib.path};
    queries.updates[lib.path] = UpdateStatus::needsUpdate;
    // The expected row gives missingPlugins 2 and partialPlugins 1 from these four figures.
    queries.plugins[lib.path] = {4, 2, 1, 0};
    queries.backups = {lib.path};
    queries.installed = QStringLiteral("11.0");
    const BNode row = BrowserTree::build(in, queries).nodes.value(0);

    // Details are the drive "Media" joined to the parent path "Clients/2024" that parentPath gives
    // for this path.
    EXPECT_EQ(row.details, QStringLiteral("Media/Clients/2024"));
    // The size adds every figure: E1 is 100+10+20+30+5+7 = 172, E2 is 1+2 = 3, and the extra is
    // 1000, so 172+3+1000 = 1175.
    EXPECT_EQ(row.size, 1175);
    EXPECT_EQ(row.original, 101);
    EXPECT_EQ(row.optimized, 10);
    EXPECT_EQ(row.proxy, 20);
    EXPECT_EQ(row.render, 30);
    // The other figure gathers E1's analysis and other sizes, E2's other size and the library's
    // extra size: 5+7+2+1000 = 1014.
    EXPECT_EQ(row.other, 5 + 7 + 2 + 1000);
    // Reclaimable is optimized plus proxy plus render: 10+20+30 = 60.
    EXPECT_EQ(row.reclaimable(), 60);
    EXPECT_FALSE(row.online);
    EXPECT_EQ(row.update, UpdateStatus::needsUpdate);
    EXPECT_EQ(row.missingPlugins, 2);
    EXPECT_EQ(row.partialPlugins, 1);
    // Matches a weighting of missing × 1000 + partial: 2 × 1000 + 1 = 2001. That is why one
    // missing pack outranks 999 partial ones in the sort test.
    EXPECT_EQ(row.pluginProblems(), 2001);
    // Broken links are summed over the events: 1 + 3 = 4.
    EXPECT_EQ(row.missingFiles, 4);
    EXPECT_TRUE(row.isBackup);
    EXPECT_TRUE(row.damaged);
    EXPECT_EQ(row.alertScore(), 3);
    EXPECT_EQ(row.fcpVersion, QStringLiteral("10.8"));
    EXPECT_EQ(row.fcpInstalled, QStringLiteral("11.0"));
    EXPECT_EQ(row.drive, QStringLiteral("Media"));

    ASSERT_EQ(row.children.size(), 2);
    const BNode& event1 = row.children.at(0);
    // An event's size is the sum of its own figures only: 100+10+20+30+5+7 = 172.
    EXPECT_EQ(event1.size, 172);
    EXPECT_EQ(event1.other, 12);
    // Internal media is the file count minus the linked count (5 − 2 = 3), and the broken count
    // adds the "— 1 missing" tail.
    EXPECT_EQ(event1.details, QStringLiteral("3 internal media, 2 external media — 1 missing"));
    // The event is offline because its library is, but update status, backup state, version and
    // drive are left at their defaults on event rows.
    EXPECT_FALSE(event1.online);
    EXPECT_EQ(event1.update, UpdateStatus::current);
    EXPECT_FALSE(event1.isBackup);
    EXPECT_TRUE(event1.fcpVersion.isEmpty() && event1.drive.isEmpty());
    EXPECT_FALSE(event1.hasChildren);
}

TEST(BrowserTreeBuild, DatesShowWhereKnown) {
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    struct Case {
        const char* what;
        std::optional<QDateTime> created;
        std::optional<QDateTime> modified;
        QString mode;
        QDateTime shown;
        bool eventHasDate;
        bool libraryHasDate; // libraries and projects show any date they have
    };
    // In these cases an event row has a date only when both created and modified are known.
    // Library and project rows have one whenever the chosen date exists, even at or before the
    // epoch. A missing date shows as RowDate::distantPast().
    const QList<Case> cases = {
        {"modified", utc(2020, 1, 1), utc(2024, 6, 1), "modified", utc(2024, 6, 1), true, true},
        {"created", utc(2020, 1, 1), utc(2024, 6, 1), "created", utc(2020, 1, 1), true, true},
        {"absent", utc(2020, 1, 1), std::nullopt, "modified", RowDate::distantPast(), false, false},
        {"at 1970", std::nullopt, epoch, "modified", epoch, false, true},
        {"before 1970", std::nullopt, utc(1960, 1, 1), "modified", utc(1960, 1, 1), false, true},
    };
    for (const Case& c : cases) {
        LibraryInfo lib = library(L1, QStringLiteral("Alpha"));
        lib.created = c.created;
        lib.modified = c.modified;
        EventInfo e = event(QStringLiteral("E"));
        e.created = c.created;
        e.modified = c.modified;
        ProjectInfo p = project(QStringLiteral("P"));
        p.created = c.created;
        p.modified = c.modified;
        e.projects = {p};
        lib.events = {e};
        TreeInputs in;
        in.libraries = {lib};
        in.dateMode = c.mode;
        // expandAll opens every library and event, so the event and project rows are built and can
        // be checked.
        in.expansion.expandAll(in.libraries, in.query);
        FakeTreeQueries queries;
        const BNode row = BrowserTree::build(in, queries).nodes.value(0);
        const BNode eventRow = row.children.value(0);
        const BNode projectRow = eventRow.children.value(0);
        EXPECT_EQ(row.modified, c.shown) << c.what;
        EXPECT_EQ(eventRow.modified, c.shown) << c.what;
        EXPECT_EQ(projectRow.modified, c.shown) << c.what;
        EXPECT_EQ(eventRow.hasDate, c.eventHasDate) << c.what;
        EXPECT_EQ(row.hasDate, c.libraryHasDate) << c.what;
        EXPECT_EQ(projectRow.hasDate, c.libraryHasDate) << c.what;
    }
}

TEST(BrowserTreeBuild, StatsCountTheResultAndSumItsAreas) {
    // alphaAndBeta already holds E1's keyword hit and project P1, and Beta's library-name hit.
    SearchResult result = alphaAndBeta();
    SearchResult::Event e2;
    e2.hits = {{SearchArea::keywords, QStringLiteral("zoom")},
               {SearchArea::clipNames, QStringLiteral("zoom in")},
               {SearchArea::eventName, QStringLiteral("E2")}};
    e2.projects.insert(QStringLiteral("P3"), {{SearchArea::projectName, QStringLiteral("P3")}});
    result.libraries[L1].events.insert(QStringLiteral("E2"), e2);
    SearchResult::Event f1;
    f1.hits = {{SearchArea::clipNames, QStringLiteral("zoom out")}};
    result.libraries[L2].events.insert(QStringLiteral("F1"), f1);
    FakeTreeQueries queries;
    // Three events hold hits (E1, E2, F1), and P1 and P3 are the projects. In the areas, keywords
    // count 2 (E1, E2) and clip names count 2 (E2, F1); the event-name, project-name and
    // library-name hits are not counted.
    const TreeStats stats = BrowserTree::build(searching(QStringLiteral("zoom"), result), queries).stats;
    EXPECT_EQ(stats.libraries, 2);
    EXPECT_EQ(stats.events, 3);
    EXPECT_EQ(stats.projects, 2);
    EXPECT_EQ(stats.areas, (QMap<SearchArea, qint64>{{SearchArea::keywords, 2}, {SearchArea::clipNames, 2}}));
}

TEST(BrowserTreeBuild, BadInputGivesASoundTree) {
    FakeTreeQueries queries;
    // White space only: no search, so every library and no reasons, whatever the result holds.
    {
        // A query of only spaces and tabs counts as no search, so the result is ignored and all
        // three libraries appear closed.
        const BuiltTree tree = BrowserTree::build(searching(QStringLiteral(" \t "), alphaAndBeta()), queries);
        EXPECT_EQ(idsOf(tree.nodes), QStringList({L1, L2, L3}));
        EXPECT_TRUE(tree.nodes.at(1).reasons.isEmpty());
        EXPECT_EQ(tree.stats, TreeStats());
    }
    // A result naming a library, an event and a project the catalogue no longer has: left out
    // of the rows, the counts and the reasons.
    {
        SearchResult result = alphaAndBeta();
        // This library path is in the result but not in the catalogue, so it gets no row.
        result.libraries[QStringLiteral("/Volumes/Media/Gone.fcpbundle")].hits = {
            {SearchArea::libraryName, QStringLiteral("Gone")}};
        result.libraries[L1].events[QStringLiteral("E1")].projects.insert(
            QStringLiteral("Old cut"), {{SearchArea::projectName, QStringLiteral("Old cut")}});
        result.libraries[L2].events[QStringLiteral("Gone event")].hits = {
            {SearchArea::keywords, QStringLiteral("zoom")}};
        const BuiltTree tree = BrowserTree::build(searching(QStringLiteral("zoom"), result), queries);
        EXPECT_EQ(outline(tree.nodes),
                  QStringList({L1, L1 + "|E1", L1 + "|E1|P1", L1 + "|E1|#keywords|zoom", L2}));
        // Beta still counts as a library through its library-level hit, but "Gone event" adds
        // nothing to the events.
        EXPECT_EQ(tree.stats.libraries, 2);
        EXPECT_EQ(tree.stats.events, 1);
        EXPECT_EQ(tree.stats.projects, 1);
        EXPECT_EQ(tree.stats.areas, (QMap<SearchArea, qint64>{{SearchArea::keywords, 1}}));
        // The event's reasons count its keyword hit and only the project that still exists; "Old
        // cut" is dropped.
        EXPECT_EQ(find(tree.nodes, L1 + "|E1")->reasons, QStringList({"1 keyword", "1 project"}));
        // Beta's only event hit lies in an event the catalogue no longer holds, so the search has
        // nothing to open it for.
        EXPECT_FALSE(find(tree.nodes, L2)->autoOpen);
    }
    // A term holding U+001E is one term like any other.
    {
        SearchResult result;
        result.id = 2;
        result.libraries[L2].hits = {{SearchArea::libraryName, QStringLiteral("Beta")}};
        const QString text = QStringLiteral("be") + QChar(0x1E) + QStringLiteral("ta");
        const BuiltTree tree = BrowserTree::build(searching(text, result), queries);
        // Only Beta is in the result, so this search lists Beta alone.
        EXPECT_EQ(idsOf(tree.nodes), QStringList({L2}));
    }
}

TEST(BrowserTreeLines, ParentPathDropsTheVolume) {
    struct Case {
        QString root;
        QString path;
        QString parent;
    };
    const QList<Case> cases = {
        {"/Volumes", "/Volumes/Media/Clients/2024/A.fcpbundle", "Clients/2024"},
        {"/Volumes", "/Users/ann/Movies/A.fcpbundle", "Users/ann/Movies"},
        {"/Volumes", "/Volumes/Media/A.fcpbundle", ""},
        {"/Volumes", "/Volumes/A.fcpbundle", "Volumes"},
        {"/Volumes", "/A.fcpbundle", ""},
        // A volumes root of several components.
        {"/run/media/ann", "/run/media/ann/Media/Jobs/A.fcpbundle", "Jobs"},
        {"/run/media/ann", "/Volumes/Media/Jobs/A.fcpbundle", "Volumes/Media/Jobs"},
    };
    for (const Case& c : cases) {
        // The environment value applies only for this iteration, so each case sees its own volumes
        // root.
        test::ScopedEnvironment root("TOVLIN_VOLUMES_ROOT", c.root);
        // A path under the root loses the root and the volume component, and every path loses its
        // last component. "/Volumes/A.fcpbundle" has no volume component, so it is read from "/"
        // and gives "Volumes".
        EXPECT_EQ(BrowserTree::parentPath(library(c.path, "A")), c.parent) << c.path.toStdString();
    }

    // The library row's details put the volume's name in front.
    test::ScopedEnvironment root("TOVLIN_VOLUMES_ROOT", QStringLiteral("/Volumes"));
    TreeInputs in;
    in.libraries = {library("/Users/ann/Movies/A.fcpbundle", "A", "Macintosh HD"),
                    library("/Volumes/Media/B.fcpbundle", "B", "Media")};
    FakeTreeQueries queries;
    const BuiltTree tree = BrowserTree::build(in, queries);
    // For a library outside the volumes root, the details are the given volume name, a slash, then
    // the full parent path.
    EXPECT_EQ(tree.nodes.at(0).details, QStringLiteral("Macintosh HD/Users/ann/Movies"));
    // A library directly on a volume has an empty parent path, but the slash after the volume name
    // is kept.
    EXPECT_EQ(tree.nodes.at(1).details, QStringLiteral("Media/"));
}

TEST(BrowserTreeLines, ProjectAndMediaLines) {
    struct ProjectCase {
        QString name;
        std::optional<double> duration;
        std::optional<QString> format;
        QString line;
    };
    // Duration is shown as m:ss or h:mm:ss (65 → 1:05, 3725 → 1:02:05). "snapshot" appears when
    // the name holds that word in any case, and the parts are joined with " · ". An empty format
    // adds nothing.
    const QList<ProjectCase> projects = {
        {"Cut 1 Snapshot", std::nullopt, std::nullopt, "snapshot"},
        {"SNAPSHOT before notes", 65, QString("1080p HD 25p"), "1:05 · 1080p HD 25p · snapshot"},
        {"Final", 3725, std::nullopt, "1:02:05"},
        {"Final", std::nullopt, QString(), ""},
    };
    for (const ProjectCase& c : projects) {
        ProjectInfo p = project(c.name);
        p.duration = c.duration;
        p.format = c.format;
        EXPECT_EQ(BrowserTree::projectLine(p), c.line) << c.name.toStdString();
    }

    struct MediaCase {
        qint64 files;
        qint64 linked;
        qint64 broken;
        std::optional<QMap<QString, qint64>> volumes;
        QString line;
    };
    // An empty volume map reads like an unknown one. Volume names are listed in the order shown
    // ("Archive, B, b"). With 1 file and 4 links, internal media shows as 0, not as a negative
    // count.
    const QList<MediaCase> media = {
        {5, 2, 0, std::nullopt, "3 internal media, 2 external media"},
        {5, 2, 0, QMap<QString, qint64>{}, "3 internal media, 2 external media"},
        {5, 2, 1, QMap<QString, qint64>{{"b", 1}, {"Archive", 1}, {"B", 1}},
         "3 internal media, 2 external media on Archive, B, b — 1 missing"},
        {1, 4, 0, std::nullopt, "0 internal media, 4 external media"},
    };
    for (const MediaCase& c : media) {
        EventInfo e = event("E");
        e.mediaFileCount = c.files;
        e.linkedMediaCount = c.linked;
        e.brokenLinkCount = c.broken;
        e.externalVolumes = c.volumes;
        EXPECT_EQ(BrowserTree::mediaLine(e), c.line);
    }
}

TEST(BrowserTreeSort, ColumnsSortByTheirOwnFields) {
    const auto node = [](const QString& name, int missing, int partial, qint64 size) {
        BNode n;
        n.id = name;
        n.name = name;
        n.missingPlugins = missing;
        n.partialPlugins = partial;
        n.size = size;
        return n;
    };
    // Sizes 5, 7, 5 and the plugin figures give the weighted problems 2000, 1999 and 5 for Event
    // 10, event 2 and Event 1.
    const QList<BNode> nodes = {node("Event 10", 2, 0, 5), node("event 2", 1, 999, 7),
                                node("Event 1", 0, 5, 5)};
    struct Case {
        QList<TreeSortKey> keys;
        QStringList order;
    };
    // The name order is natural and ignores case, so 1 < 2 < 10 whatever the capitals.
    const QList<Case> cases = {
        {{{"name", true}}, {"Event 1", "event 2", "Event 10"}},
        {{{"name", false}}, {"Event 10", "event 2", "Event 1"}},
        // One missing pack outweighs 999 partial ones.
        {{{"missingPlugins", true}}, {"Event 1", "event 2", "Event 10"}},
        {{{"size", false}, {"name", true}}, {"event 2", "Event 1", "Event 10"}},
        // Unknown columns are passed over; with none left, the name order.
        {{{"colour", false}}, {"Event 1", "event 2", "Event 10"}},
        {{{"colour", true}, {"size", true}}, {"Event 10", "Event 1", "event 2"}},
        {{}, {"Event 1", "event 2", "Event 10"}},
    };
    for (const Case& c : cases) {
        QList<BNode> sortedNodes = nodes;
        const TreeSort sort{c.keys};
        sort.apply(sortedNodes);
        EXPECT_EQ(namesOf(sortedNodes), c.order) << sort.text().toStdString();
    }
    // text() lists each key's column with "ascending" or "descending", separated by commas.
    EXPECT_EQ((TreeSort{{{"name", true}, {"size", false}}}.text()),
              QStringLiteral("name ascending, size descending"));
}

// Thousands of rows are ranked by name once and then by what was kept: the same rows again, a
// part of them in another order, or rows with a name never ranked all sort as they would afresh.
TEST(BrowserTreeSort, ManyRowsSortAsTheyWouldAfreshWhateverWasRankedBefore) {
    const auto rowsNamed = [](int count, int names) {
        QList<BNode> rows;
        for (int i = 0; i < count; ++i) {
            BNode row;
            // 7919 shares no factor with 3000, so i*7919 mod 3000 runs through every residue once
            // per 3000 rows, which gives each of the 3000 names to exactly two of the 6000 rows.
            row.name = QStringLiteral("Library %1").arg((i * 7919) % names); // each name twice
            rows.append(row);
        }
        return rows;
    };
    const auto afresh = [](const QList<BNode>& rows) {
        // The reference order is a stable sort of row indices by localizedStandard, so rows of
        // equal names must keep their input order in orderOf as well.
        std::vector<int> order(size_t(rows.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return TextCompare::localizedStandard(rows.at(a).name, rows.at(b).name) < 0;
        });
        return order;
    };
    const TreeSort sort{{{"name", true}}};
    const QList<BNode> rows = rowsNamed(6000, 3000);
    // The first 5000 rows counted from the end, in reverse, so the part holds the same names in
    // another order.
    QList<BNode> part(rows.crbegin(), rows.crbegin() + 5000);
    QList<BNode> renamed = rows;
    renamed[17].name = QStringLiteral("Library 99999");
    renamed[4000].name = QStringLiteral("Aardvark");
    // Sorting these in turn with one TreeSort checks that ranks kept from earlier turns never
    // change the result. The list repeats input, reorders it, adds unranked names, and then
    // returns to the first input.
    const QList<QList<BNode>> turns = {rows, rows, part, renamed, rows};
    for (qsizetype turn = 0; turn < turns.size(); ++turn)
        EXPECT_EQ(sort.orderOf(turns[turn]), afresh(turns[turn])) << "turn " << turn;
}

// A result is taken as the library holds it, whether the library has a few events or many:
// what it no longer holds goes, and of two events of one name the first is the one looked in.
TEST(BrowserTreeNodes, ResultsKeepOnlyWhatTheLibraryHolds) {
    for (const bool shared : {false, true}) {
        for (const int events : {4, 40}) {
            const std::string what = (shared ? "shared, " : "own, ") + std::to_string(events);
            LibraryInfo library;
            library.path = L1;
            for (int i = 0; i < events - 2; ++i)
                library.events.append(eventWith(QStringLiteral("E%1").arg(i), {QStringLiteral("Cut")}));
            library.events.append(eventWith(QStringLiteral("Gone"), {}));
            // "Gone" is appended and removed at once, so its name exists only in the result and
            // not in the library.
            const QString gone = library.events.takeLast().name;
            // Two texts of one name, each with characters of its own.
            library.events.append(eventWith(QString::fromUtf8("Twin"), {}));
            library.events.append(eventWith(QString::fromUtf8("Twin"), {QStringLiteral("Second's cut")}));

            // Texts of their own, equal to the records' without sharing their characters; or
            // the records' own texts, the second twin's for "Twin".
            const auto text = [&](const char* name, const QString& record) {
                // When shared, the key is the record's own QString. Otherwise it is a new string
                // of equal value built from UTF-8.
                return shared ? record : QString::fromUtf8(name);
            };
            SearchResult::Library result;
            const QList<SearchHit> hit = {{SearchArea::keywords, QStringLiteral("zoom")}};
            const QString e0 = text("E0", library.events.at(0).name);
            result.events[e0].hits = hit;
            result.events[e0].projects.insert(QString::fromUtf8("Cut"), hit);
            result.events[e0].projects.insert(QString::fromUtf8("Gone cut"), hit);
            result.events[text("E1", library.events.at(1).name)].hits = hit;
            result.events[text("Gone", gone)].hits = hit;
            result.events[text("Twin", library.events.last().name)].projects.insert(
                QString::fromUtf8("Second's cut"), hit);

            // present keeps E0, E1 and Twin but drops "Gone". Within E0 it keeps only the project
            // the record holds, and Twin is looked up in the first event of that name, which has
            // no projects.
            const SearchResult::Library kept = TreeNodes::present(library, result);
            EXPECT_EQ(kept.events.keys(), QStringList({"E0", "E1", "Twin"})) << what;
            EXPECT_EQ(kept.events.value(QStringLiteral("E0")).projects.keys(), QStringList({"Cut"})) << what;
            EXPECT_TRUE(kept.events.value(QStringLiteral("Twin")).projects.isEmpty()) << what;
        }
    }
}

// A result the engine matched against the very record shown comes out as the same result made
// by hand would: whole, the projects of two events of one name still looked for in the first,
// and a record changed since the search looked through like any other.
TEST(BrowserTreeNodes, AResultTheEngineMatchedIsTakenAsTheRecordHoldsIt) {
    LibraryInfo plain = library(L1, QStringLiteral("Alpha"));
    plain.events = {eventWith("E1", {"Cut one", "Cut two"}), eventWith("E2", {"Cut three"})};
    LibraryInfo twins = library(L2, QStringLiteral("Beta"));
    twins.events = {eventWith("Twin", {"Cut four"}), eventWith("Twin", {"Cut five"})};
    // The engine's result carries a source pointer. Clearing it in byHand below must not change
    // what present keeps.
    const QMap<QString, SearchResult::Library> found = SearchEngine::match(
        SearchEngine::build({plain, twins}, {}), SearchQuery(QStringLiteral("cut")).folded, {});
    LibraryInfo changed = plain;
    // Dropping E2 after matching makes the shown record differ from the one the engine searched.
    changed.events.removeLast();

    struct Case {
        const char* what;
        const LibraryInfo& shown;
        QMap<QString, QStringList> projects; // per event kept, its projects kept
    };
    const Case cases[] = {
        {"the record matched", plain, {{"E1", {"Cut one", "Cut two"}}, {"E2", {"Cut three"}}}},
        {"twin events", twins, {{"Twin", {}}}},
        {"a record changed since", changed, {{"E1", {"Cut one", "Cut two"}}}},
    };
    for (const Case& c : cases) {
        const SearchResult::Library& result = found.value(c.shown.path);
        ASSERT_NE(result.source, nullptr) << c.what;
        SearchResult::Library byHand = result;
        // With source cleared, present has to match the result against the shown record on its
        // own.
        byHand.source = nullptr;
        const SearchResult::Library kept = TreeNodes::present(c.shown, result);
        EXPECT_EQ(kept, TreeNodes::present(c.shown, byHand)) << c.what;
        QMap<QString, QStringList> projects;
        for (auto event = kept.events.cbegin(); event != kept.events.cend(); ++event)
            projects.insert(event.key(), event->projects.keys());
        EXPECT_EQ(projects, c.projects) << c.what;
    }
}

// The engine tells which hits repeat an earlier text of their area, so that the rows show each
// text once without comparing texts: the rows and their count must be those of the same hits
// compared text by text. A text that folds alike but differs is not a repeat, nor is one of
// another area; an event of many clips is marked another way than one of a few.
TEST(BrowserTreeNodes, AnEngineResultShowsEachTextOnceAsHitsComparedByTextDo) {
    EventInfo few = eventWith("Few", {"Take cut"});
    // "take 1" differs from "Take 1" only in case, so it folds alike but is not a repeat. "Take 1"
    // is also a keyword, and the note and marker share "take note" across areas.
    few.clipNames = QList<QString>{"Take 1", "take 1", "Take 1", "Take 2", "Take 1"};
    few.notes = QList<QString>{"take note"};
    few.markerNames = QList<QString>{"take note", "Take 2"};
    few.keywords = QMap<QString, qint64>{{QStringLiteral("Take 1"), 3}};
    EventInfo many = eventWith("Many", {});
    QList<QString> clips;
    // Sixty clips cycle through Take 0 to Take 12, and "TAKE 3" folds like "Take 3" without being
    // equal to it.
    for (int i = 0; i < 60; ++i)
        clips.append(QStringLiteral("Take %1").arg(i % 13));
    clips.append(QStringLiteral("TAKE 3"));
    many.clipNames = clips;
    LibraryInfo shown = library(L1, QStringLiteral("Alpha"));
    shown.events = {few, many};
    const QMap<QString, SearchResult::Library> found =
        SearchEngine::match(SearchEngine::build({shown}, {}), SearchQuery(QStringLiteral("take")).folded, {});
    const SearchResult::Library& result = found.value(L1);
    for (const EventInfo& event : std::as_const(shown.events)) {
        const SearchResult::Event& marked = result.events.value(event.name);
        // Each event must get at least one hit that the engine both marked and flagged as
        // repeating an earlier text.
        ASSERT_TRUE(std::any_of(marked.hits.cbegin(), marked.hits.cend(), [](const SearchHit& hit) {
            return hit.marked() && hit.repeats();
        })) << event.name.toStdString();
        SearchResult::Event compared = marked;
        for (SearchHit& hit : compared.hits)
            hit = SearchHit(hit.area(), &hit.text());
        const auto lines = [&](const SearchResult::Event& from) {
            QStringList texts;
            for (const TreeNodes::HitLine& line : TreeNodes::hitLines(event, from))
                texts.append(rawValue(line.area) + QLatin1Char(':') + TreeNodes::hitName(line));
            return texts;
        };
        EXPECT_EQ(lines(marked), lines(compared)) << event.name.toStdString();
        EXPECT_EQ(TreeNodes::hitLineCount(marked), TreeNodes::hitLineCount(compared))
            << event.name.toStdString();
    }
    // The few-clip event gives six hit lines.
    EXPECT_EQ(TreeNodes::hitLineCount(result.events.value(QStringLiteral("Few"))), 6);
}
