/*
 * Checks the search engine from end to end. build turns libraries and media rows into a corpus.
 * match walks that corpus with a query's folded terms and a scope, and gives a map from library
 * path to hits nested by event and project. The match cases pin down the rule: a row is a hit only
 * when it holds a term and every other term is in it or in a name above it. They also cover
 * ordering, duplicates and malformed text. Further tests cover keyed caching in run and prepare,
 * id handout across threads, results outliving the engine, incremental update, the byte count of
 * drop and how a SearchHit packs its area and text.
 */
#include "Browser/SearchEngine.h"

#include "Support/WorkPool.h"
#include "Tests/Browser/SearchEngineFixtures.h"
#include "Tests/Harness/QtPrinters.h"

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace pellimor;
using namespace pellimor::test::search;

namespace {

using Found = QMap<QString, SearchResult::Library>;

// With all false, only the listed areas may yield hits. The keyword cases show that an unlisted
// area can still cover a term; it just never appears as a hit.
SearchScope only(const QSet<SearchArea>& areas) {
    SearchScope scope;
    scope.all = false;
    scope.areas = areas;
    return scope;
}

// Builds a fresh corpus on every call, so each case is independent of any engine cache. The
// default scope lets every area yield hits, as the every-area case shows.
Found matchText(const QList<LibraryInfo>& libraries, const QList<MediaEntry2>& media, const QString& text,
                const SearchScope& scope = {}) {
    return SearchEngine::match(SearchEngine::build(libraries, media), SearchQuery(text).folded, scope);
}

// A library holding a text of every area, each with an "x".
LibraryInfo everyArea() {
    // The path puts "/Volumes/Box" in the folder path, so the volume name "Box" is not indexed a
    // second time and only the path hit appears.
    LibraryInfo lib = library("/Volumes/Box/x lib.fcpbundle", "x lib", "Box");
    // The last host is indexed under pathDrive, right after the folder path, as the expected
    // library hits show.
    lib.lastHost = "x host";
    lib.fcpVersion = "10.x";
    EventInfo ev = event("x event");
    ev.keywords = QMap<QString, qint64>{{"x kw", 2}};
    // An empty tag beside a real one; only "x tag" is expected as a hit.
    ev.metaTags = QList<QString>{"", "x tag"};
    ev.notes = QList<QString>{"x note"};
    ev.markerNames = QList<QString>{"x marker"};
    ev.clipNames = QList<QString>{"x clip"};
    ev.cameraInfo = QList<QString>{"x cam"};
    // "(none)" is not indexed, while "mxf" holds an x and so becomes a cameraFormat hit after the
    // camera info.
    ev.extensions = {{"(none)", 1}, {"mxf", 4}};
    ev.roles = QList<QString>{"x role"};
    // External volume names are indexed under pathDrive, placed after roles in the event's order.
    ev.externalVolumes = QMap<QString, qint64>{{"x vol", 3}};
    // Both plug-ins share "x pack", yet the event's expected hits list it once, with the plug-in
    // texts sorted as "x glow", "x pack", "x plug".
    ev.plugins =
        QList<PluginUse>{{"Effect", "x pack", "x plug", "a", 1}, {"Title", "x pack", "x glow", "b", 2}};
    ProjectInfo pr = project("x proj");
    pr.keywords = QList<QString>{"x pk"};
    pr.metaTags = QList<QString>{"x pt"};
    pr.markerNames = QList<QString>{"x pm"};
    pr.format = "x fmt";
    pr.plugins = QList<PluginUse>{{"Effect", "x pack", "x plug", "a", 1}};
    // The project repeats the "x pack"/"x plug" plug-in, and those texts show again under the
    // project, so an event and its projects each get their own hits.
    ev.projects = {pr};
    lib.events = {ev};
    return lib;
}

} // namespace

TEST(SearchEngineMatch, FollowsTheRuleThroughItsEdgeCases) {
    using A = SearchArea;
    LibraryInfo smith = library("/Volumes/Media/Clients/Smith Wedding.fcpbundle", "Smith Wedding");
    smith.events = {event("Day 1")};
    smith.events[0].keywords = QMap<QString, qint64>{{"B-roll", 1}, {"Interview", 2}};

    LibraryInfo travel = library("/Volumes/Media/Travel.fcpbundle", "Travel");
    travel.events = {event("Day 1"), event("Beach day")};
    travel.events[0].projects = {project("Teaser cut")};
    // "Forest" holds no term, so it is no hit even though the event name "Beach day" covers every
    // term: a row must hold at least one term itself.
    travel.events[1].clipNames = QList<QString>{"Beach 1", "Forest", "Beach 2"};
    travel.events[1].keywords = QMap<QString, qint64>{{"Sunset", 1}};

    // Three libraries share the volume "Archive". A's path holds it exactly and B's holds it
    // inside "Archive 1", so neither adds a volume hit. C's path has "archive", which differs in
    // case, so "Archive" is added as a second pathDrive hit.
    LibraryInfo onArchive = library("/Volumes/Archive/Films/A.fcpbundle", "A", "Archive");
    LibraryInfo onArchive1 = library("/Volumes/Archive 1/Films/B.fcpbundle", "B", "Archive");
    LibraryInfo lowerCase = library("/Volumes/archive/Films/C.fcpbundle", "C", "Archive");
    LibraryInfo internal = library("/Users/editor/Films/D.fcpbundle", "D", "Macintosh HD");
    const QList<LibraryInfo> drives{onArchive, onArchive1, lowerCase, internal};

    LibraryInfo takes = library("/Volumes/Media/Takes.fcpbundle", "Takes");
    takes.events = {event("Day")};
    // The same clip name twice yields two equal hits; nothing is merged.
    takes.events[0].clipNames = QList<QString>{"Take", "Take"};
    takes.events[0].extensions = {{"(none)", 2}, {"mov", 3}};
    // The middle row belongs to a library that is not in the list and is dropped, leaving two
    // media hits for takes.
    const QList<MediaEntry2> takeMedia{media(takes.path, "Day", "Take.mov"),
                                       media("/Volumes/Media/Gone.fcpbundle", "Day", "Take.mov"),
                                       media(takes.path, "Day", "Take.mov")};

    // QMap keeps these in UTF-16 order, where U+1F4BE comes before U+FF21.
    LibraryInfo wide = library("/Store/Wide.fcpbundle", "Wide", "Store");
    wide.events = {event("Day")};
    // The expected hits list U+FF21 before U+1F4BE, the reverse of the map's UTF-16 order, so the
    // engine orders these texts by code point.
    wide.events[0].externalVolumes = QMap<QString, qint64>{{u8"\U0001F4BE vol", 1}, {u8"\uFF21 vol", 1}};
    wide.events[0].plugins = QList<PluginUse>{{"Effect", u8"\uFF21 fx", u8"\U0001F4BE fx", "a", 1}};
    // Extensions are indexed under cameraFormat, as the third wide case expects.
    wide.events[0].extensions = {{u8"\U0001F4BEm", 1}, {u8"\uFF21m", 1}};

    const LibraryInfo every = everyArea();

    // An empty reasons list skips that check, so cases that only test the hit map leave both lists
    // out.
    struct Case {
        const char* name;
        QList<LibraryInfo> libraries;
        QList<MediaEntry2> media;
        QString query;
        SearchScope scope;
        Found expected;
        QStringList libraryReasons = {}; // of the first library of the result
        QStringList eventReasons = {};   // of its first event
    };
    // Take "smith interview" on smith as a worked case. The library name holds "smith" but not
    // "interview", so it is no hit. The keyword "Interview" holds one term, and its library name
    // covers the other, so the keyword is the hit. That keyword then makes up the "1 keyword"
    // reasons of both the library and its event.
    const QList<Case> cases = {
        {"a term covered by the library name, the other in a keyword",
         {smith},
         {},
         "smith interview",
         {},
         {{smith.path, libraryResult({}, {{"Day 1", eventResult({{A::keywords, "Interview"}})}})}},
         {"1 keyword"},
         {"1 keyword"}},
        {"a term only in a project's name",
         {travel},
         {},
         "teaser",
         {},
         {{travel.path,
           libraryResult({},
                         {{"Day 1", eventResult({}, {{"Teaser cut", {{A::projectName, "Teaser cut"}}}})}})}},
         {"1 project"},
         {"1 project"}},
        {"an event name and two clip names",
         {travel},
         {},
         "beach",
         {},
         {{travel.path, libraryResult({}, {{"Beach day", eventResult({{A::eventName, "Beach day"},
                                                                      {A::clipNames, "Beach 1"},
                                                                      {A::clipNames, "Beach 2"}})}})}},
         {"1 event name", "2 clip names"},
         {"event", "2 clip names"}},
        {"only keywords ticked: a term in an event name alone finds nothing",
         {travel},
         {},
         "beach",
         only({A::keywords}),
         {}},
        {"only keywords ticked: the unticked name still covers a term",
         {travel},
         {},
         "beach sunset",
         only({A::keywords}),
         {{travel.path, libraryResult({}, {{"Beach day", eventResult({{A::keywords, "Sunset"}})}})}},
         {"1 keyword"},
         {"1 keyword"}},
        {"a volume already in the folder's path is not indexed again, case-sensitively",
         drives,
         {},
         "archive",
         {},
         {{onArchive.path, libraryResult({{A::pathDrive, "/Volumes/Archive/Films"}})},
          {onArchive1.path, libraryResult({{A::pathDrive, "/Volumes/Archive 1/Films"}})},
          {lowerCase.path,
           libraryResult({{A::pathDrive, "/Volumes/archive/Films"}, {A::pathDrive, "Archive"}})}},
         {"path or drive"}},
        {"the start-up volume is indexed beside the folder",
         drives,
         {},
         "macintosh",
         {},
         {{internal.path, libraryResult({{A::pathDrive, "Macintosh HD"}})}}},
        {"the extension key \"(none)\" is never indexed", {takes}, {}, "none", {}, {}},
        {"repeated texts give repeated hits; other libraries' media stay out",
         {takes},
         takeMedia,
         "take",
         {},
         {{takes.path, libraryResult({{A::libraryName, "Takes"}},
                                     {{"Day", eventResult({{A::clipNames, "Take"},
                                                           {A::clipNames, "Take"},
                                                           {A::mediaFiles, "Take.mov"},
                                                           {A::mediaFiles, "Take.mov"}})}})}},
         {"library name", "2 clip names", "2 media files"},
         {"2 clip names", "2 media files"}},
        {"code-point order beyond U+FFFF",
         {wide},
         {},
         "vol",
         {},
         {{wide.path, libraryResult({}, {{"Day", eventResult({{A::pathDrive, u8"\uFF21 vol"},
                                                              {A::pathDrive, u8"\U0001F4BE vol"}})}})}}},
        {"plug-ins in code-point order beyond U+FFFF",
         {wide},
         {},
         "fx",
         {},
         {{wide.path, libraryResult({}, {{"Day", eventResult({{A::plugins, u8"\uFF21 fx"},
                                                              {A::plugins, u8"\U0001F4BE fx"}})}})}}},
        {"extensions in code-point order beyond U+FFFF",
         {wide},
         {},
         "m",
         {},
         {{wide.path, libraryResult({}, {{"Day", eventResult({{A::cameraFormat, u8"\uFF21m"},
                                                              {A::cameraFormat, u8"\U0001F4BEm"}})}})}}},
        {"every area in its level's order",
         {every},
         {media(every.path, "x event", "x.mov")},
         "x",
         {},
         {{every.path, libraryResult({{A::libraryName, "x lib"},
                                      {A::pathDrive, "/Volumes/Box"},
                                      {A::pathDrive, "x host"},
                                      {A::fcpVersion, "10.x"}},
                                     {{"x event", eventResult({{A::eventName, "x event"},
                                                               {A::keywords, "x kw"},
                                                               {A::metaTags, "x tag"},
                                                               {A::notesMarkers, "x note"},
                                                               {A::notesMarkers, "x marker"},
                                                               {A::clipNames, "x clip"},
                                                               {A::mediaFiles, "x.mov"},
                                                               {A::cameraFormat, "x cam"},
                                                               {A::cameraFormat, "mxf"},
                                                               {A::roles, "x role"},
                                                               {A::pathDrive, "x vol"},
                                                               {A::plugins, "x glow"},
                                                               {A::plugins, "x pack"},
                                                               {A::plugins, "x plug"}},
                                                              {{"x proj",
                                                                {{A::projectName, "x proj"},
                                                                 {A::keywords, "x pk"},
                                                                 {A::metaTags, "x pt"},
                                                                 {A::notesMarkers, "x pm"},
                                                                 {A::cameraFormat, "x fmt"},
                                                                 {A::plugins, "x pack"},
                                                                 {A::plugins, "x plug"}}}})}})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Found result = matchText(c.libraries, c.media, c.query, c.scope);
        // The whole nested map must match, so an extra event, project or hit, or one out of order,
        // fails the case.
        EXPECT_EQ(result, c.expected);
        // Reasons are read from the first library and its first event in key order, and only when
        // the case names them and something was found.
        if (!c.libraryReasons.isEmpty() && !result.isEmpty()) {
            EXPECT_EQ(result.first().reasons(), c.libraryReasons);
        }
        if (!c.eventReasons.isEmpty() && !result.isEmpty() && !result.first().events.isEmpty()) {
            EXPECT_EQ(result.first().events.first().reasons(), c.eventReasons);
        }
    }
}

TEST(SearchEngineMatch, LaterNamesakesReplaceEarlierOnes) {
    // Two libraries of one path, two events and two projects of one name: the later one with
    // results stays, and one without results replaces nothing.
    LibraryInfo first = library("/Volumes/Media/Same.fcpbundle", "Same");
    // Event 0 matches but is replaced by event 1. Event 2 holds no "kite" and so leaves event 1
    // standing.
    first.events = {event("Day"), event("Day"), event("Day")};
    first.events[0].clipNames = QList<QString>{"kite early"};
    first.events[1].clipNames = QList<QString>{"kite late"};
    first.events[1].projects = {project("Cut kite"), project("Cut kite")};
    // Only the second "Cut kite" has the keyword, and the expected project holds it, so the later
    // project won. Its name holds "kite" and is a hit too.
    first.events[1].projects[1].keywords = QList<QString>{"kite again"};
    first.events[2].clipNames = QList<QString>{"nothing"};
    LibraryInfo second = library("/Volumes/Media/Same.fcpbundle", "Same");
    second.events = {event("Other")};
    second.events[0].roles = QList<QString>{"kite role"};

    using A = SearchArea;
    EXPECT_EQ(
        matchText({first}, {}, "kite"),
        (Found{{first.path, libraryResult({}, {{"Day", eventResult({{A::clipNames, "kite late"}},
                                                                   {{"Cut kite",
                                                                     {{A::projectName, "Cut kite"},
                                                                      {A::keywords, "kite again"}}}})}})}}));
    // The second library shares the path and wins outright: the first library's "Day" event is not
    // merged in.
    EXPECT_EQ(matchText({first, second}, {}, "kite"),
              (Found{{first.path, libraryResult({}, {{"Other", eventResult({{A::roles, "kite role"}})}})}}));
}

TEST(SearchEngineMatch, ManyTermsAndTermsThatFoldAlike) {
    // More terms than one word of bits: a row must hold or be covered for every one of them.
    QStringList terms;
    for (int i = 0; i < 150; ++i)
        terms.append(QStringLiteral("w%1q").arg(i));
    LibraryInfo lib = library("/Volumes/Media/Many.fcpbundle", "Many");
    lib.events = {event("Event w100q")};
    QStringList withoutHundred = terms;
    withoutHundred.removeAt(100);
    QStringList withoutTen = terms;
    withoutTen.removeAt(10);
    // Clip 0 holds all 150 terms. Clip 1 lacks w100q, but the event name covers it. Clip 2 lacks
    // w10q, which nothing above holds, so it is no hit.
    lib.events[0].clipNames = QList<QString>{terms.join(' '), withoutHundred.join(' '), withoutTen.join(' ')};
    const SearchQuery query(terms.join(' '));
    const Found result = SearchEngine::match(SearchEngine::build({lib}, {}), query.folded, {});
    ASSERT_EQ(result.size(), 1);
    // value() gives an empty event for a missing key, so a wrong name fails at the hit comparison
    // below.
    const QList<SearchHit> hits = result.first().events.value("Event w100q").hits;
    // The event name holds one term only; the clip without w100q is covered by the name.
    EXPECT_EQ(hits, (QList<SearchHit>{{SearchArea::clipNames, terms.join(' ')},
                                      {SearchArea::clipNames, withoutHundred.join(' ')}}));

    // Thousands of terms, one of them absent: nothing, and no trouble.
    QStringList thousands = terms;
    // The 5000 added terms t0 to t4999 appear nowhere, so with 5150 terms in all no row can be a
    // hit.
    for (int i = 0; i < 5000; ++i)
        thousands.append(QStringLiteral("t%1").arg(i));
    EXPECT_TRUE(
        SearchEngine::match(SearchEngine::build({lib}, {}), SearchQuery(thousands.join(' ')).folded, {})
            .isEmpty());

    // Terms that fold alike count once; a term of marks alone folds to nothing and occurs
    // nowhere, so it leaves nothing to find.
    LibraryInfo cafe = library("/Volumes/Media/Cafe.fcpbundle", u8"Café");
    EXPECT_EQ(matchText({cafe}, {}, u8"Café cafe CAFE\u0301"),
              (Found{{cafe.path, libraryResult({{SearchArea::libraryName, u8"Café"}})}}));
    EXPECT_TRUE(matchText({cafe}, {}, u8"cafe \u0301").isEmpty());
}

TEST(SearchEngineMatch, BadInputNeverBreaksIt) {
    using A = SearchArea;
    LibraryInfo odd = library("/Volumes/Media/Odd.fcpbundle", "Odd");
    odd.events = {event("Day")};
    // Holds a lone high surrogate followed by text, a replacement character, a tab with a control
    // character, and a lone low surrogate. The first, second and fourth all come to hold U+FFFD
    // once folded.
    odd.events[0].clipNames = QList<QString>{QString(QChar(0xD800)) + "lone", u8"\uFFFDreplaced",
                                             "tab\there\x01", QString(QChar(0xDC00))};
    LibraryInfo bare = library("/Volumes/Media/Bare.fcpbundle", "Bare");
    // Path, name and volume are all empty, so no text can hold a term.
    LibraryInfo empty = library("", "", "");

    struct Case {
        const char* name;
        QList<LibraryInfo> libraries;
        QList<MediaEntry2> media;
        QString query;
        Found expected;
    };
    const QList<Case> cases = {
        {"a lone surrogate folds to U+FFFD and meets it",
         {odd},
         {},
         QString(QChar(0xFFFD)),
         {{odd.path, libraryResult({}, {{"Day", eventResult({{A::clipNames, QString(QChar(0xD800)) + "lone"},
                                                             {A::clipNames, u8"\uFFFDreplaced"},
                                                             {A::clipNames, QString(QChar(0xDC00))}})}})}}},
        {"a term of a lone surrogate likewise",
         {odd},
         {},
         QString(QChar(0xDBFF)) + "lone",
         {{odd.path,
           libraryResult({}, {{"Day", eventResult({{A::clipNames, QString(QChar(0xD800)) + "lone"}})}})}}},
        {"control characters are text",
         {odd},
         {},
         "here\x01",
         {{odd.path, libraryResult({}, {{"Day", eventResult({{A::clipNames, "tab\there\x01"}})}})}}},
        {"a library without events gives library rows",
         {bare},
         {},
         "bare",
         {{bare.path, libraryResult({{A::libraryName, "Bare"}})}}},
        {"a library of empty texts gives nothing", {empty}, {}, "a", {}},
        {"media of libraries the catalogue does not hold are ignored",
         {bare},
         {media("/Volumes/Media/Gone.fcpbundle", "Day", "bare.mov")},
         "mov",
         {}},
        {"an empty corpus matches nothing", {}, {}, "a", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchText(c.libraries, c.media, c.query), c.expected);
    }
}

TEST(SearchEngineRun, EmptyQueriesTakeFreshIdsAndIdsGrowAcrossThreads) {
    SearchEngine engine;
    const QList<LibraryInfo> libraries{library("/Volumes/Media/A.fcpbundle", "A")};
    // A null string and a string of whitespace alone both give a query with no terms.
    for (const QString& blank : {QString(), QStringLiteral(" \t\n")}) {
        const qint64 before = engine.nextID();
        const SearchResult result = engine.run(1, libraries, {}, SearchQuery(blank), {});
        // Even a query with no terms takes a new id, larger than the one nextID gave just before.
        EXPECT_GT(result.id, before);
        EXPECT_TRUE(result.libraries.isEmpty());
        EXPECT_TRUE(SearchQuery(blank).highlight("A").isEmpty());
    }
    // A run with terms finds; the id keeps growing.
    const SearchResult found = engine.run(1, libraries, {}, SearchQuery("a"), {});
    // The term "a" is found in the library name "A", so the library comes back.
    EXPECT_EQ(found.libraries.keys(), QStringList{"/Volumes/Media/A.fcpbundle"});

    // Eight threads at once: every id once, each thread's ids rising.
    constexpr int kThreads = 8;
    constexpr int kEach = 500;
    std::vector<std::vector<qint64>> ids(kThreads);
    {
        // The jthreads join when this block ends, so ids is read only after every thread has
        // finished.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i)
                    ids[size_t(t)].push_back(i % 2 ? engine.nextID()
                                                   : engine.run(1, libraries, {}, SearchQuery(), {}).id);
            });
        }
    }
    std::vector<qint64> all;
    for (const std::vector<qint64>& own : ids) {
        // greater_equal finds the first pair that does not rise, so end() means each thread's ids
        // are strictly increasing.
        EXPECT_EQ(std::adjacent_find(own.begin(), own.end(), std::greater_equal<>()), own.end());
        all.insert(all.end(), own.begin(), own.end());
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()); // no id twice
    // 8 threads × 500 steps = 4000 ids, all distinct after sorting.
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
    // Every threaded id is larger than the id of the run made before the threads started.
    EXPECT_GT(all.front(), found.id);
}

TEST(SearchEngineRun, AnEqualKeyReusesTheCorpusAndANewKeyBuildsOnce) {
    SearchEngine engine;
    const QList<LibraryInfo> before{library("/Volumes/Media/Old.fcpbundle", "Old")};
    const QList<LibraryInfo> after{library("/Volumes/Media/New.fcpbundle", "New")};

    // Key 7 has no stored corpus yet, so prepare builds one; buildCount counts those builds.
    const SearchEngine::Corpus first = engine.prepare(7, before, {});
    EXPECT_EQ(engine.buildCount(), 1);
    // The key names the catalogue state: an equal key answers from the store.
    EXPECT_EQ(engine.prepare(7, after, {}), first);
    // The run with key 7 still finds Old, not New, and builds nothing.
    EXPECT_EQ(engine.run(7, after, {}, SearchQuery("old"), {}).libraries.keys(),
              QStringList{"/Volumes/Media/Old.fcpbundle"});
    EXPECT_EQ(engine.buildCount(), 1);

    const SearchEngine::Corpus second = engine.prepare(8, after, {});
    EXPECT_NE(second, first);
    EXPECT_EQ(engine.buildCount(), 2);
    EXPECT_EQ(engine.run(8, after, {}, SearchQuery("new"), {}).libraries.keys(),
              QStringList{"/Volumes/Media/New.fcpbundle"});
    // An empty query returns no libraries and, as the count after it shows, builds nothing.
    EXPECT_EQ(engine.run(8, after, {}, SearchQuery(), {}).libraries.size(), 0);
    EXPECT_EQ(engine.buildCount(), 2);
    // The corpus handed out stays whole after it was replaced.
    EXPECT_EQ(SearchEngine::match(first, {"old"}, {}).keys(), QStringList{"/Volumes/Media/Old.fcpbundle"});
}

TEST(SearchEngineRun, TheCorpusKeepsItsSnapshotWhenTheCatalogueChanges) {
    QList<LibraryInfo> libraries{library("/Volumes/Media/A.fcpbundle", "Apple")};
    libraries[0].events = {event("Day")};
    libraries[0].events[0].clipNames = QList<QString>{"Kiwi"};
    QList<MediaEntry2> rows{media(libraries[0].path, "Day", "Pear.mov")};
    // build takes its snapshot here; everything below changes or clears the inputs afterwards.
    const SearchEngine::Corpus corpus = SearchEngine::build(libraries, rows);

    // The catalogue changes its lists in place after the snapshot was taken.
    libraries[0].name = "Changed";
    (*libraries[0].events[0].clipNames)[0] = "Changed";
    rows[0].entry.name = "Changed.mov";
    libraries.clear();
    rows.clear();

    using A = SearchArea;
    EXPECT_EQ(SearchEngine::match(corpus, {"apple"}, {}),
              (Found{{"/Volumes/Media/A.fcpbundle", libraryResult({{A::libraryName, "Apple"}})}}));
    EXPECT_EQ(SearchEngine::match(corpus, {"kiwi"}, {}),
              (Found{{"/Volumes/Media/A.fcpbundle",
                      libraryResult({}, {{"Day", eventResult({{A::clipNames, "Kiwi"}})}})}}));
    EXPECT_EQ(SearchEngine::match(corpus, {"pear"}, {}),
              (Found{{"/Volumes/Media/A.fcpbundle",
                      libraryResult({}, {{"Day", eventResult({{A::mediaFiles, "Pear.mov"}})}})}}));
    // No text written after the build reaches the corpus.
    EXPECT_TRUE(SearchEngine::match(corpus, {"changed"}, {}).isEmpty());
}

// The engine's hits point at the catalogue's texts: a result, and each library taken out of
// it, keeps them readable once the engine has moved to a newer catalogue and every list the
// result was made from is gone.
TEST(SearchEngineRun, AResultKeepsTheTextsItsHitsShow) {
    auto engine = std::make_unique<SearchEngine>();
    QList<LibraryInfo> libraries{library("/Volumes/Media/A.fcpbundle", "Apple")};
    libraries[0].events = {event("Day")};
    libraries[0].events[0].clipNames = QList<QString>{"Apple pie"};
    SearchResult result = engine->run(1, libraries, {}, SearchQuery("apple"), {});
    // Key 2 with no libraries replaces the engine's corpus. After that, the engine and the source
    // list are destroyed.
    engine->run(2, {}, {}, SearchQuery("apple"), {});
    engine.reset();
    libraries.clear();
    // one and whole are copies made before result is reset, and each must keep its hit texts alive
    // on its own.
    const SearchResult::Library one = result.libraries.first();
    SearchResult whole = result;
    result = SearchResult();

    using A = SearchArea;
    const SearchResult::Library expected =
        libraryResult({{A::libraryName, "Apple"}}, {{"Day", eventResult({{A::clipNames, "Apple pie"}})}});
    EXPECT_EQ(whole.libraries, (Found{{"/Volumes/Media/A.fcpbundle", expected}}));
    // Dropping whole leaves one as the last holder of these hits.
    SearchResult::drop(whole);
    EXPECT_EQ(one, expected);
    // The clip text must still be readable through the hit after everything else that held it is
    // gone.
    EXPECT_EQ(one.events.first().hits.first().text(), "Apple pie");
}

TEST(SearchEngineRun, ABusyPoolNeverStallsASearch) {
    // Every thread of the work pool waits until the search is done; the search does all of
    // its work on its own thread.
    QThreadPool* pool = workPool();
    QSemaphore started;
    QSemaphore release;
    // Queues one task per pool thread, each blocking on release, so no pool thread is free during
    // the search.
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
        pool->start([&] {
            started.release();
            release.acquire();
        });
    }
    // Waits until every task is running, so the pool is full before run starts.
    started.acquire(pool->maxThreadCount());

    QList<LibraryInfo> libraries;
    for (int i = 0; i < 40; ++i)
        libraries.append(
            library(QStringLiteral("/Volumes/Media/L%1.fcpbundle").arg(i), QStringLiteral("Lib %1").arg(i)));
    SearchEngine engine;
    // If run needed the pool, this call would wait forever, since release happens only after it
    // returns.
    const SearchResult result = engine.run(1, libraries, {}, SearchQuery("lib 3"), {});
    release.release(pool->maxThreadCount());
    pool->waitForDone();

    QStringList expected;
    // The numbers holding "3" are 3, 13, 23 and 30 to 39, so thirteen libraries are expected.
    for (int i = 0; i < 40; ++i) {
        // "lib" is in every name, so a name holding "3" is a hit.
        if (QString::number(i).contains('3'))
            expected.append(QStringLiteral("/Volumes/Media/L%1.fcpbundle").arg(i));
    }
    // Sorted as strings to match the map's key order, so "L13" comes before "L3".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(result.libraries.keys(), expected);
}

TEST(SearchEngineUpdate, ACorpusMadeFromTheLastOneFoldsOnlyChangedLibrariesAndMatchesAFreshBuild) {
    LibraryInfo kept = library("/Volumes/Media/Kept.fcpbundle", "Kept");
    kept.events = {event("Day 1")};
    kept.events[0].clipNames = QList<QString>{"Harbour"};
    LibraryInfo edited = library("/Volumes/Media/Edited.fcpbundle", "Edited");
    edited.events = {event("Day 1")};
    edited.events[0].clipNames = QList<QString>{"Old clip"};
    LibraryInfo renamed = library("/Volumes/Media/Renamed.fcpbundle", "Before");
    LibraryInfo removed = library("/Volumes/Media/Removed.fcpbundle", "Removed");
    // everyArea comes first, so every area's folded text takes part in the comparison below.
    QList<LibraryInfo> first{everyArea(), kept, edited, renamed, removed};
    const QList<MediaEntry2> rows{media("/Volumes/Media/Kept.fcpbundle", "Day 1", "K001.mov"),
                                  media("/Volumes/Media/Edited.fcpbundle", "Day 1", "E001.mov"),
                                  media("/Volumes/Box/x lib.fcpbundle", "x event", "X001.mov")};

    SearchEngine engine;
    // The first prepare folds all 5 libraries.
    engine.prepare(1, first, rows);
    EXPECT_EQ(engine.foldedCount(), 5);

    // As a scan changes the catalogue: unchanged records are copies that share their events.
    QList<LibraryInfo> second = first;
    // A new list gives the edited library new clip texts, while second[0] and second[1] still
    // share their events with first.
    second[2].events[0].clipNames = QList<QString>{"New clip"};
    second[3].name = "After";
    // Removed's text now lives only in the first corpus; a search for "removed" must agree with a
    // fresh build.
    second.removeAt(4);
    LibraryInfo added = library("/Volumes/Media/Added.fcpbundle", "Added");
    added.events = {event("Shoot")};
    second.append(added);
    first.clear(); // the corpus must not need the lists it was first made from

    const SearchEngine::Corpus updated = engine.prepare(2, second, rows);
    // 5 + 3 = 8: everyArea and Kept are reused without folding, and Removed simply goes.
    EXPECT_EQ(engine.foldedCount(), 5 + 3) << "the edited, the renamed and the added library";
    const SearchEngine::Corpus fresh = SearchEngine::build(second, rows);
    for (const QString text : {"x", "harbour", "old clip", "new clip", "before", "after", "removed",
                               "added shoot", "k001", "e001", "x001", "media", "day 1"}) {
        SCOPED_TRACE(text.toStdString());
        // Each text is compared with every area allowed and with only two areas ticked.
        for (const SearchScope& scope :
             {SearchScope(), only({SearchArea::clipNames, SearchArea::libraryName})})
            EXPECT_EQ(SearchEngine::match(updated, SearchQuery(text).folded, scope),
                      SearchEngine::match(fresh, SearchQuery(text).folded, scope));
    }

    // Other media rows, even equal ones, are not the rows the kept texts point into: all anew.
    QList<MediaEntry2> copied;
    for (const MediaEntry2& row : rows)
        copied.append(MediaEntry2{QString(row.libraryID.constData(), row.libraryID.size()), row.entry});
    engine.prepare(3, second, copied);
    // 8 + 5 = 13: every library in second is folded again.
    EXPECT_EQ(engine.foldedCount(), 8 + second.size());
    // A record read afresh, equal but not shared, is folded again too.
    QList<LibraryInfo> reread = second;
    // Rebuilding the event list from iterators makes an equal list that shares no storage with
    // second[1].
    reread[1].events = QList<EventInfo>(second[1].events.cbegin(), second[1].events.cend());
    engine.prepare(4, reread, copied);
    // Only reread[1] is folded again, giving 14 in all.
    EXPECT_EQ(engine.foldedCount(), 8 + second.size() + 1);
}

// What a replaced corpus gives back is judged by its own bytes: the folded texts of libraries a
// newer corpus kept stay with that one, so they must not count.
TEST(SearchEngineUpdate, ACorpusOwnsOnlyTheFoldedTextsNoNewerCorpusKept) {
    QList<LibraryInfo> libraries;
    for (int i = 0; i < 3; ++i) {
        LibraryInfo l =
            library(QStringLiteral("/Volumes/Media/L%1.fcpbundle").arg(i), QStringLiteral("L%1").arg(i));
        l.events = {event("Day 1")};
        l.events[0].clipNames = QList<QString>{QStringLiteral("a clip with a long enough name %1").arg(i)};
        libraries.append(l);
    }
    const QList<MediaEntry2> rows;
    const SearchEngine::Corpus first = SearchEngine::build(libraries, rows);
    // With no newer corpus, first owns all of its bytes, folded texts included.
    const qint64 alone = first->ownBytes();
    EXPECT_GE(alone, first->foldedBytes());

    // The second keeps every library of the first, one apart, whose folded text is new.
    QList<LibraryInfo> changed = libraries;
    changed[1].name = QStringLiteral("Renamed");
    // update keeps the folded blobs of libraries 0 and 2 and folds library 1 anew.
    const SearchEngine::Corpus second = SearchEngine::update(first, changed, rows);
    const qint64 keptFolded = first->libraries[0].blob.capacity() + first->libraries[2].blob.capacity();
    // first now counts its bytes without the two kept blobs, measured by capacity.
    EXPECT_EQ(first->ownBytes(), alone - keptFolded);
    // The second corpus owns at least the new blob of library 1.
    EXPECT_GE(second->ownBytes(), second->libraries[1].blob.size());
}

// Dropping a result empties the caller's copy and counts what went; hits another holder still
// shares are neither counted nor touched.
TEST(SearchResultDrop, CountsWhatGoesAndSparesWhatIsShared) {
    SearchResult result;
    result.id = 7;
    for (int l = 0; l < 200; ++l) {
        // operator[] adds each library, and below each event, on first use.
        SearchResult::Library& library = result.libraries[QStringLiteral("/Volumes/D/L%1.fcpbundle").arg(l)];
        library.hits.append({SearchArea::libraryName, QStringLiteral("L%1").arg(l)});
        for (int e = 0; e < 3; ++e) {
            SearchResult::Event& event = library.events[QStringLiteral("Event %1").arg(e)];
            event.hits.append({SearchArea::keywords, QStringLiteral("keyword %1").arg(e)});
            // Each event gets one project "Cut" holding one projectName hit.
            event.projects[QStringLiteral("Cut")].append({SearchArea::projectName, QStringLiteral("Cut")});
        }
    }
    const qint64 bytes = result.approxBytes();
    // bytes divided by 200 libraries; the check after the drop relies on each library weighing the
    // same.
    const qint64 one = bytes / result.libraries.size(); // every library has the same hits

    // Held elsewhere as a whole: nothing goes, nothing is counted.
    SearchResult shared = result;
    // shared and result hold the same data, so drop frees nothing and returns 0, yet it still
    // empties shared.
    EXPECT_EQ(SearchResult::drop(shared), 0);
    EXPECT_TRUE(shared.libraries.isEmpty());
    EXPECT_EQ(result.libraries.size(), 200);

    // One library's hits still held by a row: they stay whole; the rest goes and is counted.
    const SearchResult::Library kept = result.libraries.first();
    // kept holds library 0's hits, so drop counts only the other 199 libraries.
    EXPECT_EQ(SearchResult::drop(result), bytes - one);
    EXPECT_TRUE(result.libraries.isEmpty());
    EXPECT_EQ(kept.events.size(), 3);
    EXPECT_EQ(kept.events.first().projects.size(), 1);
}

// A hit packs its area with its text's address: every area comes back whole, beside a text
// that is pointed at or owned, through copies, moves and assignments.
TEST(SearchHitPacking, KeepsEveryAreaAndItsTextThroughCopiesAndMoves) {
    const QString kept = QStringLiteral("kept ") + QString::number(7);
    // Loops over the areas allSearchAreas returns, so each of them is tried in every packing
    // below.
    for (const SearchArea area : allSearchAreas()) {
        const QString name = rawValue(area);
        // Makes a hit four ways: pointing at kept, owning a text, and pointing at kept with the
        // third argument false or true. marked and repeats are then compared as made.
        for (const SearchHit& made : {SearchHit(area, &kept), SearchHit(area, QStringLiteral("own ") + name),
                                      SearchHit(area, &kept, false), SearchHit(area, &kept, true)}) {
            const QString text = made.text();
            SearchHit copy = made;
            EXPECT_EQ(copy.area(), area) << name.toStdString();
            EXPECT_EQ(copy.text(), text) << name.toStdString();
            SearchHit moved = std::move(copy);
            EXPECT_EQ(moved.area(), area) << name.toStdString();
            EXPECT_EQ(moved.text(), text) << name.toStdString();
            EXPECT_EQ(moved.marked(), made.marked()) << name.toStdString();
            EXPECT_EQ(moved.repeats(), made.repeats()) << name.toStdString();
            // Starts from an owned hit of another area, so the assignment must overwrite both the
            // area and the text.
            SearchHit assigned(SearchArea::fcpVersion, "other");
            assigned = moved;
            EXPECT_EQ(assigned, made) << name.toStdString();
            // Equal hits must also hash alike.
            EXPECT_EQ(qHash(assigned), qHash(made)) << name.toStdString();
        }
        // Only a pointed-at text is shared: a hit's own text is copied with it.
        const SearchHit pointed(area, &kept);
        // A copy of a pointing hit returns the very QString it points at.
        EXPECT_EQ(&SearchHit(pointed).text(), &kept);
        const SearchHit owned(area, kept);
        // A copy of an owning hit returns its own QString, not the original's.
        EXPECT_NE(&SearchHit(owned).text(), &owned.text());
    }
    EXPECT_EQ(SearchHit().area(), SearchArea::libraryName);
    EXPECT_TRUE(SearchHit().text().isEmpty());
}
