/*
 * Checks the browser tree's cache and disclosure rules against fake queries. cachedBuild hashes
 * the inputs, each library's online state and the installed version into a key, and it builds
 * again only when that key changes. The fake's updateAsked counter shows whether a build ran, and
 * onlineAsked shows how often the key was worked out. TreeExpansion decides which rows show,
 * giving the user's choices for the current query precedence over auto-opening. BrowserBuild
 * decides whether the rows already shown can be kept.
 */
#include "Browser/TreeCache.h"

#include "Browser/BrowserBuild.h"
#include "Tests/Browser/BrowserTreeFixtures.h"
#include "Tests/Harness/QtPrinters.h"

#include <functional>
#include <gtest/gtest.h>
#include <stop_token>

using namespace pellimor;
using namespace pellimor::test::tree;

namespace {

// The libraries whose rows show their children.
QStringList openLibraries(const BuiltTree& tree) {
    QStringList open;
    for (const BNode& node : tree.nodes) {
        if (!node.children.isEmpty())
            open.append(node.id);
    }
    return open;
}

// What the view does when the window applies a search: the new query and result, then the
// expansion state follows the query.
void apply(TreeInputs& in, const QString& text, const SearchResult& result) {
    // follow() is passed in.query, so the new query must be set before it is called.
    in.query = SearchQuery(text);
    in.result = result;
    in.expansion.follow(in.query);
}

} // namespace

// The first build asks update status twice. Every later call works out the key again, which asks
// each of the three libraries whether it is online.
TEST(TreeCache, EqualInputsReuseTheTree) {
    TreeInputs in = searching(QStringLiteral("zoom"), alphaAndBeta());
    FakeTreeQueries queries;
    TreeCache cache;
    const BuiltTree first = cache.cachedBuild(in, queries);
    const QString key = cache.key();
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(queries.updateAsked, 2);

    // Equal inputs, even a copy with the sets rebuilt in another order: no build, but every
    // library's online state asked again.
    TreeInputs copy = in;
    // Set equality ignores insertion order, and the key must ignore it too.
    copy.expansion.expanded = {L2, L1};
    in.expansion.expanded = {L1, L2};
    // Build once with in's reordered sets so the baseline counters are taken after any rebuild
    // this change might cause.
    cache.cachedBuild(in, queries);
    const int built = queries.updateAsked;
    const int online = queries.onlineAsked;
    EXPECT_EQ(cache.cachedBuild(copy, queries), cache.tree());
    // An unchanged updateAsked proves the cached tree was returned, even though online state was
    // asked 3 more times.
    EXPECT_EQ(queries.updateAsked, built);
    EXPECT_EQ(queries.onlineAsked, online + 3);
}

// Each case changes one input after a first build. The key must then differ, and updateAsked must
// rise to show that a real rebuild happened.
TEST(TreeCache, EachHashedInputChangesTheKey) {
    using Change = std::function<void(TreeInputs&, FakeTreeQueries&)>;
    struct Case {
        const char* what;
        Change change;
    };
    // Returns a reference so the lambdas edit the library inside the inputs in place.
    const auto first = [](TreeInputs& in) -> LibraryInfo& { return in.libraries.first(); };
    const QList<Case> cases = {
        {"query", [](TreeInputs& in, FakeTreeQueries&) { in.query = SearchQuery(QStringLiteral("zoom")); }},
        // "zoom␞out" is one term; joined, "zoom out" would give the same text.
        {"term with U+001E",
         [](TreeInputs& in, FakeTreeQueries&) {
             in.query = SearchQuery(QStringLiteral("zoom") + QChar(0x1E) + QStringLiteral("out"));
         }},
        {"date mode", [](TreeInputs& in, FakeTreeQueries&) { in.dateMode = QStringLiteral("created"); }},
        {"grouping", [](TreeInputs& in, FakeTreeQueries&) { in.groupByDrive = true; }},
        {"result id", [](TreeInputs& in, FakeTreeQueries&) { in.result.id = 8; }},
        {"expansion query",
         [](TreeInputs& in, FakeTreeQueries&) { in.expansion.query = {QStringLiteral("x")}; }},
        {"expanded", [](TreeInputs& in, FakeTreeQueries&) { in.expansion.expanded.insert(L3); }},
        {"collapsed", [](TreeInputs& in, FakeTreeQueries&) { in.expansion.collapsed.insert(L1); }},
        {"sort", [](TreeInputs& in, FakeTreeQueries&) { in.sort.keys.first().ascending = false; }},
        {"path", [&](TreeInputs& in, FakeTreeQueries&) { first(in).path += QStringLiteral("x"); }},
        {"events",
         [&](TreeInputs& in, FakeTreeQueries&) { first(in).events.append(event(QStringLiteral("New"))); }},
        {"projects",
         [&](TreeInputs& in, FakeTreeQueries&) { first(in).events.first().projects.append(project("New")); }},
        {"total size", [&](TreeInputs& in, FakeTreeQueries&) { first(in).extraSize += 4096; }},
        {"modified appears", [&](TreeInputs& in, FakeTreeQueries&) { first(in).modified = utc(2024, 1, 1); }},
        {"online", [](TreeInputs&, FakeTreeQueries& q) { q.offline.insert(L2); }},
        {"libraries", [](TreeInputs& in, FakeTreeQueries&) { in.libraries.removeLast(); }},
    };
    // Fresh inputs, queries and cache for each case, so no change carries over into the next.
    for (const Case& c : cases) {
        TreeInputs in = searching(QStringLiteral("zoom out"), alphaAndBeta());
        FakeTreeQueries queries;
        TreeCache cache;
        cache.cachedBuild(in, queries);
        const QString key = cache.key();
        const int built = queries.updateAsked;
        // The "online" case leaves the inputs equal and changes only the fake's answer, which
        // still has to change the key.
        c.change(in, queries);
        cache.cachedBuild(in, queries);
        EXPECT_NE(cache.key(), key) << c.what;
        EXPECT_GT(queries.updateAsked, built) << c.what;
    }

    // A changed date counts, not only its presence.
    TreeInputs in = searching(QStringLiteral("zoom"), alphaAndBeta());
    in.libraries.first().modified = utc(2024, 1, 1);
    FakeTreeQueries queries;
    TreeCache cache;
    cache.cachedBuild(in, queries);
    const QString key = cache.key();
    // Only the day differs, so the key must hash the date's value and not just whether one is set.
    in.libraries.first().modified = utc(2024, 1, 2);
    cache.cachedBuild(in, queries);
    EXPECT_NE(cache.key(), key);
}

// Backup, plugin and update facts are read during a build but left out of the key. Changing only
// them reuses the stale tree, so alpha keeps its earlier values.
TEST(TreeCache, WhatTheKeyLeavesOutWaitsForTheNextChange) {
    TreeInputs in;
    in.libraries = threeLibraries();
    FakeTreeQueries queries;
    TreeCache cache;
    cache.cachedBuild(in, queries);
    const QString key = cache.key();

    queries.backups = {L1};
    queries.plugins[L1] = {3, 1, 0, 0};
    queries.updates[L1] = UpdateStatus::tooNew;
    const BNode* alpha = find(cache.cachedBuild(in, queries).nodes, L1);
    EXPECT_EQ(cache.key(), key);
    EXPECT_FALSE(alpha->isBackup);
    EXPECT_EQ(alpha->missingPlugins, 0);
    EXPECT_EQ(alpha->update, UpdateStatus::current);

    // The next hashed change brings them in.
    in.dateMode = QStringLiteral("created");
    // The dateMode change alters the key, the tree is rebuilt, and the facts held back earlier
    // appear.
    alpha = find(cache.cachedBuild(in, queries).nodes, L1);
    EXPECT_TRUE(alpha->isBackup);
    EXPECT_EQ(alpha->missingPlugins, 1);
    EXPECT_EQ(alpha->update, UpdateStatus::tooNew);
}

TEST(TreeCache, TheInstalledFinalCutProRebuildsTheTreeWhenItChanges) {
    // Found, updated or removed while the program was in the background: the "FCP version"
    // column follows at the next redraw, with nothing else changed.
    using Installed = std::optional<QString>;
    const struct {
        const char* what;
        Installed before;
        Installed after;
    } cases[] = {
        {"found", std::nullopt, QStringLiteral("11.0")},
        {"updated", QStringLiteral("10.8"), QStringLiteral("11.0")},
        {"removed", QStringLiteral("11.0"), std::nullopt},
    };
    for (const auto& c : cases) {
        TreeInputs in;
        in.libraries = threeLibraries();
        FakeTreeQueries queries;
        queries.installed = c.before;
        TreeCache cache;
        cache.cachedBuild(in, queries);
        const QString key = cache.key();

        queries.installed = c.after;
        // The fake's answer for L1 changes along with the version, so the rebuilt node can be
        // checked against it.
        queries.updates[L1] = c.after ? UpdateStatus::needsUpdate : UpdateStatus::unknown;
        const BNode* alpha = find(cache.cachedBuild(in, queries).nodes, L1);
        EXPECT_NE(cache.key(), key) << c.what;
        EXPECT_EQ(alpha->fcpInstalled, c.after.value_or(QString())) << c.what;
        EXPECT_EQ(alpha->update, queries.updates[L1]) << c.what;

        // The same version again is no change.
        const QString settled = cache.key();
        const int built = queries.updateAsked;
        cache.cachedBuild(in, queries);
        EXPECT_EQ(cache.key(), settled) << c.what;
        // An unchanged updateAsked shows the settled key led to no rebuild.
        EXPECT_EQ(queries.updateAsked, built) << c.what;
    }
}

// isShown checks in order: a row opened for this query shows even if it is also collapsed; a row
// collapsed for this query hides even if it would auto-open; otherwise autoOpen decides. Sets
// recorded under another query's terms are ignored, leaving only autoOpen.
TEST(TreeExpansion, DisclosureFollowsTheUserThenTheSearch) {
    const SearchQuery zoom(QStringLiteral("zoom"));
    const SearchQuery other(QStringLiteral("other"));
    struct Case {
        const char* what;
        SearchQuery belongsTo;
        QSet<QString> expanded;
        QSet<QString> collapsed;
        bool autoOpen;
        bool shown;
    };
    const QList<Case> cases = {
        {"another query's state: auto", other, {"r"}, {}, false, false},
        {"another query's state: auto open", other, {}, {"r"}, true, true},
        {"opened", zoom, {"r"}, {}, false, true},
        {"opened beats closed", zoom, {"r"}, {"r"}, true, true},
        {"not auto", zoom, {}, {}, false, false},
        {"auto", zoom, {}, {}, true, true},
        {"auto, closed", zoom, {}, {"r"}, true, false},
    };
    for (const Case& c : cases) {
        TreeExpansion expansion{c.expanded, c.collapsed, c.belongsTo.tokens, {}};
        EXPECT_EQ(expansion.isShown(QStringLiteral("r"), c.autoOpen, zoom), c.shown) << c.what;
    }

    // Setting a row takes the state over for the current query, keeping the sets.
    TreeExpansion expansion{{"a"}, {"b"}, other.tokens, {}};
    // Worked example: taking over from "other" keeps "a" in expanded, moves "b" from collapsed to
    // expanded, and records zoom's terms.
    expansion.setOpen(QStringLiteral("b"), true, zoom);
    EXPECT_EQ(expansion, (TreeExpansion{{"a", "b"}, {}, zoom.tokens, {}}));
    // Closing "a" moves it from expanded to collapsed.
    expansion.setOpen(QStringLiteral("a"), false, zoom);
    EXPECT_EQ(expansion, (TreeExpansion{{"b"}, {"a"}, zoom.tokens, {}}));
}

// A library opened before a search stays open during it, even though follow() empties the expanded
// set. Clearing the search afterwards does not bring back that earlier opening.
TEST(TreeExpansion, OpenSearchClearLeavesTheLibraryClosed) {
    TreeInputs in;
    in.libraries = threeLibraries();
    FakeTreeQueries queries;
    TreeCache cache;
    in.expansion.setOpen(L1, true, in.query);
    EXPECT_EQ(openLibraries(cache.cachedBuild(in, queries)), QStringList({L1}));

    apply(in, QStringLiteral("zoom"), alphaAndBeta());
    EXPECT_EQ(openLibraries(cache.cachedBuild(in, queries)), QStringList({L1}));
    EXPECT_TRUE(in.expansion.expanded.isEmpty());

    // The empty text has no terms, so nothing auto-opens and no recorded choice applies.
    apply(in, QString(), SearchResult{8, {}});
    EXPECT_EQ(openLibraries(cache.cachedBuild(in, queries)), QStringList());
    EXPECT_FALSE(in.expansion.isShown(L1, false, in.query));
}

// A closing is stored against the query's terms. A new result for the same terms keeps it closed,
// and " zoom " has the same terms as "zoom". A different set of terms drops the stored state, and
// auto-open returns.
TEST(TreeExpansion, ALibraryTheUserClosedStaysClosedUntilTheTextChanges) {
    TreeInputs in;
    in.libraries = threeLibraries();
    FakeTreeQueries queries;
    TreeCache cache;
    apply(in, QStringLiteral("zoom"), alphaAndBeta());
    const BNode alpha = *find(cache.cachedBuild(in, queries).nodes, L1);
    EXPECT_TRUE(in.expansion.isShown(L1, alpha.autoOpen, in.query));

    in.expansion.setOpen(L1, false, in.query);
    EXPECT_FALSE(in.expansion.isShown(L1, alpha.autoOpen, in.query));
    EXPECT_EQ(openLibraries(cache.cachedBuild(in, queries)), QStringList());

    // The same terms searched again (a new result, a rescan) keep it closed.
    SearchResult again = alphaAndBeta();
    again.id = 9;
    apply(in, QStringLiteral(" zoom "), again);
    EXPECT_EQ(openLibraries(cache.cachedBuild(in, queries)), QStringList());

    apply(in, QStringLiteral("zoo"), again);
    EXPECT_EQ(openLibraries(cache.cachedBuild(in, queries)), QStringList({L1}));
}

TEST(TreeExpansion, CollapseAllAndExpandAllDuringASearch) {
    TreeInputs in;
    in.libraries = threeLibraries();
    FakeTreeQueries queries;
    TreeCache cache;
    apply(in, QStringLiteral("zoom"), alphaAndBeta());

    // collapseAll records a state that hides every row, even those that would auto-open.
    in.expansion.collapseAll(in.libraries, in.query);
    const BuiltTree collapsed = cache.cachedBuild(in, queries);
    EXPECT_EQ(openLibraries(collapsed), QStringList());
    for (const BNode& node : collapsed.nodes)
        EXPECT_FALSE(in.expansion.isShown(node.id, node.autoOpen, in.query)) << node.id.toStdString();

    in.expansion.expandAll(in.libraries, in.query);
    const BuiltTree expanded = cache.cachedBuild(in, queries);
    EXPECT_EQ(openLibraries(expanded), QStringList({L1, L2}));
    // Every event of the result libraries shows, with all its projects.
    EXPECT_EQ(outline(expanded.nodes),
              QStringList({L1, L1 + "|E1", L1 + "|E1|P1", "~" + L1 + "|E1|P2", L1 + "|E1|#keywords|zoom",
                           "~" + L1 + "|E2", "~" + L1 + "|E2|P3", "~" + L1 + "|E3", L2, "~" + L2 + "|F1",
                           "~" + L2 + "|F1|Q1"}));
    for (const QString& id : outline(expanded.nodes)) {
        // Ids in the outline may carry a leading "~", which is stripped before looking up the
        // node.
        const QString plain = id.startsWith(u'~') ? id.mid(1) : id;
        const BNode* node = find(expanded.nodes, plain);
        // Libraries and events are checked with the form of isShown that also takes the library
        // id, which is the row id's first "|" section.
        if (node->kind == BNode::Kind::library || node->kind == BNode::Kind::event) {
            EXPECT_TRUE(in.expansion.isShown(plain, plain.section(u'|', 0, 0), node->autoOpen, in.query))
                << plain.toStdString();
        }
    }
}

// The key asks every library whether it is online, which touches its drive: a build that a
// newer request, or the program's end, has stopped must not go on asking all of them.
TEST(TreeCache, AKeyStopsAskingSoonAfterAStop) {
    // Wraps the fake so that a chosen ask of isOnline stops the source, just as a newer request
    // would while a key is being worked out.
    class StoppingQueries final : public TreeQueries {
    public:
        FakeTreeQueries answers;
        std::stop_source stop;
        int stopAt = -1;
        bool isOnline(const LibraryInfo& library) override {
            // Fires as the stopAt-th ask begins: with stopAt 100, that is when 99 asks have
            // already been counted.
            if (answers.onlineAsked + 1 == stopAt)
                stop.request_stop();
            return answers.isOnline(library);
        }
        UpdateStatus updateStatus(const LibraryInfo& library) override {
            return answers.updateStatus(library);
        }
        PluginStats pluginStats(const LibraryInfo& library) override { return answers.pluginStats(library); }
        bool isBackupDrive(const LibraryInfo& library) override { return answers.isBackupDrive(library); }
        std::optional<QString> installedFCP() override { return answers.installedFCP(); }
    };
    TreeInputs in;
    for (int i = 0; i < 1000; ++i)
        in.libraries.append(
            library(QStringLiteral("/Volumes/Media/L%1.fcpbundle").arg(i), QStringLiteral("L%1").arg(i)));

    StoppingQueries running;
    QList<bool> online;
    // Never stopped, the key asks all 1000 libraries and comes out non-empty.
    EXPECT_FALSE(TreeCache::key(in, running, online, running.stop.get_token()).isEmpty());
    EXPECT_EQ(running.answers.onlineAsked, 1000);

    StoppingQueries stopped;
    stopped.stopAt = 100;
    TreeCache::key(in, stopped, online, stopped.stop.get_token());
    // The bounds allow up to 100 further asks after the stop, rather than requiring the key to
    // stop at exactly 100.
    EXPECT_GE(stopped.answers.onlineAsked, 100);
    EXPECT_LE(stopped.answers.onlineAsked, 200);
}

// A build keeps the rows shown while neither what the rows follow nor the records changed; the
// records are walked only where the rest is the same, and the rows shown, made after such a
// change, have their records walked then.
TEST(TreeCache, ABuildKeepsTheRowsShownUntilTheRecordsOrTheRestChange) {
    // shown carries the last outcome's rows into the next request as previous, just as successive
    // builds would.
    std::shared_ptr<const BrowserBuild::Shown> shown;
    const auto build = [&shown](const TreeInputs& inputs) {
        BrowserBuild::Request request;
        request.inputs = inputs;
        request.previous = shown;
        std::optional<BrowserBuild::Outcome> outcome = BrowserBuild::run(std::move(request));
        EXPECT_TRUE(outcome.has_value());
        // Kept means the rows were reused: not rebuilt, a previous set existed, and the layout is
        // unchanged.
        const bool kept = outcome && !outcome->rebuilt && shown && outcome->shown->layout == shown->layout;
        if (outcome)
            shown = outcome->shown;
        return kept;
    };
    TreeInputs in;
    in.libraries = threeLibraries();
    // The first build has nothing to keep, and the second, with equal inputs, keeps its rows.
    EXPECT_FALSE(build(in));
    EXPECT_TRUE(build(in));

    struct Step {
        const char* what;
        std::function<void(TreeInputs&)> change;
        bool kept;
    };
    // Each step edits the inputs left by the steps before it, so the order matters. The flag says
    // whether the rows shown survive that step.
    const std::vector<Step> steps{
        {"an event grows", [](TreeInputs& i) { i.libraries[2].events[0].originalSize += 1; }, false},
        {"nothing changes", [](TreeInputs&) {}, true},
        {"a library opens", [](TreeInputs& i) { i.expansion.setOpen(L1, true, i.query); }, false},
        // The rows shown were made without walking the records: they are walked now.
        {"nothing changes after an opening", [](TreeInputs&) {}, true},
        {"a project goes", [](TreeInputs& i) { i.libraries[2].events[0].projects.removeLast(); }, false},
        {"the sort changes and an event grows",
         [](TreeInputs& i) {
             // The sort and the records change together here, so the rows are rebuilt.
             i.sort.keys = {TreeSortKey{QStringLiteral("size"), false}};
             i.libraries[0].events[0].proxySize += 5;
         },
         false},
        {"the event grows again, the rest the same",
         [](TreeInputs& i) { i.libraries[0].events[0].proxySize += 5; }, false},
        {"a library is added",
         [](TreeInputs& i) { i.libraries.append(library(L3 + "2", QStringLiteral("Delta"))); }, false},
        {"nothing changes at last", [](TreeInputs&) {}, true},
    };
    // The steps run in order on the same inputs and the same carried rows.
    for (const Step& step : steps) {
        step.change(in);
        EXPECT_EQ(build(in), step.kept) << step.what;
    }
}
