// The Plug-ins tab's tree made from the last one: after each change of a sequence (a library
// read again, added, removed or moved, a drive gone, the sort, the search, "Only problems"),
// the tree is the one PluginTree::build() makes from scratch, and the step that takes it into
// the table touches only what changed. Also: digests the catalogue keeps are used as they are,
// a build waits while the catalogue works them out, and a redraw with the same listing is
// told apart without comparing texts.

#include "Plugins/PluginTreeBuild.h"

#include "Plugins/PackDigest.h"
#include "Plugins/PackHealth.h"
#include "Tests/Harness/QtPrinters.h"
#include "Tests/Plugins/PluginMachine.h"

#include <gtest/gtest.h>

using namespace pellimor;
using PluginTreeBuild::Step;
using test::PluginMachine;

namespace {

struct Use {
    QString pack;
    QString item;
    QString id;
    qint64 count = 1;
    QString kind = QStringLiteral("Title");
};

// A library on `drive` whose event "Shoot" holds one project per list of uses.
LibraryInfo library(const QString& name, const QList<QList<Use>>& projects, const QString& drive = "Studio") {
    LibraryInfo l;
    l.name = name;
    l.path = QStringLiteral("/%1/%2.fcpbundle").arg(drive, name);
    l.volumeName = drive;
    EventInfo e;
    e.name = QStringLiteral("Shoot");
    e.plugins = QList<PluginUse>{};
    for (qsizetype i = 0; i < projects.size(); ++i) {
        ProjectInfo p;
        p.name = QStringLiteral("Cut %1").arg(i + 1);
        QList<PluginUse> uses;
        for (const Use& u : projects[i])
            uses.append(PluginUse{u.kind, u.pack, u.item, u.id, u.count});
        p.plugins = uses;
        e.projects.append(p);
    }
    l.events.append(e);
    return l;
}

QStringList ids(const QList<PNode>& rows) {
    QStringList list;
    for (const PNode& row : rows) {
        list.append(row.id);
        for (const PNode& kid : row.kids)
            list.append(QStringLiteral("  ") + kid.id);
    }
    return list;
}

class PluginTreeBuildTest : public ::testing::Test {
protected:
    QString missing(const QString& item) const {
        return QStringLiteral("~/Titles.localized/%1.moti").arg(item);
    }
    QString here(const QString& item) {
        const QString path = QDir(machine.root).filePath(QStringLiteral("Plug-ins/%1.bundle").arg(item));
        QDir().mkpath(path);
        return path;
    }

    // The inputs of one build. The drive "Gone" is there while "/Gone" is mounted.
    struct Inputs {
        QList<LibraryInfo> libraries;
        QString search;
        bool onlyMissing = false;
        PluginSort sort;
        QSet<QString> mounted{QStringLiteral("/"), QStringLiteral("/Gone")};
    };

    static Inputs in(QList<LibraryInfo> libraries, const QString& search = {}, bool onlyMissing = false,
                     const PluginSort& sort = {},
                     const QSet<QString>& mounted = {QStringLiteral("/"), QStringLiteral("/Gone")}) {
        return Inputs{std::move(libraries), search, onlyMissing, sort, mounted};
    }

    static bool online(const LibraryInfo& library, const QSet<QString>& mounted) {
        return mounted.contains(QStringLiteral("/Gone")) ||
               !library.path.startsWith(QStringLiteral("/Gone/"));
    }

    PluginTreeBuild::Request request(const Inputs& in) {
        PluginTreeBuild::Request r;
        r.libraries = in.libraries;
        r.query = SearchQuery(in.search);
        r.onlyMissing = in.onlyMissing;
        r.sort = in.sort;
        r.answers = answers;
        r.work = PackDigests::work(answers);
        r.mounted = in.mounted;
        r.online = [mounted = in.mounted](const LibraryInfo& l) { return online(l, mounted); };
        r.catalogue = in.libraries;
        r.previous = state;
        return r;
    }

    // Builds from the last state, and checks the tree against one made from scratch.
    PluginTreeBuild::Result step(const Inputs& in) {
        PluginTreeBuild::Result built = PluginTreeBuild::build(request(in));
        EXPECT_FALSE(built.waiting);
        // From scratch, over the first record of each path.
        QList<LibraryInfo> listed;
        QSet<QString> paths;
        for (const LibraryInfo& library : in.libraries) {
            if (!paths.contains(library.path))
                listed.append(library);
            paths.insert(library.path);
        }
        const PluginTree::Inputs fresh{listed, SearchQuery(in.search), in.onlyMissing, in.sort};
        const QList<PNode> expected =
            PluginTree::build(fresh, packHealth, [&](const LibraryInfo& l) { return online(l, in.mounted); });
        EXPECT_EQ(ids(built.rows), ids(expected));
        EXPECT_TRUE(built.rows == expected);
        EXPECT_EQ(built.texts, PluginColumns::texts(expected));
        EXPECT_EQ(built.counts.packs, PluginTree::counts(expected).packs);
        // Every row is found by its id where it stands.
        for (int top = 0; top < built.rows.size(); ++top) {
            EXPECT_EQ(built.index.find(built.rows[top].id, built.rows), (std::pair{top, -1}));
            for (int kid = 0; kid < built.rows[top].kids.size(); ++kid)
                EXPECT_EQ(built.index.find(built.rows[top].kids[kid].id, built.rows), (std::pair{top, kid}));
        }
        state = built.state;
        return built;
    }

    PluginMachine machine;
    const quint64 answers = machine.catalog->pluginAnswers();
    std::shared_ptr<const PluginTreeBuild::State> state;
};

} // namespace

TEST_F(PluginTreeBuildTest, EachChangeGivesTheTreeMadeFromScratchInTheFewestSteps) {
    const QString glow = here("Glow");
    const LibraryInfo wedding =
        library("Wedding", {{{"Lights", "Glow", glow, 2}, {"Lights", "Shine", missing("Shine")}},
                            {{"Grain", "Fine", here("Fine")}}});
    const LibraryInfo promo =
        library("Promo", {{{"Lights", "Glow", glow}, {"Swipe", "Whip", missing("Whip")}}}, "Archive");
    const LibraryInfo concert = library("Concert", {{{"Grain", "Fine", here("Fine"), 3}}}, "Gone");
    LibraryInfo promoAgain = promo; // read again: Glow used more often
    (*promoAgain.events[0].projects[0].plugins)[0].count = 9;
    LibraryInfo promoJoins = promo; // read again: now uses Grain too
    promoJoins.events[0].projects[0].plugins->append(PluginUse{"Title", "Grain", "Fine", here("Fine"), 1});
    LibraryInfo promoRenamed = promo;
    promoRenamed.name = QStringLiteral("Promo Final");
    const LibraryInfo early = library("Early", {{{"Grain", "Fine", here("Fine")}}}, "Archive");

    const PluginSort byName = PluginSort().clicked(PluginSort::Field::name);
    const QSet<QString> away{QStringLiteral("/")};
    // By default the packs stand Swipe (missing), Lights (partial), Grain (installed).
    struct Case {
        const char* what;
        Inputs in;
        Step step;
        QList<PluginTreeBuild::Change> changes = {};
    };
    const QList<Case> cases = {
        {"first build", in({wedding, promo, concert}), Step::reset},
        {"the same again", in({wedding, promo, concert}), Step::none},
        {"a library read again with other counts",
         in({wedding, promoAgain, concert}),
         Step::ranges,
         {{1, false, 2}}},
        {"it joins a pack another library uses",
         in({wedding, promoJoins, concert}),
         Step::ranges,
         {{1, false, 2}, {2, true, 2}}},
        {"it leaves it again", in({wedding, promo, concert}), Step::ranges, {{2, true, 3}}},
        {"a library renamed",
         in({wedding, promoRenamed, concert}),
         Step::ranges,
         {{0, false, 1}, {1, false, 2}}},
        {"a library listed in the middle",
         in({wedding, early, promoRenamed, concert}),
         Step::ranges,
         {{2, true, 2}}},
        {"the listing turned round",
         in({concert, promoRenamed, early, wedding}),
         Step::ranges,
         {{2, true, 3}}},
        {"a library no longer listed", in({concert, promoRenamed, wedding}), Step::ranges, {{2, true, 3}}},
        {"a drive gone",
         in({concert, promoRenamed, wedding}, {}, false, {}, away),
         Step::ranges,
         {{2, false, 2}}},
        {"sorted by name", in({concert, promoRenamed, wedding}, {}, false, byName, away), Step::reset},
        {"searched", in({concert, promoRenamed, wedding}, "wedding", false, byName, away), Step::reset},
        {"only problems", in({concert, promoRenamed, wedding}, "", true, byName, away), Step::reset},
        {"a path listed twice counts once",
         in({concert, promoRenamed, wedding, promoRenamed}, "", true, byName, away), Step::none},
        {"nothing listed", in({}, "", true, byName, away), Step::reset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PluginTreeBuild::Result built = step(c.in);
        EXPECT_EQ(int(built.step), int(c.step));
        EXPECT_EQ(built.changes, c.changes);
    }
}

// Libraries are taken in piece by piece on several threads: with more of them than a piece
// holds, every step still gives the tree made from scratch, with its libraries in their order.
TEST_F(PluginTreeBuildTest, ManyLibrariesGiveTheTreeMadeFromScratch) {
    const QString glow = here("Glow");
    QList<LibraryInfo> many;
    for (int i = 0; i < 700; ++i) {
        const QString drive = i % 3 == 0 ? QStringLiteral("Gone") : QStringLiteral("Studio");
        many.append(library(QStringLiteral("Library %1").arg(i, 3, 10, QLatin1Char('0')),
                            {{{"Lights", "Glow", glow, 1 + i % 5}}, {{"Swipe", "Whip", missing("Whip")}}},
                            drive));
    }
    QList<LibraryInfo> changed = many;
    changed[650].name = QStringLiteral("Renamed");
    changed.removeAt(20);
    const QList<Inputs> steps = {in(many), in(changed), in(changed, {}, false, {}, {QStringLiteral("/")})};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        step(steps[i]);
    }
}

// A pack's details name the first items over all its libraries, each of which lists only some:
// the first six may come from any of them, and one more anywhere adds the ellipsis.
TEST_F(PluginTreeBuildTest, APacksItemsAreTheFirstOverAllItsLibraries) {
    const auto uses = [&](const QStringList& items) {
        QList<Use> list;
        for (const QString& item : items)
            list.append({QStringLiteral("Lights"), item, here(item)});
        return QList<QList<Use>>{list};
    };
    struct Case {
        const char* what;
        QList<QStringList> libraries;
        QString details;
    };
    const QList<Case> cases = {
        {"spread over the libraries",
         {{"K", "M"}, {"A", "Z"}, {"C", "B"}, {"A", "D"}, {"E", "G", "F"}},
         "Items used: A, B, C, D, E, F \u2026"},
        {"six in all", {{"F", "E"}, {"D", "C"}, {"B", "A"}, {"A", "F"}}, "Items used: A, B, C, D, E, F"},
        {"the seventh in the last library",
         {{"A", "B", "C"}, {"D", "E", "F"}, {"A", "G"}},
         "Items used: A, B, C, D, E, F \u2026"},
        {"every library the same", {{"B", "A"}, {"A", "B"}, {"B", "A"}}, "Items used: A, B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<LibraryInfo> libraries;
        for (qsizetype i = 0; i < c.libraries.size(); ++i)
            libraries.append(library(QStringLiteral("Library %1").arg(i), uses(c.libraries[i])));
        state.reset();
        const PluginTreeBuild::Result built = step(in(libraries));
        ASSERT_EQ(built.rows.size(), 1);
        EXPECT_EQ(built.rows[0].details, c.details);
    }
}

TEST_F(PluginTreeBuildTest, KeptDigestsAreUsedAndMissingOnesWaitForABusyCatalogue) {
    const LibraryInfo wedding = library("Wedding", {{{"Lights", "Shine", missing("Shine")}}});
    const LibraryInfo promo = library("Promo", {{{"Lights", "Glow", here("Glow")}}});

    // A digest the catalogue keeps is taken as it is: here one that says "installed".
    auto kept = std::make_shared<PackDigest>();
    kept->events = wedding.events;
    kept->answers = answers;
    PackUse use;
    use.id = QStringLiteral("Title|Lights");
    use.kind = QStringLiteral("Title");
    use.pack = QStringLiteral("Lights");
    use.items = {QStringLiteral("Shine")};
    use.counts = {1};
    use.places = {QStringLiteral("Shoot / Cut 1")};
    use.uses = 1;
    kept->packs = {use};

    PluginTreeBuild::Request r = request(in({wedding, promo}));
    r.digests.insert(wedding.path, kept);
    r.catalogueBusy = true;
    // Promo has none, and the catalogue is working them out: nothing is built yet.
    EXPECT_TRUE(PluginTreeBuild::build(r).waiting);

    // Idle: Promo's is worked out here; Wedding's kept one is used as it stands.
    r.catalogueBusy = false;
    PluginTreeBuild::Result built = PluginTreeBuild::build(r);
    ASSERT_FALSE(built.waiting);
    EXPECT_TRUE(built.workedOut);
    ASSERT_EQ(built.rows.size(), 1);
    EXPECT_EQ(built.rows[0].status, PluginStatus::installed);

    // A digest of other answers (before a recheck) or of another read does not stand.
    for (const quint64 other : {answers + 1, answers}) {
        auto stale = std::make_shared<PackDigest>(*kept);
        stale->answers = other;
        if (other == answers)
            stale->events = library("Wedding", {{}}).events;
        r.digests.insert(wedding.path, stale);
        r.previous = nullptr;
        r.catalogueBusy = true;
        EXPECT_TRUE(PluginTreeBuild::build(r).waiting);
    }
    // The digests of the last build stand for the records they were made from.
    r.digests.clear();
    r.catalogueBusy = true;
    r.previous = built.state;
    const PluginTreeBuild::Result again = PluginTreeBuild::build(r);
    EXPECT_FALSE(again.waiting);
    EXPECT_FALSE(again.workedOut);
    EXPECT_EQ(int(again.step), int(Step::none));
}

TEST(PluginTreeBuildListing, ARedrawIsToldApartFromAChangeWithoutComparingTexts) {
    LibraryInfo a;
    a.path = QStringLiteral("/A.fcpbundle");
    a.name = QStringLiteral("A");
    a.events.append(EventInfo{});
    LibraryInfo b = a;
    b.path = QStringLiteral("/B.fcpbundle");
    const QList<LibraryInfo> listing{a, b};

    LibraryInfo renamed = b;
    renamed.name = QStringLiteral("B2");
    LibraryInfo reread = b;
    reread.events = QList<EventInfo>{EventInfo{}};
    LibraryInfo moved = b;
    moved.volumeName = QStringLiteral("Other");
    LibraryInfo resized = b; // sizes are not shown here
    resized.extraSize = 5;
    struct Case {
        const char* what;
        QList<LibraryInfo> other;
        bool same;
    };
    const Case cases[] = {
        {"the same list", listing, true},
        {"copies of the same records", {LibraryInfo(a), LibraryInfo(b)}, true},
        {"a field not shown", {a, resized}, true},
        {"renamed", {a, renamed}, false},
        {"read again", {a, reread}, false},
        {"on another drive", {a, moved}, false},
        {"another order", {b, a}, false},
        {"one fewer", {a}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PluginTreeBuild::sameListing(listing, c.other), c.same);
    }
}
