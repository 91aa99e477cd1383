/*
 * Checks how TableRows turns a catalog into the rows of the library, event, project and media
 * tabs, and how it sorts them and traces a row back to its library. The TableRowsTest fixture owns
 * a test::WindowCatalog: each test sets libraries, media, drives or plugin stats on it, then
 * builds inputs() and copyCounts(). Both read the shown libraries at the moment they are called,
 * so they must come after setLibraries. Sorting is checked in two ways that must agree: sortRows
 * on row lists, and the index orders from keyColumns, keysOf and orderOf. TableContent is checked
 * to show the same orders.
 */
#include "Tables/TableRows.h"

#include "Tables/TableContent.h"
#include "Tests/Harness/WindowCatalog.h"

#include <functional>
#include <gtest/gtest.h>
#include <numeric>

using namespace pellimor;
using test::eventNamed;
using test::libraryAt;
using test::projectNamed;
using test::utc;

namespace {

// Works for any row type with an `id` member, so one EXPECT_EQ compares a whole order and the
// error message shows it.
template <typename Row> QStringList idsOf(const QList<Row>& rows) {
    QStringList ids;
    for (const Row& row : rows)
        ids.append(row.id);
    return ids;
}

// "id = matched" per row, to compare filtered rows and their wording in one go.
template <typename Row> QStringList matchedOf(const QList<Row>& rows) {
    // Used after search filtering, where an unworded row has an empty `matched` and gives "id = ".
    QStringList lines;
    for (const Row& row : rows)
        lines.append(row.id + QStringLiteral(" = ") + row.matched);
    return lines;
}

// The tests here only look at the area of a hit and how many hits there are, so every hit carries
// the same text.
SearchHit hit(SearchArea area) {
    return {area, QStringLiteral("x")};
}

// Each test gets a fresh WindowCatalog, so no libraries, media or installed version carry over
// between tests.
class TableRowsTest : public ::testing::Test {
protected:
    Catalog& catalog() { return *w.catalog; }

    // The shown libraries are copied in when this is called, so calling it before setLibraries
    // gives stale inputs. Each call starts in "modified" date mode, and an empty search means no
    // filtering.
    TableRows::RowInputs inputs(const QString& search = QString(), const SearchResult& result = {}) {
        return {catalog().shownLibraries(), SearchQuery(search), result, QStringLiteral("modified")};
    }
    // Copies counted by internal identifier over the libraries the window shows, as the
    // window's sidebar counts them.
    TableRows::CopyCounts copyCounts() {
        // The lambda captures the shown libraries by value when copyCounts() is called. Libraries
        // without an identifier add nothing to the map, so rows for them must fall back to their
        // own count.
        return [shown = catalog().shownLibraries()] {
            QHash<QString, qint64> counts;
            for (const LibraryInfo& library : shown) {
                if (library.libraryIdentifier)
                    ++counts[*library.libraryIdentifier];
            }
            return counts;
        };
    }

    // Holds the catalog and the settings it was built from. The tests reach it both directly and
    // through catalog().
    test::WindowCatalog w;
};

} // namespace

// `pick` chooses created only when the mode is exactly "created". "Created" and unknown modes
// choose modified. A missing chosen date becomes distantPast and never falls back to the other
// date.
TEST(TableRowsDateRule, CreatedOnlyForTheExactSettingAndDistantPastWhenAbsent) {
    const QDateTime created = utc(2020, 1, 1);
    const QDateTime modified = utc(2024, 6, 1);
    struct Case {
        std::optional<QDateTime> created;
        std::optional<QDateTime> modified;
        QString mode;
        QDateTime shown;
    };
    const QList<Case> cases = {
        {created, modified, "created", created},
        {created, modified, "modified", modified},
        {created, modified, "foo", modified},
        {created, modified, "Created", modified},
        {std::nullopt, modified, "created", TableRows::distantPast()},
        {created, std::nullopt, "modified", TableRows::distantPast()},
    };
    // The mode is streamed so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(TableRows::pick(c.created, c.modified, c.mode), c.shown) << c.mode.toStdString();
    // Only the ordering matters here: distantPast must be earlier than this fixed far-past
    // instant, so it sorts as the oldest value.
    EXPECT_LT(TableRows::distantPast(), QDateTime::fromSecsSinceEpoch(-62135596800LL + 86400, Qt::UTC));
}

TEST_F(TableRowsTest, LibraryRowsCarryEveryColumn) {
    // The installed version (11.0) is what each library's own version is compared with to get
    // `update`. Recording the drive as online is what makes `main` online.
    w.installFinalCut(QStringLiteral("11.0"));
    w.recordDrive(true);

    // folderOnDrive puts the library on the recorded drive, and the row reports that drive as
    // "Media".
    LibraryInfo main = libraryAt(w.folderOnDrive("Main.fcpbundle"));
    main.libraryIdentifier = QStringLiteral("ID-1");
    main.fcpVersion = QStringLiteral("10.4.1");
    main.modified = utc(2024, 5, 1);
    main.extraSize = 7;
    EventInfo day1 = eventNamed("Day 1", 100);
    day1.optimizedSize = 10;
    day1.proxySize = 20;
    day1.renderSize = 30;
    day1.analysisSize = 1;
    day1.otherSize = 2;
    day1.mediaFileCount = 5;
    day1.brokenLinkCount = 1;
    day1.projects = {projectNamed("Cut 1"), projectNamed("Cut 2")};
    EventInfo day2 = eventNamed("Day 2", 1000);
    day2.mediaFileCount = 3;
    day2.brokenLinkCount = 2;
    day2.projects = {projectNamed("Cut 3")};
    main.events = {day1, day2};

    // Same identifier as `main` but on a drive that is not mounted, so it counts as a copy while
    // being offline.
    LibraryInfo twin = libraryAt("/Volumes/Gone/Main.fcpbundle", "Gone"); // offline
    twin.libraryIdentifier = QStringLiteral("ID-1");
    twin.fcpVersion = QStringLiteral("12.1");
    LibraryInfo plain = libraryAt(w.folderOnDrive("Plain.fcpbundle"));
    plain.fcpVersion = QStringLiteral("11.0.2");
    LibraryInfo unknown = libraryAt(w.folderOnDrive("Unknown.fcpbundle"));
    w.setLibraries({main, twin, plain, unknown});
    // Gives `main` 3 missing and 4 partly installed plugin packs.
    w.setPluginStats(main, 3, 4);

    const QList<LibraryRow> rows = TableRows::libraryRows(catalog(), inputs(), {}, copyCounts());
    // Rows come in setLibraries order because the sort is empty, and each row's id is its library
    // path. The offline twin is kept.
    ASSERT_EQ(idsOf(rows), (QStringList{main.path, twin.path, plain.path, unknown.path}));
    const LibraryRow& row = rows.at(0);
    EXPECT_EQ(row.name, QStringLiteral("Main"));
    EXPECT_EQ(row.drive, QStringLiteral("Media"));
    EXPECT_TRUE(row.online);
    EXPECT_EQ(row.size, main.totalSize());
    // Sum of both events' sizes plus the library's extra size: 100 + 10 + 20 + 30 + 1 + 2 + 1000 +
    // 7 = 1170.
    EXPECT_EQ(row.size, 100 + 10 + 20 + 30 + 1 + 2 + 1000 + 7);
    EXPECT_EQ(row.events, 2);
    // Projects 2 + 1 = 3, media files 5 + 3 = 8, broken links 1 + 2 = 3: each column sums the
    // events.
    EXPECT_EQ(row.projects, 3);
    EXPECT_EQ(row.mediaFiles, 8);
    // Only the optimized, proxy and render sizes count here (10 + 20 + 30). Analysis, other and
    // extra sizes do not.
    EXPECT_EQ(row.reclaimable, 60);
    EXPECT_EQ(row.modified, utc(2024, 5, 1));
    EXPECT_EQ(row.fcp, QStringLiteral("10.4.1"));
    // Both libraries carry "ID-1", so each row reports 2 copies, even though one of them is
    // offline.
    EXPECT_EQ(row.copies, 2);
    EXPECT_EQ(row.brokenLinks, 3);
    // 10.4.1 is older than the installed 11.0.
    EXPECT_EQ(row.update, UpdateStatus::needsUpdate);
    EXPECT_EQ(row.path, main.path);
    EXPECT_EQ(row.matched, QString());
    EXPECT_EQ(row.missingPlugins, 3);
    EXPECT_EQ(row.partialPlugins, 4);

    EXPECT_FALSE(rows.at(1).online);
    EXPECT_EQ(rows.at(1).copies, 2);
    // 12.1 is newer than the installed 11.0.
    EXPECT_EQ(rows.at(1).update, UpdateStatus::tooNew); // newer than the installed Final Cut Pro
    EXPECT_EQ(rows.at(2).copies, 1);                    // no identifier
    EXPECT_EQ(rows.at(2).update, UpdateStatus::current);
    // A library without a version shows a dash, its update status is unknown, and with no modified
    // date it gets distantPast.
    EXPECT_EQ(rows.at(3).fcp, QStringLiteral("—"));
    EXPECT_EQ(rows.at(3).update, UpdateStatus::unknown); // no version of its own
    EXPECT_EQ(rows.at(3).modified, TableRows::distantPast());
}

TEST_F(TableRowsTest, EventAndProjectRowsCarryTheirColumns) {
    // On a drive that is not mounted, so every row built from it is offline.
    LibraryInfo library = libraryAt("/Volumes/Gone/Lib.fcpbundle", "Gone");
    EventInfo day = eventNamed("Day 1", 100);
    day.proxySize = 5;
    day.renderSize = 6;
    day.otherSize = 1;
    day.mediaFileCount = 4;
    day.created = utc(2021, 1, 1);
    day.modified = utc(2023, 1, 1);
    ProjectInfo cut = projectNamed("Cut");
    cut.duration = 61.5;
    cut.format = QStringLiteral("1080p HD");
    cut.clipCount = 12;
    cut.created = utc(2021, 2, 2);
    ProjectInfo bare = projectNamed("Bare");
    day.projects = {cut, bare};
    library.events = {day};
    w.setLibraries({library});

    TableRows::RowInputs in = inputs();
    const QList<EventRow> events = TableRows::eventRows(catalog(), in, {});
    ASSERT_EQ(events.size(), 1);
    const EventRow& e = events.at(0);
    // An event id is the library path, a bar, then the event name. Project ids add another bar and
    // the project name.
    EXPECT_EQ(e.id, library.path + QStringLiteral("|Day 1"));
    EXPECT_EQ(e.libraryID, library.path);
    EXPECT_EQ(e.event, QStringLiteral("Day 1"));
    EXPECT_EQ(e.library, QStringLiteral("Lib"));
    EXPECT_EQ(e.drive, QStringLiteral("Gone"));
    EXPECT_FALSE(e.online);
    // Size 100 + 5 + 6 + 1 = 112. Reclaimable is proxy plus render, 5 + 6 = 11; the other size
    // does not count.
    EXPECT_EQ(e.size, 112);
    EXPECT_EQ(e.original, 100);
    EXPECT_EQ(e.reclaimable, 11);
    EXPECT_EQ(e.mediaFiles, 4);
    EXPECT_EQ(e.projects, 2);
    EXPECT_EQ(e.modified, utc(2023, 1, 1));

    // The same inputs in created mode: the event now shows its creation date, and projects show
    // theirs too.
    in.dateMode = QStringLiteral("created");
    EXPECT_EQ(TableRows::eventRows(catalog(), in, {}).at(0).modified, utc(2021, 1, 1));
    const QList<ProjectRow> projects = TableRows::projectRows(catalog(), in, {});
    ASSERT_EQ(projects.size(), 2);
    const ProjectRow& p = projects.at(0);
    EXPECT_EQ(p.id, library.path + QStringLiteral("|Day 1|Cut"));
    EXPECT_EQ(p.libraryID, library.path);
    EXPECT_EQ(p.project, QStringLiteral("Cut"));
    EXPECT_EQ(p.event, QStringLiteral("Day 1"));
    EXPECT_EQ(p.library, QStringLiteral("Lib"));
    EXPECT_EQ(p.duration, 61.5);
    EXPECT_EQ(p.format, QStringLiteral("1080p HD"));
    EXPECT_EQ(p.modified, utc(2021, 2, 2));
    // A project row repeats the sizes of its event and its library, so these columns can sort
    // across events.
    EXPECT_EQ(p.eventSize, 112);
    EXPECT_EQ(p.librarySize, library.totalSize());
    EXPECT_EQ(p.clips, 12);
    EXPECT_EQ(p.path, library.path);
    // A project with no duration, format or creation date gets 0, a dash and distantPast.
    EXPECT_EQ(projects.at(1).duration, 0);
    EXPECT_EQ(projects.at(1).format, QStringLiteral("—"));
    EXPECT_EQ(projects.at(1).modified, TableRows::distantPast()); // no creation date
}

// A library-level hit lets every event and project of that library through, worded as that hit.
// Otherwise a row needs a hit of its own or of its event. Rows with no hit are dropped: P2, E3
// with P4, and L3 with Z.
TEST_F(TableRowsTest, AnActiveSearchKeepsOnlyRowsWithAHitAndWordsWhy) {
    // L1: a library-level hit, so all of its events and projects match through it.
    LibraryInfo l1 = libraryAt("/Volumes/V/L1.fcpbundle");
    EventInfo a = eventNamed("A");
    a.projects = {projectNamed("PA")};
    l1.events = {a};
    // L2: no library-level hit. E1 has hits and one project hit; E2 a hit in its name; E3 none.
    LibraryInfo l2 = libraryAt("/Volumes/V/L2.fcpbundle");
    EventInfo e1 = eventNamed("E1");
    e1.projects = {projectNamed("P1"), projectNamed("P2")};
    EventInfo e2 = eventNamed("E2");
    e2.projects = {projectNamed("P3")};
    EventInfo e3 = eventNamed("E3");
    e3.projects = {projectNamed("P4")};
    l2.events = {e1, e2, e3};
    // L3: no result at all.
    LibraryInfo l3 = libraryAt("/Volumes/V/L3.fcpbundle");
    l3.events = {eventNamed("Z")};
    w.setLibraries({l1, l2, l3});

    SearchResult result;
    result.id = 7;
    SearchResult::Library r1;
    r1.hits = {hit(SearchArea::libraryName)};
    result.libraries.insert(l1.path, r1);
    SearchResult::Library r2;
    SearchResult::Event re1;
    re1.hits = {hit(SearchArea::clipNames)};
    re1.projects.insert("P1",
                        {hit(SearchArea::projectName), hit(SearchArea::keywords), hit(SearchArea::keywords)});
    SearchResult::Event re2;
    re2.hits = {hit(SearchArea::eventName)};
    r2.events.insert("E1", re1);
    r2.events.insert("E2", re2);
    result.libraries.insert(l2.path, r2);

    // The search text only makes the search active. Which rows match and why comes from `result`
    // alone.
    const TableRows::RowInputs in = inputs(QStringLiteral("smith"), result);
    // L2's wording adds up its events: E2's name hit, P1 as one project, and E1's clip-name hit.
    EXPECT_EQ(
        matchedOf(TableRows::libraryRows(catalog(), in, {})),
        (QStringList{l1.path + " = library name", l2.path + " = 1 event name, 1 project, 1 clip name"}));
    // E1 is worded by its own clip-name hit and its one matching project. E2 gets "event" for a
    // hit in its name.
    EXPECT_EQ(matchedOf(TableRows::eventRows(catalog(), in, {})),
              (QStringList{l1.path + "|A = library name", l2.path + "|E1 = 1 clip name, 1 project",
                           l2.path + "|E2 = event"}));
    // P3 has no hits of its own and matches through its event's name. P1 is worded by its own hit
    // areas.
    EXPECT_EQ(matchedOf(TableRows::projectRows(catalog(), in, {})),
              (QStringList{l1.path + "|A|PA = library name", l2.path + "|E1|P1 = keyword, project name",
                           l2.path + "|E2|P3 = event name"}));

    // Without terms every row is there, unworded, whatever the result holds.
    const TableRows::RowInputs all = inputs(QStringLiteral("   "), result);
    // Blank terms count as no search: 3 libraries, 5 events (A, E1, E2, E3, Z) and 5 projects (PA,
    // P1 to P4).
    EXPECT_EQ(TableRows::libraryRows(catalog(), all, {}).size(), 3);
    EXPECT_EQ(TableRows::eventRows(catalog(), all, {}).size(), 5);
    const QList<ProjectRow> projects = TableRows::projectRows(catalog(), all, {});
    EXPECT_EQ(projects.size(), 5);
    for (const ProjectRow& row : projects)
        EXPECT_EQ(row.matched, QString());
}

TEST_F(TableRowsTest, MediaRowsNeedASearchAndStopAtTheCapBeforeSorting) {
    // Going by its name, this library is a safety-net copy the window does not show. Its media
    // still holds list position 0.
    LibraryInfo hidden = libraryAt("/Volumes/V/Hidden SafetyNet.fcpbundle"); // a safety-net copy: not shown
    LibraryInfo big = libraryAt("/Volumes/V/Big.fcpbundle");
    LibraryInfo small = libraryAt("/Volumes/V/Small.fcpbundle");
    w.setLibraries({hidden, big, small});

    QList<MediaEntry> hiddenEntries{{"clip hidden.mov", 1, "E"}};
    QList<MediaEntry> bigEntries;
    // Positions 1 to 12000 in the media list, with sizes equal to their index (0 to 11999).
    for (int i = 0; i < 12000; ++i)
        bigEntries.append({QStringLiteral("Clip %1.MOV").arg(i), i, QStringLiteral("Day")});
    QList<MediaEntry> smallEntries{{"interview clip.Wav", 50'000, "Sound"}, {"noext", 1, "Sound"}};
    w.setMedia({{hidden.path, hiddenEntries}, {big.path, bigEntries}, {small.path, smallEntries}});
    // 1 hidden entry + 12000 big entries + 2 small entries; 12001 is the interview clip and 12002
    // is "noext".
    ASSERT_EQ(catalog().media().size(), 12003);

    // With no search the media tab stays empty, even with a sort given.
    EXPECT_TRUE(TableRows::mediaRows(catalog(), inputs(), {{MediaField::size, false}}).isEmpty());

    // "CLIP" matches regardless of case. Collecting stops at kMediaRowCap matches in list order,
    // and only then are they sorted.
    const QList<MediaRow> rows =
        TableRows::mediaRows(catalog(), inputs(QStringLiteral("CLIP")), {{MediaField::size, false}});
    ASSERT_EQ(rows.size(), TableRows::kMediaRowCap);
    // The first 5000 matches of the list (positions 1 to 5000: 0 is the hidden copy's), then
    // sorted by size, largest first; the later, larger files were never looked at.
    EXPECT_EQ(rows.first().id, QStringLiteral("5000"));
    EXPECT_EQ(rows.first().size, 4999);
    EXPECT_EQ(rows.last().id, QStringLiteral("1"));
    EXPECT_EQ(rows.first().file, QStringLiteral("Clip 4999.MOV"));
    // The extension is lowercased and given without the dot.
    EXPECT_EQ(rows.first().ext, QStringLiteral("mov"));
    EXPECT_EQ(rows.first().libraryID, big.path);
    EXPECT_EQ(rows.first().library, QStringLiteral("Big"));
    EXPECT_EQ(rows.first().event, QStringLiteral("Day"));
    EXPECT_EQ(rows.first().drive, QStringLiteral("Media"));

    // Every big clip holds "clip" but not "interview", so a two-word search leaves only position
    // 12001.
    const QList<MediaRow> interview = TableRows::mediaRows(
        catalog(), inputs(QStringLiteral("interview clip")), {{MediaField::size, false}});
    ASSERT_EQ(interview.size(), 1);
    EXPECT_EQ(interview.at(0).id, QStringLiteral("12001"));
    EXPECT_EQ(interview.at(0).ext, QStringLiteral("wav"));
    // A file name without a dot gets an empty extension. An empty sort keeps list order.
    const QList<MediaRow> bare = TableRows::mediaRows(catalog(), inputs(QStringLiteral("noext")), {});
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare.at(0).ext, QString());
}

TEST(TableRowsSort, KeysInTurnAndTiesInBuildOrder) {
    const auto row = [](const QString& id, const QString& name, qint64 size, const QDateTime& modified) {
        LibraryRow r;
        r.id = id;
        r.name = name;
        r.size = size;
        r.modified = modified;
        return r;
    };
    // Sizes 5, 5, 9, 5, 1 and three rows dated 2024, so both keys produce ties.
    const QList<LibraryRow> built = {
        row("1", "Event 10", 5, utc(2024, 1, 1)),      row("2", "event 3", 5, utc(2023, 1, 1)),
        row("3", "Event 2", 9, utc(2024, 1, 1)),       row("4", "Alpha", 5, utc(2024, 1, 1)),
        row("5", "Zulu", 1, TableRows::distantPast()),
    };
    struct Case {
        SortOrder<LibraryField> sort;
        QStringList ids;
    };
    // The empty sort keeps build order. Size descending gives 3 (9), then the ties 1, 2, 4 in
    // build order, then 5 (1). Names sort as Alpha, Event 2, event 3, Event 10, Zulu. Modified
    // descending with size ascending gives the 2024 rows as 1, 4 (size 5, in build order) then 3
    // (size 9), followed by 2 (2023) and 5 (distantPast).
    const QList<Case> cases = {
        {{}, {"1", "2", "3", "4", "5"}},
        {{{LibraryField::size, false}}, {"3", "1", "2", "4", "5"}},
        {{{LibraryField::size, true}}, {"5", "1", "2", "4", "3"}},
        // Names as the file manager orders them: case ignored, numbers by value.
        {{{LibraryField::name, true}}, {"4", "3", "2", "1", "5"}},
        {{{LibraryField::modified, false}, {LibraryField::size, true}}, {"1", "4", "3", "2", "5"}},
        {{{LibraryField::modified, true}}, {"5", "2", "1", "3", "4"}},
    };
    for (const Case& c : cases) {
        QList<LibraryRow> rows = built;
        TableRows::sortRows(rows, c.sort);
        EXPECT_EQ(idsOf(rows), c.ids) << c.ids.join(' ').toStdString();
    }

    // Missing packs outweigh any number of partly installed ones.
    LibraryRow missing = row("m", "M", 0, {});
    missing.missingPlugins = 1;
    LibraryRow partial = row("p", "P", 0, {});
    partial.partialPlugins = 999;
    QList<LibraryRow> plugins{partial, missing};
    TableRows::sortRows(plugins, {{LibraryField::pluginProblems, false}});
    EXPECT_EQ(idsOf(plugins), (QStringList{"m", "p"}));
}

// In created mode, a library with no creation date gets distantPast. It therefore sorts first
// ascending, even though its modified date is the latest.
TEST_F(TableRowsTest, CreatedDatesSortAnUnknownOneAsTheOldest) {
    LibraryInfo known = libraryAt("/Volumes/V/Known.fcpbundle");
    known.created = utc(1990, 1, 1);
    known.modified = utc(2024, 1, 1);
    LibraryInfo unknown = libraryAt("/Volumes/V/Unknown.fcpbundle");
    unknown.modified = utc(2025, 1, 1);
    w.setLibraries({unknown, known});
    TableRows::RowInputs in = inputs();
    in.dateMode = QStringLiteral("created");
    EXPECT_EQ(idsOf(TableRows::libraryRows(catalog(), in, {{LibraryField::modified, true}})),
              (QStringList{unknown.path, known.path}));
}

// Media is recorded for plain and barred only, so the media list holds position 0 (a.mov in Plain)
// and positions 1 and 2 (Barred).
TEST_F(TableRowsTest, ARowLeadsBackToItsOwnLibraryEvenWithBarsInNames) {
    LibraryInfo plain = libraryAt("/Volumes/V/Plain.fcpbundle");
    EventInfo day = eventNamed("Day 1");
    day.projects = {projectNamed("Cut")};
    plain.events = {day};
    // A path holding "|", with an event and a project whose names hold one too.
    LibraryInfo barred = libraryAt("/Volumes/V/Ours|Theirs.fcpbundle");
    EventInfo barredDay = eventNamed("Day|2");
    barredDay.projects = {projectNamed("Cut|A")};
    barred.events = {barredDay};
    // "/Volumes/V/Odd" with an event "x|Ev" against a library at "/Volumes/V/Odd|x": the
    // row "/Volumes/V/Odd|x|Ev" names the first library's event, though the second path is
    // the longer fit.
    LibraryInfo odd = libraryAt("/Volumes/V/Odd");
    odd.events = {eventNamed("x|Ev")};
    LibraryInfo oddX = libraryAt("/Volumes/V/Odd|x");
    oddX.events = {eventNamed("Other")};
    w.setLibraries({plain, barred, odd, oddX});
    w.setMedia({{plain.path, {{"a.mov", 1, "Day 1"}}},
                {barred.path, {{"b.mov", 2, "Day|2"}, {"c.mov", 3, "Day|2"}}}});

    struct Case {
        std::optional<QString> row;
        Mode mode;
        std::optional<QString> library;
    };
    const QString P = plain.path;
    const QString B = barred.path;
    // In the libraries tab the whole id must be a path. "+1" is read as position 1. Negative,
    // overflowing or out-of-range positions find nothing. A media id that is not a number is read
    // as a path.
    const QList<Case> cases = {
        {std::nullopt, Mode::libraries, std::nullopt},
        {P, Mode::libraries, P},
        {B, Mode::libraries, B},
        {P + "|Day 1", Mode::libraries, std::nullopt}, // the whole identifier is the path there
        // The other tabs resolve through RowLibrary::find; the tab decides what the rest of
        // the identifier names.
        {P + "|Day 1", Mode::events, P},
        {P + "|Day 1|Cut", Mode::projects, P},
        {B + "|Day|2|Cut|A", Mode::projects, B},
        {"/Volumes/V/Odd|x|Ev", Mode::events, odd.path},
        {"/Volumes/V/Odd|x", Mode::browser, oddX.path},
        // Media rows are positions in the media list.
        {"0", Mode::media, P},
        {"2", Mode::media, B},
        {"+1", Mode::media, B},
        {"3", Mode::media, std::nullopt}, // from an earlier, longer list
        {"-1", Mode::media, std::nullopt},
        {"99999999999999999999999", Mode::media, std::nullopt},
        {"2", Mode::libraries, std::nullopt},
        {P, Mode::media, P}, // not a number: read as a path
        {"", Mode::media, std::nullopt},
    };
    // The message names the row and the tab of any failing case.
    for (const Case& c : cases) {
        const std::optional<LibraryInfo> found = TableRows::library(c.row, c.mode, catalog());
        EXPECT_EQ(found ? std::optional<QString>(found->path) : std::nullopt, c.library)
            << c.row.value_or("(none)").toStdString() << " in " << rawValue(c.mode).toStdString();
    }

    // The focus is the pair the identifier names, found among the library's own names.
    EXPECT_EQ(TableRows::focusedProject(P + "|Day 1|Cut", Mode::projects, catalog()),
              (ProjectFocus{"Day 1", "Cut"}));
    // Bars in the library path, the event and the project do not confuse the split, because the
    // names are matched against the library's own event and project names.
    EXPECT_EQ(TableRows::focusedProject(B + "|Day|2|Cut|A", Mode::projects, catalog()),
              (ProjectFocus{"Day|2", "Cut|A"}));
    // Only the projects tab has a focused project. An id that names only an event, or a project
    // the event does not hold, also gives none.
    EXPECT_EQ(TableRows::focusedProject(P + "|Day 1|Cut", Mode::events, catalog()), std::nullopt);
    EXPECT_EQ(TableRows::focusedProject(P + "|Day 1", Mode::projects, catalog()), std::nullopt);
    EXPECT_EQ(TableRows::focusedProject(P + "|Day 1|Gone", Mode::projects, catalog()), std::nullopt);
    EXPECT_EQ(TableRows::focusedProject(std::nullopt, Mode::projects, catalog()), std::nullopt);
}

// Both libraries give the same text after their path, so only their own names can split it
// correctly.
TEST_F(TableRowsTest, theFocusedProjectKeepsEventAndProjectApart) {
    // "A|B" with "C" and "A" with "B|C" spell the same row identifier; each library resolves
    // to the pair it holds, never to a joined text that both would match.
    LibraryInfo first = libraryAt("/Volumes/V/First.fcpbundle");
    EventInfo ab = eventNamed("A|B");
    ab.projects = {projectNamed("C")};
    first.events = {ab};
    LibraryInfo second = libraryAt("/Volumes/V/Second.fcpbundle");
    EventInfo a = eventNamed("A");
    a.projects = {projectNamed("B|C")};
    second.events = {a};
    w.setLibraries({first, second});

    EXPECT_EQ(TableRows::focusedProject(first.path + "|A|B|C", Mode::projects, catalog()),
              (ProjectFocus{"A|B", "C"}));
    EXPECT_EQ(TableRows::focusedProject(second.path + "|A|B|C", Mode::projects, catalog()),
              (ProjectFocus{"A", "B|C"}));
}

// The keys made once per row order the rows by comparing numbers alone: the first rows of the
// order are exactly those of the whole order, ties keep build order both ways, and a content
// built without keys, sorted anew, makes the keys it lacks and shows what sorting its records
// would.
TEST(TableRowsKeys, TheFirstRowsOfAnOrderAreTheWholeOrdersFirstRows) {
    QList<EventRow> rows;
    // The names test case-insensitive, numeric and non-ASCII ordering, with duplicates at indexes
    // 1 and 5 ("day 2") and 0 and 7 ("Day 10").
    const QStringList names{"Day 10", "day 2", "Ärger", "Day 1", "Zoo", "day 2", "Apple", "Day 10"};
    for (qsizetype i = 0; i < names.size(); ++i) {
        EventRow row;
        row.id = QString::number(i);
        row.event = names.at(i);
        // Sizes cycle 0, 1, 2 over the 8 rows. Odd rows get an invalid date, so that case also
        // takes part in the date order.
        row.size = (i * 7) % 3;
        row.modified = i % 2 ? QDateTime() : test::utc(2020 + int(i), 1, 1);
        rows.append(row);
    }
    const struct {
        QList<std::pair<int, bool>> sort;
    } cases[] = {
        {{{int(EventField::event), true}}},
        {{{int(EventField::event), false}}},
        {{{int(EventField::size), false}, {int(EventField::event), true}}},
        {{{int(EventField::modified), true}}},
        {{{int(EventField::size), true}}},
    };
    for (const auto& c : cases) {
        // The key columns are built from integer field and direction pairs. keysOf computes each
        // row's keys once, and orderOf returns row indexes in sorted order.
        const auto by = TableRows::keyColumns<EventRow>(c.sort);
        const TableRows::SortKeys keys = TableRows::keysOf(rows, by);
        const std::vector<quint32> whole = TableRows::orderOf(keys, by);
        QList<EventRow> sorted = rows;
        SortOrder<EventField> order;
        for (const auto& [field, ascending] : c.sort)
            order.append({static_cast<EventField>(field), ascending});
        TableRows::sortRows(sorted, order);
        QStringList expected, got;
        for (const EventRow& row : sorted)
            expected.append(row.id);
        for (const quint32 i : whole)
            got.append(rows.at(i).id);
        EXPECT_EQ(got, expected);
        // Asking for 20 from 8 rows must return all 8. Asking for 0 must return none.
        for (const qsizetype first : {0, 1, 3, 8, 20}) {
            const std::vector<quint32> head = TableRows::orderOf(keys, by, first);
            EXPECT_EQ(std::vector<quint32>(head),
                      std::vector<quint32>(
                          whole.begin(), whole.begin() + std::min<qsizetype>(first, qsizetype(whole.size()))))
                << first;
        }
        // A content built without keys, then sorted, must build its keys itself and match
        // sortRows.
        const auto content = TableContent::ordered(rows, {}, {}, QString())->sorted(c.sort);
        ASSERT_TRUE(content);
        QStringList shown;
        for (const ShownRow& row : content->rows())
            shown.append(row.id);
        EXPECT_EQ(shown, expected);
    }
    // Ties keep build order: the two "day 2" and the two "Day 10" rows.
    const auto descending = TableRows::keyColumns<EventRow>({{int(EventField::event), false}});
    // Descending by name still keeps ties in build order: row 1 before row 5, and row 0 before row
    // 7.
    const auto byName = TableRows::orderOf(TableRows::keysOf(rows, descending), descending);
    EXPECT_LT(std::find(byName.begin(), byName.end(), 1u), std::find(byName.begin(), byName.end(), 5u));
    EXPECT_LT(std::find(byName.begin(), byName.end(), 0u), std::find(byName.begin(), byName.end(), 7u));
}

// A table of more rows than are sorted on one thread is sorted in pieces and merged: the order
// must be the one a stable sort gives, ties in build order, and the shown rows must follow it.
TEST(TableRowsKeys, ALargeTableSortsAsOneThreadWould) {
    constexpr qsizetype kRows = 150000;
    QList<EventRow> rows;
    rows.reserve(kRows);
    for (qsizetype i = 0; i < kRows; ++i) {
        EventRow row;
        row.id = QString::number(i);
        // Sizes take 97 values over 150000 rows. Dates span 20 years and 12 months, so the second
        // key also ties often.
        row.size = (i * 7919) % 97; // many ties
        row.modified = test::utc(2000 + int((i * 31) % 20), 1 + int(i % 12), 1);
        rows.append(row);
    }
    const struct {
        QList<std::pair<int, bool>> sort;
        std::function<bool(const EventRow&, const EventRow&)> before;
    } cases[] = {
        {{{int(EventField::size), false}},
         [](const EventRow& a, const EventRow& b) { return a.size > b.size; }},
        {{{int(EventField::size), true}, {int(EventField::modified), false}},
         [](const EventRow& a, const EventRow& b) {
             if (a.size != b.size)
                 return a.size < b.size;
             return a.modified > b.modified;
         }},
    };
    for (const auto& c : cases) {
        std::vector<quint32> expected(static_cast<size_t>(kRows));
        std::iota(expected.begin(), expected.end(), quint32(0));
        // std::stable_sort with a comparator that mirrors the keys gives the one-thread order,
        // ties by index.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](quint32 a, quint32 b) { return c.before(rows.at(a), rows.at(b)); });
        const auto by = TableRows::keyColumns<EventRow>(c.sort);
        EXPECT_EQ(TableRows::orderOf(TableRows::keysOf(rows, by), by), expected);
        // Sorting given at build time, unlike the earlier test, where it is applied afterwards.
        const auto content = TableContent::ordered(rows, {}, c.sort, QString());
        ASSERT_TRUE(content);
        ASSERT_EQ(content->rows().size(), kRows);
        bool same = true;
        // The loop stops at the first mismatch, so a wrong order fails once instead of for every
        // row.
        for (qsizetype i = 0; i < kRows && same; ++i)
            same = content->rows().at(i).id == rows.at(expected[size_t(i)]).id;
        EXPECT_TRUE(same);
    }
}
