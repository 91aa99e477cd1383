// Packs: the grouping of a library's plug-in uses, the health of a pack from its identifiers'
// answers, and the counts the catalogue keeps per read of a library.

#include "Plugins/PackHealth.h"

#include "Plugins/PackStats.h"
#include "Plugins/PackSummary.h"
#include "Plugins/PluginChecker.h"
#include "Plugins/StatusIcon.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Plugins/PluginMachine.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pellimor;
using test::PluginMachine;

namespace {

// A template identifier: a "~/"-relative path to a title inside "Pack A". Later tests install it
// by stripping the leading "~/".
const QString kTitle = QStringLiteral("~/Titles.localized/Pack A.localized/Lower Third/Lower Third.moti");

// Fields are passed in the order the PluginUse aggregate declares them: kind, pack, item name,
// identifier, use count.
PluginUse use(const QString& kind, const QString& pack, const QString& name, const QString& id,
              qint64 count) {
    return PluginUse{kind, pack, name, id, count};
}

// Every title built here belongs to "Pack A", so all of them fold into the one "Title|Pack A"
// summary.
PluginUse title(const QString& name, const QString& id, qint64 count = 1) {
    return use(QStringLiteral("Title"), QStringLiteral("Pack A"), name, id, count);
}

// A nullopt list means the project's uses were never read, which differs from an empty list that
// was read.
ProjectInfo project(const QString& name, std::optional<QList<PluginUse>> plugins) {
    ProjectInfo p;
    p.name = name;
    p.plugins = std::move(plugins);
    return p;
}

// Event-level uses stand for the event's clips; projects carry uses of their own.
EventInfo event(const QString& name, std::optional<QList<PluginUse>> plugins,
                QList<ProjectInfo> projects = {}) {
    EventInfo e;
    e.name = name;
    e.plugins = std::move(plugins);
    e.projects = std::move(projects);
    return e;
}

// scannedAt is in whole UTC seconds. Together with the path it identifies one read of the library,
// and a later value counts as a new read.
LibraryInfo library(QList<EventInfo> events, qint64 scannedAt = 1704067200) {
    LibraryInfo l;
    l.path = QStringLiteral("/Volumes/Studio/Wedding.fcpbundle");
    l.name = QStringLiteral("Wedding");
    l.scannedAt = QDateTime::fromSecsSinceEpoch(scannedAt, Qt::UTC);
    l.events = std::move(events);
    return l;
}

// Puts summaries in id() order so they can be compared against the expected list.
QList<PackSummary> sorted(QList<PackSummary> summaries) {
    std::sort(summaries.begin(), summaries.end(),
              [](const PackSummary& a, const PackSummary& b) { return a.id() < b.id(); });
    return summaries;
}

// Turns a status into a word so failed comparisons print something readable; "?" covers any value
// outside the four cases.
const char* name(PluginStatus status) {
    switch (status) {
    case PluginStatus::installed:
        return "installed";
    case PluginStatus::missing:
        return "missing";
    case PluginStatus::unverified:
        return "unverified";
    case PluginStatus::partial:
        return "partial";
    }
    return "?";
}

} // namespace

TEST(PackSummaries, GroupEveryUseOfAKindAndPackWithItsPlaces) {
    const QString wipe = QStringLiteral("~/Transitions.localized/Pack A.localized/Wipe/Wipe.motr");
    struct Case {
        const char* what;
        LibraryInfo library;
        QList<PackSummary> expected; // by id()
    };
    // The counts 1 + 2 + 4 come from the event's clips, "Edit A" and "Edit B". "Notes" was never
    // read and adds nothing.
    PackSummary lowerThird;
    lowerThird.kind = QStringLiteral("Title");
    lowerThird.pack = QStringLiteral("Pack A");
    lowerThird.items = {{QStringLiteral("Lower Third"), 1 + 2 + 4}};
    lowerThird.ids = {kTitle};
    lowerThird.idNames = {{kTitle, QStringLiteral("Lower Third")}};
    // A place reads "Event / Project", or "Event / clips in the event" for uses on the event
    // itself.
    lowerThird.projects = {QStringLiteral("Day 1 / clips in the event"), QStringLiteral("Day 1 / Edit A"),
                           QStringLiteral("Day 1 / Edit B")};

    PackSummary asTitle;
    asTitle.kind = QStringLiteral("Title");
    asTitle.pack = QStringLiteral("Pack A");
    asTitle.items = {{QStringLiteral("Lower Third"), 1}};
    asTitle.ids = {kTitle};
    asTitle.idNames = {{kTitle, QStringLiteral("Lower Third")}};
    asTitle.projects = {QStringLiteral("Day 1 / Edit")};
    // The same pack under another kind becomes a separate summary, because the id pairs the kind
    // with the pack.
    PackSummary asTransition = asTitle;
    asTransition.kind = QStringLiteral("Transition");
    asTransition.items = {{QStringLiteral("Wipe"), 3}};
    asTransition.ids = {wipe};
    asTransition.idNames = {{wipe, QStringLiteral("Wipe")}};
    asTransition.projects = {QStringLiteral("Day 2 / clips in the event")};

    // Each item name keeps its own count. idNames holds one name per identifier, and the later
    // use's "Lower Third Pro" is the one expected.
    PackSummary renamed = asTitle;
    renamed.items = {{QStringLiteral("Lower Third"), 1}, {QStringLiteral("Lower Third Pro"), 2}};
    renamed.idNames = {{kTitle, QStringLiteral("Lower Third Pro")}};
    renamed.projects = {QStringLiteral("Day 1 / Edit"), QStringLiteral("Day 2 / Edit")};

    const Case cases[] = {
        {"one item in the event's clips and two of its projects",
         library({event("Day 1", QList{title("Lower Third", kTitle, 1)},
                        {project("Edit A", QList{title("Lower Third", kTitle, 2)}),
                         project("Edit B", QList{title("Lower Third", kTitle, 4)}),
                         project("Notes", std::nullopt)})}),
         {lowerThird}},
        {"one pack under two kinds",
         library({event("Day 1", std::nullopt, {project("Edit", QList{title("Lower Third", kTitle)})}),
                  event("Day 2", QList{use("Transition", "Pack A", "Wipe", wipe, 3)})}),
         {asTitle, asTransition}},
        {"an identifier used later under another name",
         library(
             {event("Day 1", QList<PluginUse>{}, {project("Edit", QList{title("Lower Third", kTitle, 1)})}),
              event("Day 2", std::nullopt, {project("Edit", QList{title("Lower Third Pro", kTitle, 2)})})}),
         {renamed}},
        {"use lists never read",
         library({event("Day 1", std::nullopt, {project("Edit", std::nullopt)})}),
         {}},
        {"empty use lists",
         library({event("Day 1", QList<PluginUse>{}, {project("Edit", QList<PluginUse>{})})}),
         {}},
        {"no events", library({}), {}},
    };
    // Fields are compared one by one first, so a failure names the field that differs, and then
    // the whole summary with ==.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<PackSummary> summaries = sorted(packSummaries(c.library));
        ASSERT_EQ(summaries.size(), c.expected.size());
        for (qsizetype i = 0; i < summaries.size(); ++i) {
            const PackSummary& got = summaries[i];
            const PackSummary& want = c.expected[i];
            // The id is the kind and the pack joined by "|", for example "Title|Pack A".
            EXPECT_EQ(got.id(), want.kind + "|" + want.pack);
            EXPECT_EQ(got.items, want.items) << got.id().toStdString();
            EXPECT_EQ(got.ids, want.ids);
            EXPECT_EQ(got.idNames, want.idNames);
            EXPECT_EQ(got.projects, want.projects);
            EXPECT_EQ(got, want);
        }
    }
    // uses() sums the item counts: 1 + 2 + 4 = 7.
    EXPECT_EQ(lowerThird.uses(), 7);
    PackSummary huge = renamed;
    // max + 5 would overflow qint64, so the sum is expected to stop at max instead.
    huge.items = {{"a", std::numeric_limits<qint64>::max()}, {"b", 5}};
    EXPECT_EQ(huge.uses(), std::numeric_limits<qint64>::max()) << "a damaged count does not overflow";
}

TEST(PackHealthTest, APackIsAsHealthyAsItsIdentifiers) {
    PluginMachine machine;
    // Installed: a plug-in bundle below the root; missing: templates nobody installed;
    // unverified: FxPlug plug-ins found nowhere.
    const QString installed = QDir(machine.root).filePath("Plug-ins/Glow.bundle");
    // Creating the folder is what makes this identifier count as installed.
    QDir().mkpath(installed);
    const QString fxA = QStringLiteral("FxPlug:11111111-1111-4111-8111-111111111111");
    const QString fxB = QStringLiteral("FxPlug:22222222-2222-4222-8222-222222222222");
    // Template identifiers under a folder that nothing creates, so each one comes out missing.
    const auto missing = [](const char* item) {
        return QStringLiteral("~/Titles.localized/Pack/%1.moti").arg(item);
    };

    struct Case {
        const char* what;
        QList<std::pair<QString, std::optional<QString>>> ids; // identifier, its recorded name
        PluginStatus status;
        QStringList missing;
    };
    // Outcomes as the cases set them out. No identifiers, or all installed, gives installed. Any
    // missing identifier next to one that is not missing gives partial, and all missing gives
    // missing. Otherwise any unverified identifier gives unverified. The missing list holds
    // recorded names sorted by code point, keeps duplicates, and falls back to the identifier when
    // no name was recorded; an empty name stays empty and sorts first.
    const Case cases[] = {
        {"no identifiers", {}, PluginStatus::installed, {}},
        {"all installed", {{installed, "Glow"}}, PluginStatus::installed, {}},
        {"one missing, one unverified",
         {{missing("a"), "Alpha"}, {fxA, "Grain"}},
         PluginStatus::partial,
         {"Alpha"}},
        {"one missing, one installed",
         {{missing("a"), "Alpha"}, {installed, "Glow"}},
         PluginStatus::partial,
         {"Alpha"}},
        {"all missing, names in case-sensitive order",
         {{missing("z"), "alpha"},
          {missing("y"), "Zeta"},
          {missing("x"), "Beta"},
          {missing("w"), "\u00c9clair"}},
         PluginStatus::missing,
         {"Beta", "Zeta", "alpha", "\u00c9clair"}},
        {"all FxPlug identifiers unknown", {{fxA, "Grain"}, {fxB, "Glow"}}, PluginStatus::unverified, {}},
        {"installed and unverified", {{installed, "Glow"}, {fxA, "Grain"}}, PluginStatus::unverified, {}},
        {"two missing identifiers of one name",
         {{missing("a"), "Glow"}, {missing("b"), "Glow"}},
         PluginStatus::missing,
         {"Glow", "Glow"}},
        {"a missing identifier without a name",
         {{missing("n"), std::nullopt}, {missing("e"), ""}},
         PluginStatus::missing,
         {"", missing("n")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackSummary summary;
        summary.kind = QStringLiteral("Title");
        summary.pack = QStringLiteral("Pack");
        // Only a recorded name goes into idNames, so a nullopt entry leaves its identifier
        // unnamed.
        for (const auto& [id, itemName] : c.ids) {
            summary.ids.insert(id);
            if (itemName)
                summary.idNames.insert(id, *itemName);
        }
        const PackHealth health = packHealth(summary);
        EXPECT_EQ(name(health.status), name(c.status));
        EXPECT_EQ(health.missing, c.missing);
        // total counts identifiers, whatever their status.
        EXPECT_EQ(health.total, c.ids.size());
    }
    // Each identifier was computed once and kept.
    EXPECT_EQ(PluginChecker::shared().cache().size(), 11);
}

// Ranks run from worst to best: missing 0, partial 1, unverified 2, installed 3.
TEST(PackHealthTest, StatusRankAndIconOfEachStatus) {
    struct Case {
        PluginStatus status;
        int rank;
        StatusIcon icon;
    };
    const Case cases[] = {
        {PluginStatus::missing, 0, {"xmark.octagon.fill", Tone::red, "Not installed on this Mac"}},
        {PluginStatus::partial,
         1,
         {"exclamationmark.triangle.fill", Tone::orange,
          "Pack is installed, but some of the items used are missing"}},
        {PluginStatus::unverified,
         2,
         {"questionmark.circle.fill", Tone::grey, "Can't tell whether this is installed"}},
        {PluginStatus::installed, 3, {"checkmark.circle.fill", Tone::green, "Installed on this Mac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.status));
        EXPECT_EQ(statusRank(c.status), c.rank);
        const StatusIcon icon = statusIcon(c.status);
        EXPECT_EQ(icon.symbol, c.icon.symbol);
        EXPECT_EQ(icon.tone, c.icon.tone);
        EXPECT_EQ(icon.help, c.icon.help);
    }
}

// ---- The catalogue's counts ----------------------------------------------------------------

// Lets the catalogue's batches of digests run to their end.
static bool settled(Catalog& catalog) {
    // Waits until the catalogue stops working out plug-ins and returns whether that happened.
    // Callers assert on the result so a stuck worker fails the test.
    return test::waitUntil([&] { return !catalog.isWorkingOutPlugins(); });
}

// The stats fields, read off these cases, are: packs, missing packs, partial packs, unverified
// packs.
TEST(PluginStatsTest, EachPackCountsByItsHealth) {
    PluginMachine machine;
    const QString glow = QDir(machine.root).filePath("Plug-ins/Glow.bundle");
    QDir().mkpath(glow);
    const QString fx = QStringLiteral("FxPlug:11111111-1111-4111-8111-111111111111");
    const LibraryInfo wedding = library({
        event("Day 1", QList{use("Effect", "Installed", "Glow", glow, 1)},
              {project("Edit", QList{title("Lower Third", kTitle), use("Effect", "Grain", "Grain", fx, 2),
                                     use("Effect", "Mixed", "Glow", glow, 1),
                                     use("Effect", "Mixed", "Flare", "~/Effects.localized/Flare.moef", 1)})}),
    });
    // Four packs. Installed has only glow, so it is installed. Pack A's title is missing. Grain is
    // FxPlug only, so it is unverified. Mixed holds installed glow and missing Flare, so it is
    // partial. That gives {4, 1, 1, 1}.
    const Catalog::PluginStats counted{4, 1, 1, 1};
    EXPECT_EQ(PackStats::count(wedding), counted);
    // Worked out off the main thread: nothing to tell until then, then the same counts, in the
    // digest kept for the library.
    Catalog& catalog = *machine.catalog;
    // The first request only starts the work, so it answers with empty stats.
    EXPECT_EQ(catalog.pluginStats(wedding), Catalog::PluginStats{});
    ASSERT_TRUE(settled(catalog));
    EXPECT_EQ(catalog.pluginStats(wedding), counted);
    ASSERT_NE(catalog.pluginDigest(wedding), nullptr);
    EXPECT_EQ(catalog.pluginDigest(wedding)->stats, counted);
    // The use lists were read, so notRead is false.
    EXPECT_FALSE(catalog.pluginDigest(wedding)->notRead);

    // A different scan time makes a separate read. Every list is unread, so the digest is marked
    // notRead and holds empty counts.
    const LibraryInfo unread =
        library({event("Day 1", std::nullopt, {project("Edit", std::nullopt)})}, 1704067300);
    (void)catalog.pluginStats(unread);
    ASSERT_TRUE(settled(catalog));
    EXPECT_EQ(catalog.pluginStats(unread), Catalog::PluginStats{});
    ASSERT_NE(catalog.pluginDigest(unread), nullptr);
    EXPECT_TRUE(catalog.pluginDigest(unread)->notRead);
}

TEST(PluginStatsTest, ALibraryReadAgainIsCountedAgainAndARecheckCountsEverythingAgain) {
    PluginMachine machine;
    Catalog& catalog = *machine.catalog;
    const LibraryInfo first =
        library({event("Day 1", std::nullopt, {project("Edit", QList{title("Lower Third", kTitle)})})});
    catalog.seed({.libraries = QList<LibraryInfo>{first}});
    ASSERT_TRUE(settled(catalog));
    // The only pack, Pack A's title, is missing: {1, 1, 0, 0}.
    EXPECT_EQ(catalog.pluginStats(first), (Catalog::PluginStats{1, 1, 0, 0}));

    // Installed meanwhile: the counts of this read stand.
    PluginMachine::installTemplate(machine.userTemplates(), kTitle.mid(2));
    // The digest belongs to this read, so an install after it does not change its counts.
    EXPECT_EQ(catalog.pluginStats(first), (Catalog::PluginStats{1, 1, 0, 0}));

    // Read again, now with an FxPlug effect too: counted afresh (with the answers the checker
    // keeps until the recheck), without a recheck. Until then the counts of the last read,
    // and the window hears of it once the new ones differ.
    LibraryInfo rescanned = first;
    // Half a second later is enough to count as a new read.
    rescanned.scannedAt = first.scannedAt.addMSecs(500);
    rescanned.events[0].projects[0].plugins->append(
        use("Effect", "Grain", "Grain", "FxPlug:11111111-1111-4111-8111-111111111111", 1));
    QSignalSpy changed(&catalog, &Catalog::changed);
    catalog.seed({.libraries = QList<LibraryInfo>{rescanned}});
    EXPECT_TRUE(catalog.isWorkingOutPlugins());
    // Until the new read is worked out, the last read's counts are served.
    EXPECT_EQ(catalog.pluginStats(rescanned), (Catalog::PluginStats{1, 1, 0, 0}));
    const qsizetype seeded = changed.count();
    ASSERT_TRUE(settled(catalog));
    EXPECT_EQ(catalog.pluginStats(rescanned), (Catalog::PluginStats{2, 1, 0, 1}));
    // Exactly one more changed signal, sent when the new counts differ.
    EXPECT_EQ(changed.count(), seeded + 1);

    // The recheck: the last counts until every library is worked out again.
    const quint64 generation = catalog.pluginStatsGeneration();
    // A recheck starts a new generation and drops the kept digests.
    catalog.recheckPlugins();
    EXPECT_NE(catalog.pluginStatsGeneration(), generation);
    EXPECT_EQ(catalog.pluginDigest(rescanned), nullptr);
    // Between the recheck and the end of the work, the last counts are still served.
    EXPECT_EQ(catalog.pluginStats(rescanned), (Catalog::PluginStats{2, 1, 0, 1}));
    ASSERT_TRUE(settled(catalog));
    // After the recheck the title is installed. Grain stays unverified, which gives {2, 0, 0, 1}.
    EXPECT_EQ(catalog.pluginStats(rescanned), (Catalog::PluginStats{2, 0, 0, 1}));

    // A library no longer catalogued: its digest goes with it.
    catalog.seed({.libraries = QList<LibraryInfo>{}});
    ASSERT_TRUE(settled(catalog));
    EXPECT_TRUE(catalog.pluginDigests().isEmpty());
}

TEST(PluginStatsTest, ACounterThatCountsOnTheMainThreadCountsOncePerReadUntilARecheck) {
    PluginMachine machine;
    Catalog::PluginCounter counter = PackStats::counter();
    // With no work function, the counts are computed on the calling thread during pluginStats, so
    // nothing is left running.
    counter.work = nullptr;
    machine.catalog->setPluginCounter(counter);
    const LibraryInfo first =
        library({event("Day 1", std::nullopt, {project("Edit", QList{title("Lower Third", kTitle)})})});
    EXPECT_EQ(machine.catalog->pluginStats(first), (Catalog::PluginStats{1, 1, 0, 0}));
    EXPECT_FALSE(machine.catalog->isWorkingOutPlugins());

    PluginMachine::installTemplate(machine.userTemplates(), kTitle.mid(2));
    EXPECT_EQ(machine.catalog->pluginStats(first), (Catalog::PluginStats{1, 1, 0, 0}));

    LibraryInfo rescanned = first;
    rescanned.scannedAt = first.scannedAt.addMSecs(500);
    rescanned.events[0].projects[0].plugins->append(
        use("Effect", "Grain", "Grain", "FxPlug:11111111-1111-4111-8111-111111111111", 1));
    EXPECT_EQ(machine.catalog->pluginStats(rescanned), (Catalog::PluginStats{2, 1, 0, 1}));
    // The cache is keyed by path and scan time in seconds with a fraction: 1704067200 plus 500 ms
    // gives "…|1704067200.5".
    QStringList keys = machine.catalog->pluginStatsCache().keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"/Volumes/Studio/Wedding.fcpbundle|1704067200.0",
                                 "/Volumes/Studio/Wedding.fcpbundle|1704067200.5"}));

    // The recheck discards the cached counts, so the next calls count again and see the template
    // now installed.
    machine.catalog->recheckPlugins();
    EXPECT_EQ(machine.catalog->pluginStats(first), (Catalog::PluginStats{1, 0, 0, 0}));
    EXPECT_EQ(machine.catalog->pluginStats(rescanned), (Catalog::PluginStats{2, 0, 0, 1}));
}
