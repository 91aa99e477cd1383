/*
 * Checks how LibraryReader pulls tag data out of event and project databases: keyword counts,
 * marker names, share tags from sequences, and the search text of clip names, notes, camera data
 * and roles. Each table-driven test builds an event through LibraryBuilder with a Build callback,
 * writes its database to a fresh folder, opens it read-only and compares the reader's output with
 * expected lists. SCOPED_TRACE tags each failure with the case name. Malformed rows, blobs that do
 * not decode and damaged databases are mixed in with good rows to pin down what gets skipped and
 * what is still read.
 */
#include "Catalogue/Reader/LibraryReader.h"
#include "Catalogue/Records/EventInfo.h"
#include "Tests/Fixtures/CollectionRow.h"
#include "Tests/Fixtures/FixtureDatabase.h"
#include "Tests/Fixtures/FixtureReadBack.h"
#include "Tests/Fixtures/KeyedArchiveWriter.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Fixtures/PlistValue.h"
#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace pellimor::test {
namespace {

using fixtures::CollectionRow;
using fixtures::FixtureDatabase;
using fixtures::LibraryBuilder;
using fixtures::PlistValue;
using Role = CollectionRow::Role;
using Event = LibraryBuilder::Event;
using Build = std::function<void(Event&)>;

// Writes the event's database into a folder of its own and opens it the way the reader does.
LibraryReader::Database openEvent(const Event& event) {
    // A folder from TestEnv::freshDir is taken on each call, and the file gets the same name a
    // project database has inside a written library bundle.
    const QString path = QDir(TestEnv::freshDir("tags")).filePath("CurrentVersion.fcpevent");
    event.database.write(path);
    // The handle may be empty if the open fails; callers check it, and the damaged-database test
    // passes an empty handle's get() on purpose.
    return LibraryReader::openReadOnly(path);
}

// Every event is named "Day 1" before the callback runs, the same name searchTextOf puts in its
// EventInfo.
Event eventOf(const Build& build) {
    Event event;
    event.name = "Day 1";
    build(event);
    return event;
}

// The defaults match an event read, with definitions included and a marker cap of 300; the project
// test calls readTags itself with false and 200.
TagData tagsOf(const Build& build, bool includeDefinitions = true, int markerCap = 300) {
    const LibraryReader::Database db = openEvent(eventOf(build));
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros need a void function; a
    // failed open is reported and the read still runs on the null handle.
    EXPECT_TRUE(db) << "the fixture database does not open";
    // The Database handle owns what get() returns and lives until this function returns, after
    // readTags has built the TagData.
    return LibraryReader::readTags(db.get(), includeDefinitions, markerCap);
}

EventInfo searchTextOf(const Build& build) {
    const LibraryReader::Database db = openEvent(eventOf(build));
    EXPECT_TRUE(db) << "the fixture database does not open";
    // Starts from a default EventInfo, so every list checked afterwards comes from this one read.
    EventInfo info;
    info.name = "Day 1";
    LibraryReader::fillSearchText(info, db.get());
    return info;
}

// QMap iterates in key order, so maps with equal entries give equal text whatever order they were
// filled in, and a failed comparison prints the whole map; {"A-Cam":2, "B-Roll":1} gives "A-Cam=2,
// B-Roll=1".
QString describe(const QMap<QString, qint64>& map) {
    QStringList parts;
    for (auto it = map.begin(); it != map.end(); ++it)
        parts << it.key() + "=" + QString::number(it.value());
    return parts.join(", ");
}

// Pads numbers to four digits so names sort the same by text as by number: numbered("Marker ", 3)
// gives "Marker 0001", "Marker 0002", "Marker 0003". That order holds only up to 9999.
QStringList numbered(const QString& stem, int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << stem + QString::number(i).rightJustified(4, '0');
    return names;
}

// A keyword range whose "keywords" holds whatever the test gives, wrong kinds included.
CollectionRow keywordRangeOf(const PlistValue& keywords) {
    // Puts the keywords under "metadata", the nesting the reader looks in; other cases build rows
    // that leave this nesting out.
    return CollectionRow::withMetadata(
        "FFAnchoredKeywordMarker",
        PlistValue::dict({{"metadata", PlistValue::dict({{"keywords", keywords}})}}));
}

// An "FFMediaEventProject" row whose "roleSetData" holds exactly these bytes.
CollectionRow roleSetBytes(const QByteArray& bytes) {
    // Lets role tests hand in raw archive bytes, malformed ones included, without going through
    // the builder's roles().
    return CollectionRow::withMetadata("FFMediaEventProject", PlistValue::dict({{"roleSetData", bytes}}));
}

// ---- Keywords ----------------------------------------------------------------------------

struct KeywordCase {
    const char* name;
    Build build;
    QMap<QString, qint64> expected;
    // When false, readTags is asked to leave out keyword definitions, so a defined keyword that
    // tags nothing disappears instead of counting 0.
    bool includeDefinitions = true;
};

// Keywords match regardless of letter case and Unicode normalization, and the first spelling met
// is kept. Definitions add a keyword at 0 and each range adds 1 to every keyword it holds.
// Analysis keywords lose the "FFOrganizer" prefix, are split at each lower-to-upper change and get
// " (auto)" appended; plain keywords with the same text stay separate.
TEST(LibraryTagsTest, CountsKeywords) {
    const KeywordCase cases[] = {
        {"definitions that differ in case are one keyword, spelled as first met",
         [](Event& e) {
             // "Interview" and "interview" merge into one definition worth 0, spelled as met
             // first; the two "INTERVIEW" ranges then give Interview=2.
             e.keyword("Interview")
                 .keyword("interview")
                 .keywordRange({"INTERVIEW"})
                 .keywordRange({"INTERVIEW"});
         },
         {{"Interview", 2}}},
        {"a defined keyword nothing is tagged with counts 0",
         [](Event& e) { e.keyword("Drone").keywordRange({"Sunset"}); },
         {{"Drone", 0}, {"Sunset", 1}}},
        {"without definitions only tagged keywords count",
         [](Event& e) { e.keyword("Drone").keywordRange({"Sunset"}); },
         {{"Sunset", 1}},
         false},
        {"uses are counted across markers, each marker's keywords once each",
         [](Event& e) {
             // "A-Cam" and "a-cam" sit in different markers, so the merged keyword counts 2.
             e.keywordRange({"A-Cam", "Interview"}).keywordRange({"a-cam"}).keywordRange({"B-Roll"});
         },
         {{"A-Cam", 2}, {"Interview", 1}, {"B-Roll", 1}}},
        {"analysis keywords are reworded, plain ones with the same text are not",
         [](Event& e) {
             // "WideShot" in two analysis ranges gives "Wide Shot (auto)"=2, while the plain range
             // keeps "FFOrganizerOnePerson" and "WideShot" exactly as written, each at 1.
             e.analysisKeywordRange({"FFOrganizerOnePerson", "WideShot"})
                 .analysisKeywordRange({"WideShot"})
                 .keywordRange({"FFOrganizerOnePerson", "WideShot"});
         },
         {{"One Person (auto)", 1}, {"Wide Shot (auto)", 2}, {"FFOrganizerOnePerson", 1}, {"WideShot", 1}}},
        {"analysis rewording splits every lower-upper pair only",
         [](Event& e) {
             // "FFOrganizerGroupOfPEOPLE" drops the prefix and splits only where a lower-case
             // letter meets an upper-case one, giving "Group Of PEOPLE"; "closeUpShot" keeps its
             // lower-case start, and "ALLCAPS" has no such pair and stays whole.
             e.analysisKeywordRange({"FFOrganizerGroupOfPEOPLE", "closeUpShot", "ALLCAPS"});
         },
         {{"Group Of PEOPLE (auto)", 1}, {"close Up Shot (auto)", 1}, {"ALLCAPS (auto)", 1}}},
        {"keywords archived as a set count like a list",
         [](Event& e) {
             // These markers archive their keywords as a set, and the counts come out as they
             // would for a list.
             e.row(CollectionRow::keywordMarker({"Beach", "Sunset"}, true))
                 .row(CollectionRow::analysisKeywordMarker({"FFOrganizerManyPeople"}, true));
         },
         {{"Beach", 1}, {"Sunset", 1}, {"Many People (auto)", 1}}},
        {"a composed and a decomposed é are one keyword",
         [](Event& e) { e.keyword("Caf\u00e9").keywordRange({"Cafe\u0301"}).keywordRange({"CAF\u00c9"}); },
         {{"Caf\u00e9", 2}}},
        {"empty and non-text keywords are skipped",
         [](Event& e) {
             // The empty definition, the numeric "name" and the empty, numeric and boolean list
             // entries are all skipped; "Kept" has no definition and counts once from its range.
             e.keyword("")
                 .row(CollectionRow::withMetadata("FFMediaEventKeyword", PlistValue::dict({{"name", 7}})))
                 .row(keywordRangeOf(PlistValue::array({"", 5, true, "Kept"})));
         },
         {{"Kept", 1}}},
        {"a keyword range without metadata, or with keywords that are not a list, gives nothing",
         [](Event& e) {
             // Keywords placed directly in the row without "metadata", a plain text where a list
             // belongs, and a "metadata" that is text all give nothing; the later good range is
             // still read.
             e.row(CollectionRow::withMetadata(
                       "FFAnchoredKeywordMarker",
                       PlistValue::dict({{"keywords", PlistValue::strings({"Loose"})}})))
                 .row(keywordRangeOf("Single"))
                 .row(CollectionRow::withMetadata("FFAnchoredKeywordMarker",
                                                  PlistValue::dict({{"metadata", "text"}})))
                 .keywordRange({"Kept"});
         },
         {{"Kept", 1}}},
        {"blobs that do not decode are skipped, the rest is read",
         [](Event& e) {
             // Text that is no archive, ten bytes that start like a binary plist, and a plist
             // holding only {"a": 1} are each skipped; "Kept" then counts 0 from its definition
             // plus 1 from its range.
             e.row(CollectionRow::withBlob("FFMediaEventKeyword", "not an archive"))
                 .row(CollectionRow::withBlob("FFAnchoredKeywordMarker", QByteArray("bplist00\x01\x02", 10)))
                 .row(CollectionRow::withBlob("FFAnchoredKeywordMarker", fixtures::KeyedArchiveWriter::plist(
                                                                             PlistValue::dict({{"a", 1}}))))
                 .keyword("Kept")
                 .keywordRange({"Kept"});
         },
         {{"Kept", 1}}},
        {"archives written as XML read the same",
         [](Event& e) {
             // The XML definition "Xml" and the XML range "xml" merge, giving Xml=1: 0 from the
             // definition and 1 from the range.
             e.row(CollectionRow::keyword("Xml").asXml()).row(CollectionRow::keywordMarker({"xml"}).asXml());
         },
         {{"Xml", 1}}},
    };
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TagData tags = tagsOf(c.build, c.includeDefinitions);
        EXPECT_EQ(describe(tags.keywords), describe(c.expected));
        // Fixtures holding only keywords must leave marker names and share tags empty, so keyword
        // rows never leak into the other lists.
        EXPECT_TRUE(tags.markerNames.isEmpty());
        EXPECT_TRUE(tags.metaTags.isEmpty());
    }
}

// ---- Markers -----------------------------------------------------------------------------

struct MarkerCase {
    const char* name;
    Build build;
    // Passed to readTags as the marker cap; distinct names past it are dropped.
    int cap;
    QStringList expected;
};

// Marker names are deduplicated case-sensitively but regardless of normalization, sorted by code
// point, and cut off after cap distinct names.
TEST(LibraryTagsTest, ListsMarkerNames) {
    // What 300 and 200 distinct names leave after the cap; numbered's padding makes these lists
    // already sorted.
    const QStringList full300 = numbered("Marker ", 300);
    const QStringList full200 = numbered("Marker ", 200);
    const MarkerCase cases[] = {
        {"the 301st distinct name is dropped at cap 300",
         [](Event& e) {
             // With 301 distinct names, the last one, "Marker 0301", falls past the cap.
             for (const QString& name : numbered("Marker ", 301))
                 e.marker(name);
         },
         300, full300},
        {"repeated names count once towards the cap",
         [](Event& e) {
             const QStringList names = numbered("Marker ", 301);
             // 299 distinct names and then five repeats of the first; if repeats took room, both
             // "Marker 0300" and "Marker 0301" would be cut instead of only the last.
             for (int i = 0; i < 299; ++i)
                 e.marker(names[i]);
             for (int i = 0; i < 5; ++i)
                 e.marker(names[0]);
             e.marker(names[299]).marker(names[300]);
         },
         300, full300},
        {"a project's cap of 200",
         [](Event& e) {
             for (const QString& name : numbered("Marker ", 250))
                 e.marker(name);
         },
         200, full200},
        {"ascending by code points: upper case first, characters beyond U+FFFF last",
         [](Event& e) {
             // The expected order is B (0x42), Z, a, b, é (0xE9), U+FF21 and then U+1F600.
             // Ordering by UTF-16 code units would put the emoji, stored as surrogates from
             // 0xD83D, before U+FF21.
             for (const char* name : {"b", "\U0001F600 Laugh", "\uFF21 wide", "a", "B", "\u00e9", "Z"})
                 e.marker(QString::fromUtf8(name));
         },
         300,
         {"B", "Z", "a", "b", "\u00e9", "\uFF21 wide", "\U0001F600 Laugh"}},
        {"a composed and a decomposed é are one marker",
         [](Event& e) { e.marker("Caf\u00e9").marker("Cafe\u0301"); },
         300,
         {"Caf\u00e9"}},
        {"empty and non-text names, and undecodable blobs, are not markers",
         [](Event& e) {
             // The empty name, the number, the list and the blob that does not decode are each
             // dropped, and only "Kept" remains.
             e.marker("")
                 .row(CollectionRow::timeMarker(42))
                 .row(CollectionRow::timeMarker(PlistValue::strings({"In a list"})))
                 .row(CollectionRow::withBlob("FFAnchoredTimeMarker", "garbage"))
                 .marker("Kept");
         },
         300,
         {"Kept"}},
        {"keyword ranges are not markers and markers are not keywords",
         [](Event& e) { e.marker("Intro").keywordRange({"Intro"}); },
         300,
         {"Intro"}},
        {"a cap of 0 lists none", [](Event& e) { e.marker("One"); }, 0, {}},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only markerNames is compared; the keyword counts of the same fixture are not checked
        // here.
        EXPECT_EQ(tagsOf(c.build, true, c.cap).markerNames, c.expected);
    }
}

// A project's database inside a written library is read like an event's, giving keywords, markers
// and its sequence's share tags.
TEST(LibraryTagsTest, ReadsProjectDatabasesLikeEvents) {
    LibraryBuilder lib("Tags");
    LibraryBuilder::Project& project = lib.event("Day 1").project("Main Edit");
    project.keywordRange({"Interview"}).keywordRange({"interview"}).marker("Chapter 1");
    // "Final, client" splits into two tags, which the case-blind sort puts as "client", "Final".
    project.sequence({.shareTags = PlistValue("Final, client")});
    const QString bundle = lib.write(TestEnv::freshDir("project-tags"));

    // The path runs bundle, event name, project name, then the database file, matching where
    // LibraryBuilder::write puts it.
    const LibraryReader::Database db =
        LibraryReader::openReadOnly(bundle + "/Day 1/Main Edit/CurrentVersion.fcpevent");
    // ASSERT ends the test here, so readTags never runs on a failed open.
    ASSERT_TRUE(db);
    // No definitions and the project cap of 200; the two ranges merge to Interview=2.
    const TagData tags = LibraryReader::readTags(db.get(), false, 200);
    EXPECT_EQ(describe(tags.keywords), "Interview=2");
    EXPECT_EQ(tags.markerNames, QStringList{"Chapter 1"});
    EXPECT_EQ(tags.metaTags, (QStringList{"client", "Final"}));
}

// ---- Share tags --------------------------------------------------------------------------

struct ShareTagCase {
    const char* name;
    // The raw value given to shareTagList: a text, a list of mixed values, or a kind that yields
    // no tags.
    QVariant value;
    QStringList expected;
};

// shareTagList splits texts on commas, trims whitespace, and drops empty pieces and repeats that
// differ only in case or normalization, keeping the first spelling. The sort ignores case, places
// accented letters next to their base letter and compares digits as characters, so "Take 10" comes
// before "Take 9".
TEST(LibraryTagsTest, SplitsShareTags) {
    const ShareTagCase cases[] = {
        {"split, trimmed, the repeat dropped, sorted",
         QVariantList{"desert,  Battery ,desert"},
         {"Battery", "desert"}},
        {"a plain text", QString("solo"), {"solo"}},
        {"no value", QVariant(), {}},
        {"empty pieces dropped, a repeat in other case dropped, first spelling wins",
         QString("a, b ,,A"),
         {"a", "b"}},
        {"line breaks and tabs are trimmed; blank pieces dropped", QString("\n tag \t,  ,\r\n"), {"tag"}},
        {"repeats across the texts of a list", QVariantList{"Beach", "beach, Sun"}, {"Beach", "Sun"}},
        {"list elements that are not text are ignored",
         QVariantList{"x", 5, QVariantList{"nested"}, "y"},
         {"x", "y"}},
        {"a number is no tag", 5, {}},
        {"a map is no tag", QVariantMap{{"tag", "x"}}, {}},
        {"letter case is ignored in the order", QString("b,A,C"), {"A", "b", "C"}},
        {"accented letters sort beside their base letter",
         QString("Zebra,\u00c9clair,Eclair,eclair"),
         {"Eclair", "\u00c9clair", "Zebra"}},
        {"numbers compare as characters", QString("Take 9,Take 10"), {"Take 10", "Take 9"}},
        {"a composed and a decomposed é are one tag", QVariantList{"Caf\u00e9", "cafe\u0301"}, {"Caf\u00e9"}},
    };
    for (const ShareTagCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case calls shareTagList directly, without a database.
        EXPECT_EQ(LibraryReader::shareTagList(c.value), c.expected);
    }
}

// Share tags of every sequence are pooled and deduplicated across sequences in text, list and set
// form; a key outside "metadata" and a blob that does not decode add nothing.
TEST(LibraryTagsTest, GathersShareTagsOfEverySequence) {
    const TagData tags = tagsOf([](Event& e) {
        e.sequence({.shareTags = PlistValue("Beach, sun")})
            .sequence({.shareTags = PlistValue::strings({"SUN", "Travel"})})
            .sequence({.shareTags = PlistValue::set({"beach", "archive"})})
            .sequence({.displayName = PlistValue("No tags")})
            .row(CollectionRow::withMetadata("FFAnchoredSequence",
                                             PlistValue::dict({{"FFShareTagsKey", "Outside metadata"}})))
            .row(CollectionRow::withBlob("FFAnchoredSequence", "garbage"));
    });
    // "SUN" repeats the earlier "sun" and "beach" repeats "Beach", so the first spellings stay and
    // the case-blind sort gives archive, Beach, sun, Travel.
    EXPECT_EQ(tags.metaTags, (QStringList{"archive", "Beach", "sun", "Travel"}));
    EXPECT_TRUE(tags.keywords.isEmpty());
    EXPECT_TRUE(tags.markerNames.isEmpty());
}

// selfTestShareTags must return true and print nothing; gtest's CaptureStdout collects whatever it
// writes until GetCapturedStdout is called.
TEST(LibraryTagsTest, SelfTestPassesSilently) {
    testing::internal::CaptureStdout();
    const bool passed = LibraryReader::selfTestShareTags();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(passed);
    EXPECT_EQ(printed, "");
}

// ---- Clip names, notes, camera data -------------------------------------------------------

struct SearchTextCase {
    const char* name;
    Build build;
    // Each case states all three lists, and an empty list means present but with nothing in it.
    QStringList clipNames;
    QStringList notes;
    QStringList cameraInfo;
};

// fillSearchText gathers clip and sequence names, notes and camera data into separate trimmed,
// deduplicated and sorted lists, and sets tagsVersion to 5. Names sort with case ignored and
// numbers compared by value, so "clip 2" comes before "Clip 10".
TEST(LibraryTagsTest, FillsClipNamesNotesAndCameraData) {
    const SearchTextCase cases[] = {
        {"\"Untitled\" and blank names dropped, blanks and control characters trimmed",
         [](Event& e) {
             // "Untitled" and " Untitled " both trim to the exact name and are dropped, the two
             // blank names vanish, and "Zoom" loses the invisible and control characters around
             // it; "Untitled 2" stays because only the exact name is dropped.
             e.clip("Untitled")
                 .clip("   ")
                 .clip("\t\n")
                 .clip("  Interview A  ")
                 .clip("\u200B\x07Zoom\u00a0\n")
                 .clip(" Untitled ")
                 .clip("Untitled 2");
         },
         {"Interview A", "Untitled 2", "Zoom"},
         {},
         {}},
        {"Finder-like order: numbers by value, case ignored",
         [](Event& e) { e.clip("Clip 10").clip("clip 2").clip("Clip 9").clip("apple").clip("Banana"); },
         {"apple", "Banana", "clip 2", "Clip 9", "Clip 10"},
         {},
         {}},
        {"a name is listed once; a composed and a decomposed é are one name",
         [](Event& e) { e.clip("Take").clip("Take").clip("Caf\u00e9").clip("Cafe\u0301"); },
         {"Caf\u00e9", "Take"},
         {},
         {}},
        {"clips and sequences give names, notes and reels",
         [](Event& e) {
             // The clip's notes are trimmed to "Check focus" and its reel goes into cameraInfo;
             // the sequence adds a name but no notes.
             e.clip({.displayName = PlistValue("Beach"),
                     .notes = PlistValue(" Check focus "),
                     .reel = PlistValue("Reel 7")})
                 .sequence({.displayName = PlistValue("Main Edit")});
         },
         {"Beach", "Main Edit"},
         {"Check focus"},
         {"Reel 7"}},
        {"a media representation gives its codec and camera keys only",
         [](Event& e) {
             // All six camera fields land in cameraInfo, sorted; the extra media-representation
             // row's display name, notes and reel are ignored.
             e.camera({.videoCodecName = PlistValue("Apple ProRes 422"),
                       .cameraName = PlistValue("A-Cam"),
                       .make = PlistValue("Sony"),
                       .model = PlistValue("FX6"),
                       .lens = PlistValue("FE 24-70"),
                       .reel = PlistValue("R001")})
                 .row(CollectionRow::withMetadata(
                     "FFMediaRep",
                     PlistValue::dict(
                         {{"displayName", "Not a clip"},
                          {"metadata", PlistValue::dict({{"com.apple.proapps.studio.notes", "No"},
                                                         {"reel", "Not camera data"}})}})));
         },
         {},
         {},
         {"A-Cam", "Apple ProRes 422", "FE 24-70", "FX6", "R001", "Sony"}},
        {"an event project gives neither a name nor notes",
         [](Event& e) {
             // An event project's displayName, notes and reel add nothing, though the same keys on
             // a clip would.
             e.row(CollectionRow::withMetadata(
                 "FFMediaEventProject",
                 PlistValue::dict({{"displayName", "Project"},
                                   {"metadata", PlistValue::dict({{"com.apple.proapps.studio.notes", "P"},
                                                                  {"reel", "P reel"}})}})));
         },
         {},
         {},
         {}},
        {"values that are not text are skipped",
         [](Event& e) {
             // Number, list, boolean, data and real values are each skipped, leaving all three
             // lists present but empty.
             e.clip({.displayName = PlistValue(12),
                     .notes = PlistValue::strings({"in a list"}),
                     .reel = PlistValue(true)})
                 .camera({.videoCodecName = PlistValue(QByteArray("codec")), .cameraName = PlistValue(3.5)});
         },
         {},
         {},
         {}},
        {"rows that do not decode or whose root is not a map are skipped",
         [](Event& e) {
             // A blob that does not decode, a root that is a list and a root that is text are each
             // skipped without stopping the read of the later clip.
             e.row(CollectionRow::withBlob("FFAnchoredCollection", "garbage"))
                 .row(CollectionRow::withMetadata("FFAnchoredCollection", PlistValue::strings({"Listed"})))
                 .row(CollectionRow::withMetadata("FFAnchoredCollection", "Plain text root"))
                 .clip("Kept");
         },
         {"Kept"},
         {},
         {}},
        {"a metadata value that is not a map reads as empty",
         [](Event& e) {
             // A text "metadata" reads as an empty map, so the displayName beside it still counts.
             e.row(CollectionRow::withMetadata(
                 "FFAnchoredCollection", PlistValue::dict({{"displayName", "Named"}, {"metadata", "x"}})));
         },
         {"Named"},
         {},
         {}},
    };
    for (const SearchTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EventInfo info = searchTextOf(c.build);
        // Every read sets tagsVersion to 5 and fills each list, roles included, with a list even
        // when it finds nothing.
        EXPECT_EQ(info.tagsVersion, std::optional<qint64>(5));
        EXPECT_EQ(info.clipNames, std::optional<QStringList>(c.clipNames));
        EXPECT_EQ(info.notes, std::optional<QStringList>(c.notes));
        EXPECT_EQ(info.cameraInfo, std::optional<QStringList>(c.cameraInfo));
        EXPECT_EQ(info.roles, std::optional<QStringList>(QStringList{}));
    }
}

struct CapCase {
    const char* name;
    std::function<void(Event&, const QString&)> add;
    int cap;
    // value_or with "absent" makes an unset list fail visibly instead of passing as an empty list.
    std::function<QStringList(const EventInfo&)> list;
};

// The caps are 2000 clip names, 300 notes, 200 camera values and 200 roles. Each case adds cap+1
// distinct texts, the first one twice, and expects exactly the first cap of them.
TEST(LibraryTagsTest, StopsEachListAtItsCap) {
    const CapCase cases[] = {
        {"clip names", [](Event& e, const QString& t) { e.clip(t); }, 2000,
         [](const EventInfo& i) { return i.clipNames.value_or(QStringList{"absent"}); }},
        {"notes", [](Event& e, const QString& t) { e.clip({.notes = PlistValue(t)}); }, 300,
         [](const EventInfo& i) { return i.notes.value_or(QStringList{"absent"}); }},
        {"camera data", [](Event& e, const QString& t) { e.camera({.cameraName = PlistValue(t)}); }, 200,
         [](const EventInfo& i) { return i.cameraInfo.value_or(QStringList{"absent"}); }},
        {"roles", [](Event& e, const QString& t) { e.roles({Role{t}}); }, 200,
         [](const EventInfo& i) { return i.roles.value_or(QStringList{"absent"}); }},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With cap 200 the texts run "Text 0001" to "Text 0201", and "Text 0201" must be dropped;
        // padding keeps the order of adding and the sorted order the same.
        const QStringList texts = numbered("Text ", c.cap + 1);
        const EventInfo info = searchTextOf([&](Event& e) {
            // A repeat of a kept text while the list is not yet full takes no room.
            c.add(e, texts[0]);
            for (const QString& text : texts)
                c.add(e, text);
        });
        EXPECT_EQ(c.list(info), texts.first(c.cap));
    }
}

// ---- Roles -------------------------------------------------------------------------------

struct RoleCase {
    const char* name;
    Build build;
    QStringList expected;
};

// Custom roles come from every role set. A top-level name that matches a built-in role in any
// case, after trimming, is dropped, but sub-roles are never compared with built-ins. Blank and
// "Untitled" names are left out, each name appears once, and the list is sorted with case ignored.
TEST(LibraryTagsTest, ListsCustomRoles) {
    const RoleCase cases[] = {
        {"a built-in role is dropped by its lower case; its custom sub-roles are kept",
         [](Event& e) {
             // "Dialogue" is built in and dropped, yet its sub-roles "Dialogue-1" and "Boom" stay,
             // along with the top-level "Interviews".
             e.roles({Role{"Dialogue", {Role{"Dialogue-1"}, Role{"Boom"}}}, Role{"Interviews"}});
         },
         {"Boom", "Dialogue-1", "Interviews"}},
        {"every built-in name in any case, sub-roles never compared with them",
         [](Event& e) {
             // Twelve built-in names, each with a "<name> Sub" child, leave only the children;
             // "Custom" adds its own name and its child "Music", which stays because it is a
             // sub-role.
             std::vector<Role> roles;
             for (const char* name : {"Video", "TITLES", "dialogue", "Music", "Effects", "Adjustments",
                                      "Subtitles", "MixedRoleGroups", "ITT", "SRT", "CEA-608", "Captions"})
                 roles.push_back(Role{name, {Role{QString(name) + " Sub"}}});
             roles.push_back(Role{"Custom", {Role{"Music"}}});
             e.roles(roles);
         },
         {"Adjustments Sub", "Captions Sub", "CEA-608 Sub", "Custom", "dialogue Sub", "Effects Sub",
          "ITT Sub", "MixedRoleGroups Sub", "Music", "Music Sub", "SRT Sub", "Subtitles Sub", "TITLES Sub",
          "Video Sub"}},
        {"a built-in name padded with blanks is still built in",
         [](Event& e) {
             // " Music\n" trims to a built-in name and is dropped, while "Music Stems " is trimmed
             // and kept.
             e.roles({Role{" Music\n"}, Role{"Music Stems "}});
         },
         {"Music Stems"}},
        {"clips, sequences and the event project all carry role sets; each role once",
         [](Event& e) {
             // "Interviews" from the clip and the sequence appears once; the built-in "Effects" is
             // dropped but its sub-role "Foley" stays.
             e.clip({.displayName = PlistValue("A"), .roles = std::vector<Role>{Role{"Interviews"}}})
                 .sequence({.roles = std::vector<Role>{Role{"Score"}, Role{"Interviews"}}})
                 .roles({Role{"Effects", {Role{"Foley"}}}});
         },
         {"Foley", "Interviews", "Score"}},
        {"blank and \"Untitled\" role names are not listed",
         [](Event& e) {
             // The blank name and the "Untitled" parent are dropped, but the parent's sub-roles
             // are still read, so "Ambience" is listed.
             e.roles({Role{"  "}, Role{"Untitled", {Role{"Untitled"}, Role{" \t"}, Role{"Ambience"}}}});
         },
         {"Ambience"}},
        {"a role name that is not text is skipped, its sub-roles are kept",
         [](Event& e) {
             // The role named by a number is skipped but its sub-role "Sub A" is kept, and the
             // data name is skipped. A text "subRoles" gives no children, a plain text element is
             // no role, and a nameless role's text sub-role adds nothing.
             e.row(roleSetBytes(fixtures::KeyedArchiveWriter::archive(PlistValue::array(
                 {PlistValue::object("FFRole", {{"name", 5},
                                                {"subRoles", PlistValue::array({PlistValue::object(
                                                                 "FFRole", {{"name", "Sub A"}})})}}),
                  PlistValue::object("FFRole", {{"name", QByteArray("bytes")}}),
                  PlistValue::object("FFRole", {{"name", "Named"}, {"subRoles", "not a list"}}),
                  PlistValue("plain text element"),
                  PlistValue::object("FFRole",
                                     {{"subRoles", PlistValue::array({PlistValue("text sub-role")})}})}))));
         },
         {"Named", "Sub A"}},
        // Final Cut Pro keeps a role set under "mainRoles" (the builder's shape); an archive
        // with a root of its own is read by it.
        {"a role set under \"root\"",
         [](Event& e) {
             // The last argument stores the role list under the archive's top key "root" instead
             // of the builder's usual "mainRoles".
             e.row(roleSetBytes(
                 CollectionRow::roleSetData({Role{"Score"}}, fixtures::PlistFormat::Binary, "root")));
         },
         {"Score"}},
        {"a role set in XML under \"mainRoles\"",
         [](Event& e) {
             e.row(roleSetBytes(CollectionRow::roleSetData({Role{"Score"}}, fixtures::PlistFormat::Xml)));
         },
         {"Score"}},
        {"\"root\" before \"mainRoles\"",
         [](Event& e) {
             // The archive holds both keys, with "root" pointing at the real role list and
             // "mainRoles" at an empty list; getting "From Root" shows that "root" wins.
             fixtures::KeyedArchiveWriter::Parts parts =
                 fixtures::KeyedArchiveWriter::flatten(CollectionRow::roleArchiveRoot({Role{"From Root"}}));
             // The empty list is appended last, so its index is the current object count and the
             // root's UID stays valid.
             const qint64 other = qint64(parts.objects.size());
             parts.objects.push_back(PlistValue::array({}));
             e.row(roleSetBytes(fixtures::KeyedArchiveWriter::rawArchive(
                 parts.objects, PlistValue::dict({{"mainRoles", PlistValue::uid(other)},
                                                  {"root", PlistValue::uid(parts.root)}}))));
         },
         {"From Root"}},
        {"a role set under any other key gives nothing",
         [](Event& e) {
             // A role set under "roles" is not found, and "Kept" from the ordinary role set shows
             // the read carried on.
             e.row(roleSetBytes(
                       CollectionRow::roleSetData({Role{"Lost"}}, fixtures::PlistFormat::Binary, "roles")))
                 .roles({Role{"Kept"}});
         },
         {"Kept"}},
        {"role data that is not an archive of a list gives nothing",
         [](Event& e) {
             // Bytes that are no archive, an archive whose root is one role rather than a list,
             // and "roleSetData" stored as text all give nothing.
             e.row(roleSetBytes("garbage"))
                 .row(roleSetBytes(fixtures::KeyedArchiveWriter::archive(
                     PlistValue::object("FFRole", {{"name", "Lonely"}}))))
                 .row(CollectionRow::withMetadata("FFMediaEventProject",
                                                  PlistValue::dict({{"roleSetData", "text, not data"}})))
                 .roles({Role{"Kept"}});
         },
         {"Kept"}},
        {"a role set that refers back to itself ends",
         [](Event& e) {
             // $objects: the root list, a role whose sub-roles hold the role itself and the root.
             const std::vector<PlistValue> objects = {
                 "$null",
                 PlistValue::dict({{"NS.objects", PlistValue::array({PlistValue::uid(2)})},
                                   {"$class", PlistValue::uid(5)}}),
                 PlistValue::dict({{"name", PlistValue::uid(3)},
                                   {"subRoles", PlistValue::uid(4)},
                                   {"$class", PlistValue::uid(6)}}),
                 "Loop",
                 PlistValue::dict(
                     {{"NS.objects", PlistValue::array({PlistValue::uid(2), PlistValue::uid(1)})},
                      {"$class", PlistValue::uid(5)}}),
                 PlistValue::dict(
                     {{"$classname", "NSArray"}, {"$classes", PlistValue::strings({"NSArray", "NSObject"})}}),
                 PlistValue::dict(
                     {{"$classname", "FFRole"}, {"$classes", PlistValue::strings({"FFRole", "NSObject"})}}),
             };
             // Root UID 1 is the list, and object 2 is the role, whose sub-roles (object 4) point
             // back to 2 and 1; the test expects the read to end and list "Loop" once.
             e.row(roleSetBytes(fixtures::KeyedArchiveWriter::rawArchive(
                 objects, PlistValue::dict({{"root", PlistValue::uid(1)}}))));
         },
         {"Loop"}},
        {"thousands of roles stop at the cap",
         [](Event& e) {
             // 5000 roles with one sub-role each; the sorted list puts each role beside its
             // sub-role, and the cap of 200 keeps roles 1 to 100 with their subs.
             std::vector<Role> roles;
             for (const QString& name : numbered("Role ", 5000))
                 roles.push_back(Role{name, {Role{name + " sub"}}});
             e.roles(roles);
         },
         [] {
             // Built in the reader's sorted order: "Role 0001", "Role 0001 sub", "Role 0002", and
             // so on.
             QStringList expected;
             for (const QString& name : numbered("Role ", 100))
                 expected << name << name + " sub";
             return expected;
         }()},
    };
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EventInfo info = searchTextOf(c.build);
        // The whole optional is compared, so an unset roles list fails even where an empty list is
        // expected.
        EXPECT_EQ(info.roles, std::optional<QStringList>(c.expected));
    }
}

// ---- Databases that cannot be read --------------------------------------------------------

TEST(LibraryTagsTest, UnreadableDatabasesGiveEmptyListsAndTheTagVersion) {
    using Damage = FixtureDatabase::Damage;
    // Every damage kind is applied to the same fixture; only Missing is required to fail the open,
    // and every kind must yield empty results.
    for (const Damage damage :
         {Damage::Missing, Damage::NotSQLite, Damage::Empty, Damage::NoTables, Damage::Truncated}) {
        // Damage has no printable name, so the trace shows its number.
        SCOPED_TRACE(int(damage));
        Event event = eventOf(
            [](Event& e) { e.keyword("Interview").marker("Intro").clip("A").roles({Role{"Score"}}); });
        // The damage is set on the fixture before openEvent writes the database.
        event.database.damage = damage;
        const LibraryReader::Database db = openEvent(event);
        if (damage == Damage::Missing) {
            EXPECT_FALSE(db);
        }

        // For Missing, readTags gets a null database and must still return empty lists.
        const TagData tags = LibraryReader::readTags(db.get(), true, 300);
        EXPECT_TRUE(tags.keywords.isEmpty());
        EXPECT_TRUE(tags.markerNames.isEmpty());
        EXPECT_TRUE(tags.metaTags.isEmpty());

        // Lists left over from an older read are cleared, so they cannot outlive the database.
        EventInfo info;
        info.clipNames = QStringList{"stale"};
        info.notes = QStringList{"stale"};
        info.cameraInfo = QStringList{"stale"};
        info.roles = QStringList{"stale"};
        // Preset to 6 so the check shows fillSearchText sets 5 even when nothing can be read.
        info.tagsVersion = 6;
        LibraryReader::fillSearchText(info, db.get());
        EXPECT_EQ(info.tagsVersion, std::optional<qint64>(5));
        // Each list must come back as a present, empty list rather than unset or still "stale".
        for (const std::optional<QStringList>& list :
             {info.clipNames, info.notes, info.cameraInfo, info.roles})
            EXPECT_EQ(list, std::optional<QStringList>(QStringList{}));
    }
}

} // namespace
} // namespace pellimor::test
