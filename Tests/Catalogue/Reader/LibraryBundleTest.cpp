/*
 * Tests the per-bundle queries of LibraryReader against bundles that LibraryBuilder writes to
 * disk. Covered are the version and last host from property lists, backup and readability checks,
 * library evidence, undecodable names, event and project folders, volume names, allocated size,
 * plug-in counts from an event database, and the duration and format helpers. Each case writes a
 * fresh bundle into its own temporary folder, often with the database marked missing so only the
 * file under test matters. Damaged, empty, linked, piped and folder-shaped items placed at
 * expected names check that the queries give nothing instead of failing or hanging.
 */
#include "Catalogue/Reader/LibraryReader.h"
#include "Tests/Fakes/FileGates.h"
#include "Tests/Fixtures/CollectionRow.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Fixtures/KeyedArchiveWriter.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Fixtures/PlistValue.h"
#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <stop_token>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellimor;
using namespace pellimor::fixtures;
namespace LR = pellimor::LibraryReader;
using Item = LibraryBuilder::Item;

namespace {

// File names of the library and event databases, used to reach or replace them inside a bundle.
const QString kLibraryDb = QStringLiteral("CurrentVersion.flexolibrary");
const QString kEventDb = QStringLiteral("CurrentVersion.fcpevent");

// A new empty folder on each call, named after the hint, so cases never see each other's files.
QString fresh(const char* hint) {
    return test::TestEnv::freshDir(QString::fromLatin1(hint));
}

// Reduces paths to their last part, so folder order can be compared without the temporary prefix.
QStringList names(const QStringList& paths) {
    QStringList out;
    for (const QString& path : paths)
        out.append(QFileInfo(path).fileName());
    return out;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // Records whether the variable was set at all, not only its value, so a variable that was
    // unset is unset again rather than left empty.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Stored as given, so the string passed in must outlive the object.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// ---- Version and last host -------------------------------------------------------------

TEST(LibraryBundleFacts, VersionFromCatalogVersion) {
    struct Case {
        const char* label;
        std::optional<PlistValue> value;
        std::optional<QString> expected;
    };
    // Expected behaviour: split on ";" with empty pieces dropped. With two or more pieces, take
    // the second one trimmed and cut at " ("; otherwise return the whole text. So "Library; 10.8.1
    // (1)" gives 10.8.1, and "10.4.6(123)" keeps its parenthesis. ";10.5" leaves one piece and
    // comes back whole.
    const Case cases[] = {
        {"usual", PlistValue("Library; 10.8.1 (1)"), QStringLiteral("10.8.1")},
        {"extra blanks", PlistValue("A;  10.4.6 (123)"), QStringLiteral("10.4.6")},
        {"tabs trimmed", PlistValue("A;\t11.0\t"), QStringLiteral("11.0")},
        {"no build", PlistValue("A; 10.6.2"), QStringLiteral("10.6.2")},
        {"no semicolon: whole", PlistValue("10.3.4 (7)"), QStringLiteral("10.3.4 (7)")},
        {"empty pieces dropped", PlistValue(";10.5"), QStringLiteral(";10.5")},
        {"third piece ignored", PlistValue("A;10.5 (2);B"), QStringLiteral("10.5")},
        {"parenthesis without space", PlistValue("A; 10.4.6(123)"), QStringLiteral("10.4.6(123)")},
        {"not text", PlistValue(42), std::nullopt},
        {"missing key", std::nullopt, std::nullopt},
    };
    // Every case runs against both binary and XML lists, 20 runs in all.
    for (PlistFormat format : {PlistFormat::Binary, PlistFormat::Xml}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            LibraryBuilder lib(QStringLiteral("Version"));
            lib.database.damage = FixtureDatabase::Damage::Missing; // only the property list matters
            lib.plistFormat = format;
            lib.catalogVersion = c.value;
            if (!c.value) // the file is there, the key is not
                lib.item(Item::plist("CurrentVersion.plist", PlistValue::dict({{"other", "10.1"}}), format));
            EXPECT_EQ(LR::fcpVersion(lib.write(fresh("version"))), c.expected);
        }
    }
}

// user@host when both are text; one of them alone when the other is missing or not text; nothing
// when neither is text.
TEST(LibraryBundleFacts, LastHostFromLockInfo) {
    struct Case {
        const char* label;
        std::optional<PlistValue> user;
        std::optional<PlistValue> host;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"both", PlistValue("anna"), PlistValue("Studio-Mac"), QStringLiteral("anna@Studio-Mac")},
        {"only hostname", std::nullopt, PlistValue("Studio-Mac"), QStringLiteral("Studio-Mac")},
        {"only user", PlistValue("anna"), std::nullopt, QStringLiteral("anna")},
        {"host not text", PlistValue("anna"), PlistValue(7), QStringLiteral("anna")},
        {"neither text", PlistValue(true), PlistValue(7), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LibraryBuilder lib(QStringLiteral("Host"));
        lib.database.damage = FixtureDatabase::Damage::Missing;
        lib.lockUser = c.user;
        lib.lockHost = c.host;
        EXPECT_EQ(LR::lastHost(lib.write(fresh("host"))), c.expected);
    }
}

// Whatever sits where a property list should be, the answer is "none" and the reader returns.
TEST(LibraryBundleFacts, UnreadablePropertyListsGiveNothing) {
    struct Case {
        const char* label;
        std::optional<Item> item; // placed under both names; none: both files missing
    };
    // Includes bytes that start like a binary list but stop short, roots that are not
    // dictionaries, a folder and a dangling link.
    const Case cases[] = {
        {"missing", std::nullopt},
        {"garbage", Item::bytes("X", "this is not a property list")},
        {"empty", Item::bytes("X", QByteArray())},
        {"truncated binary", Item::bytes("X", QByteArray("bplist00\xd1\x01\x02", 11))},
        {"root is an array", Item::plist("X", PlistValue::array({"A; 10.4 (1)"}))},
        {"root is text", Item::plist("X", PlistValue("A; 10.4 (1)"))},
        {"a folder", Item::folder("X")},
        {"a broken link", Item::link("X", "nowhere")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LibraryBuilder lib(QStringLiteral("Broken"));
        lib.database.damage = FixtureDatabase::Damage::Missing;
        lib.catalogVersion.reset();
        if (c.item) {
            // The same bad item goes under both names, so the version and the host are both
            // checked against it.
            for (const char* name : {"CurrentVersion.plist", ".lock-info"}) {
                // Copied, so each placement gets its own path.
                Item item = *c.item;
                item.path = QString::fromLatin1(name);
                lib.item(item);
            }
        }
        const QString bundle = lib.write(fresh("broken"));
        EXPECT_EQ(LR::fcpVersion(bundle), std::nullopt);
        EXPECT_EQ(LR::lastHost(bundle), std::nullopt);
    }
    // A bundle path that does not exist also gives nothing.
    EXPECT_EQ(LR::fcpVersion(fresh("no-bundle") + "/Missing.fcpbundle"), std::nullopt);
}

// A byte flipped in a text of "CurrentVersion.plist" or ".lock-info" damages the list: its
// version and host are unknown, never a text with a stand-in character in it.
TEST(LibraryBundleFacts, PropertyListsWithDamagedTextGiveNothing) {
    const PlistValue facts = PlistValue::dict(
        {{"catalogVersion", "Library; 10.4.6 (1)"}, {"user", "anna"}, {"hostname", "Studio-Mac"}});
    for (PlistFormat format : {PlistFormat::Binary, PlistFormat::Xml}) {
        SCOPED_TRACE(format == PlistFormat::Binary ? "binary" : "XML");
        // The intact list must give both values first, so the later nothing comes only from the
        // damage.
        const QByteArray sound = KeyedArchiveWriter::plist(facts, format);
        LibraryBuilder soundLib(QStringLiteral("Sound"));
        soundLib.database.damage = FixtureDatabase::Damage::Missing;
        soundLib.item(Item::bytes("CurrentVersion.plist", sound)).item(Item::bytes(".lock-info", sound));
        const QString soundBundle = soundLib.write(fresh("sound-text"));
        ASSERT_EQ(LR::fcpVersion(soundBundle), QStringLiteral("10.4.6"));
        ASSERT_EQ(LR::lastHost(soundBundle), QStringLiteral("anna@Studio-Mac"));

        // The top bit of one letter of each text flipped, as a failing disk does it.
        QByteArray damaged = sound;
        // Each replacement keeps the byte count, so lengths and offsets in the binary form stay
        // valid and only the text's encoding breaks.
        damaged.replace("10.4.6", "10.4.\xb6").replace("Studio", "Studi\xef");
        ASSERT_EQ(damaged.size(), sound.size());
        LibraryBuilder lib(QStringLiteral("Damaged"));
        lib.database.damage = FixtureDatabase::Damage::Missing;
        lib.catalogVersion.reset();
        lib.item(Item::bytes("CurrentVersion.plist", damaged)).item(Item::bytes(".lock-info", damaged));
        const QString bundle = lib.write(fresh("damaged-text"));
        EXPECT_EQ(LR::fcpVersion(bundle), std::nullopt);
        EXPECT_EQ(LR::lastHost(bundle), std::nullopt);
    }
}

// A pipe never ends; reading one would hang the scan that asked.
TEST(LibraryBundleFacts, APipeInPlaceOfAPropertyListIsNotRead) {
    LibraryBuilder lib(QStringLiteral("Pipe"));
    lib.catalogVersion.reset();
    const QString bundle = lib.write(fresh("pipe"));
    // Named pipes at both names; the reader must return without reading either.
    for (const char* name : {"CurrentVersion.plist", ".lock-info"})
        ASSERT_EQ(
            ::mkfifo(QFile::encodeName(QDir(bundle).filePath(QString::fromLatin1(name))).constData(), 0600),
            0);
    EXPECT_EQ(LR::fcpVersion(bundle), std::nullopt);
    EXPECT_EQ(LR::lastHost(bundle), std::nullopt);
}

// ---- Backups, readability ------------------------------------------------------------------

TEST(LibraryBundleFacts, FinalCutBackupFolders) {
    struct Case {
        const char* path;
        bool expected;
    };
    // The expectations make matching case-sensitive and require the backups folder, with or
    // without ".localized", as a whole path part above the bundle; the folder itself is not a
    // backup.
    const Case cases[] = {
        {"/Users/a/Movies/Final Cut Backups/Wedding/Wedding 2024-01-01.fcpbundle", true},
        {"/Volumes/B/Final Cut Backups.localized/W.fcpbundle", true},
        {"/Users/a/Movies/final cut backups/W.fcpbundle", false},
        {"/Users/a/Movies/Final Cut Backups", false},
        {"/Users/a/Movies/My Final Cut Backups Old/W.fcpbundle", false},
        {"/Users/a/Movies/Wedding.fcpbundle", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LR::isFinalCutBackup(QString::fromUtf8(c.path)), c.expected) << c.path;
}

TEST(LibraryBundleFacts, ReadableWhenEitherTopFileIsThere) {
    struct Case {
        const char* label;
        bool database;
        bool versionList;
        bool expected;
    };
    const Case cases[] = {
        {"both", true, true, true},
        {"database only", true, false, true},
        {"version list only", false, true, true},
        {"neither", false, false, false},
    };
    // Either the database or the version list alone is enough for a bundle to be readable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LibraryBuilder lib(QStringLiteral("Readable"));
        if (!c.database)
            lib.database.damage = FixtureDatabase::Damage::Missing;
        if (!c.versionList)
            lib.catalogVersion.reset();
        EXPECT_EQ(LR::isReadable(lib.write(fresh("readable"))), c.expected);
    }
    // A bundle path that does not exist is never readable.
    EXPECT_FALSE(LR::isReadable(fresh("nothing") + "/Gone.fcpbundle"));
    // A link to nothing cannot be read, whatever its own attributes say.
    LibraryBuilder linked(QStringLiteral("Linked"));
    linked.database.damage = FixtureDatabase::Damage::Missing;
    linked.catalogVersion.reset();
    // A link at the database name pointing nowhere, with no version list, must read as unreadable.
    linked.item(Item::link(kLibraryDb, "/nonexistent/CurrentVersion.flexolibrary"));
    EXPECT_FALSE(LR::isReadable(linked.write(fresh("linked"))));
}

// What tells a library from what is none, for the scan and the diagnostics alike: its own
// files, however broken, else an event; a link to nothing and a lone folder are not a library.
TEST(LibraryBundleFacts, ALibraryIsToldByItsOwnFilesElseByAnEvent) {
    using Evidence = LR::LibraryEvidence;
    struct Case {
        const char* label;
        std::function<void(LibraryBuilder&)> shape;
        Evidence expected;
    };
    // Removes both top files, so each case adds only the item it tests.
    const auto bare = [](LibraryBuilder& lib) {
        lib.database.damage = FixtureDatabase::Damage::Missing;
        lib.catalogVersion.reset();
    };
    // A library's own files count even when broken, including a folder at the version list's name.
    // Events count only when there are no own files. A dangling database link and a plain folder
    // add nothing.
    const Case cases[] = {
        {"both files", [](LibraryBuilder&) {}, Evidence::ownFiles},
        {"the database only", [](LibraryBuilder& lib) { lib.catalogVersion.reset(); }, Evidence::ownFiles},
        {"the version list only",
         [](LibraryBuilder& lib) { lib.database.damage = FixtureDatabase::Damage::Missing; },
         Evidence::ownFiles},
        {"a database that does not open",
         [](LibraryBuilder& lib) {
             lib.catalogVersion.reset();
             lib.database.damage = FixtureDatabase::Damage::NotSQLite;
             lib.database.garbage = "not a database";
         },
         Evidence::ownFiles},
        {"a folder under the version list's name",
         [&](LibraryBuilder& lib) {
             bare(lib);
             lib.item(Item::folder("CurrentVersion.plist"));
         },
         Evidence::ownFiles},
        {"events only",
         [&](LibraryBuilder& lib) {
             bare(lib);
             lib.event(QStringLiteral("Day 1"));
         },
         Evidence::eventsOnly},
        {"a link to no database, with an event",
         [&](LibraryBuilder& lib) {
             bare(lib);
             lib.item(Item::link(kLibraryDb, "/nonexistent/CurrentVersion.flexolibrary"));
             lib.event(QStringLiteral("Day 1"));
         },
         Evidence::eventsOnly},
        {"a link to no database alone",
         [&](LibraryBuilder& lib) {
             bare(lib);
             lib.item(Item::link(kLibraryDb, "/nonexistent/CurrentVersion.flexolibrary"));
         },
         Evidence::none},
        {"a folder that is no event",
         [&](LibraryBuilder& lib) {
             bare(lib);
             lib.item(Item::folder("Plain Folder"));
         },
         Evidence::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LibraryBuilder lib(QStringLiteral("Evidence"));
        c.shape(lib);
        EXPECT_EQ(LR::libraryEvidence(lib.write(fresh("evidence"))), c.expected);
    }
    // A missing bundle and an empty path both give none.
    EXPECT_EQ(LR::libraryEvidence(fresh("nothing") + "/Gone.fcpbundle"), Evidence::none);
    EXPECT_EQ(LR::libraryEvidence(QString()), Evidence::none);
}

// A name that is not UTF-8 reads as text with U+FFFD in it, and that text leads nowhere; only
// such a text is taken for it, never a path that is there or one that names nothing at all.
TEST(LibraryBundleFacts, ANameThatIsNotUtf8IsToldFromOneThatIsNotThere) {
    const QString folder = fresh("undecodable");
    const QByteArray native = QFile::encodeName(folder);
    // The name is made with mkdir from native bytes, since bytes that are not valid UTF-8 cannot
    // pass through a QString unchanged.
    ASSERT_EQ(::mkdir(QByteArray(native + "/Lib\xff\xfe.fcpbundle").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(QByteArray(native + "/Other\xff").constData(), 0755), 0);
    // A real folder whose UTF-8 name holds U+FFFD itself, so no name may be flagged only for
    // containing that character.
    FixtureFiles::makeFolder(folder + QStringLiteral("/Real \uFFFD.fcpbundle"));
    const struct {
        const char* what;
        QString path;
        bool undecodable;
    } cases[] = {
        {"the name as text", folder + QStringLiteral("/Lib\uFFFD\uFFFD.fcpbundle"), true},
        {"a folder's name as text", folder + QStringLiteral("/Other\uFFFD"), true},
        {"a name that is UTF-8 and holds U+FFFD", folder + QStringLiteral("/Real \uFFFD.fcpbundle"), false},
        {"a text that no name reads as", folder + QStringLiteral("/Lib\uFFFD.fcpbundle"), false},
        {"nothing there", folder + QStringLiteral("/Gone.fcpbundle"), false},
        {"in a folder that is not there", folder + QStringLiteral("/Gone/Lib\uFFFD\uFFFD.fcpbundle"), false},
        {"no path", QString(), false},
    };
    // The expected result is true only when the text names nothing on disk, yet the parent folder
    // holds an entry that decodes to it. One U+FFFD where two bad bytes decode to two matches no
    // entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LR::hasUndecodableName(c.path), c.undecodable);
    }
}

// A library database that is no file (a named pipe, or a link to one) never opens, so the
// library is read around it, as one whose database holds garbage is, and judging it never
// waits on the pipe. A folder under that name is no database at all, and the property list
// decides as it does when the database is missing.
TEST(LibraryBundleFacts, ADatabaseThatIsNoFileLeavesTheLibraryReadable) {
    const struct {
        const char* what;
        bool readable;
    } cases[] = {
        {"pipe", true},
        {"link to a pipe", true},
        {"link to the database", true},
        {"folder", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryBuilder lib(QStringLiteral("Kinds"));
        const QString bundle = lib.write(fresh("kinds"));
        const QString database = QDir(bundle).filePath(kLibraryDb);
        const QString moved = QDir(bundle).filePath(QStringLiteral("Elsewhere.db"));
        // The real database is moved aside, so its name can be taken by a pipe, a link or a
        // folder.
        ASSERT_TRUE(QFile::rename(database, moved));
        const QString what = QLatin1String(c.what);
        std::optional<test::NamedPipe> pipe;
        if (what == "pipe")
            pipe.emplace(database);
        if (what == "link to a pipe") {
            pipe.emplace(QDir(bundle).filePath(QStringLiteral("Pipe.db")));
            FixtureFiles::makeLink(database, QStringLiteral("Pipe.db"));
        }
        if (what == "link to the database")
            FixtureFiles::makeLink(database, QStringLiteral("Elsewhere.db"));
        // A folder here is no database, so the bundle's default version list decides readability.
        if (what == "folder")
            FixtureFiles::makeFolder(database);

        // Starts at the opposite of the expected answer, so a result that is never set fails.
        bool readable = !c.readable;
        if (pipe) {
            // Pipe cases go through returnsUnaided with the pipe, checking that the call returns
            // on its own.
            EXPECT_TRUE(test::returnsUnaided({&*pipe}, [&] { readable = LR::isReadable(bundle); }));
        } else {
            readable = LR::isReadable(bundle);
        }
        EXPECT_EQ(readable, c.readable);
    }
}

// ---- Event and project folders ---------------------------------------------------------------

TEST(LibraryBundleFolders, EventsInFinderOrderWithoutSpecialFolders) {
    LibraryBuilder lib(QStringLiteral("Events"));
    // Expected order is natural and ignores case and accents: "Event 2" comes before "Event 10",
    // and "Éclair" before "event 1".
    for (const char* name : {"Event 10", "Event 2", "event 1", "Éclair", "Zebra"})
        lib.event(QString::fromUtf8(name));
    // Adds a project to an existing event; the event must still be listed once.
    lib.event(QStringLiteral("Event 2")).project(QStringLiteral("Cut"));
    // Final Cut Pro's own "__" folders, hidden folders and folders without an event database
    // are not events, even when they hold the database file.
    lib.item(Item::file("__Temp/CurrentVersion.fcpevent", 10));
    lib.item(Item::file("__BackgroundTasks/CurrentVersion.fcpevent", 10));
    lib.item(Item::file(".Hidden/CurrentVersion.fcpevent", 10));
    lib.item(Item::folder("Plain Folder"));
    lib.item(Item::file("Plain Folder/Info.plist", 10));
    lib.item(Item::file("notes.txt", 10));
    // A single leading underscore makes an ordinary event; only the double-underscore folders are
    // left out.
    lib.item(Item::file("_Single/CurrentVersion.fcpevent", 10));
    const QString bundle = lib.write(fresh("events"));

    const QStringList events = LR::eventFolders(bundle);
    EXPECT_EQ(names(events), (QStringList{"_Single", "Éclair", "event 1", "Event 2", "Event 10", "Zebra"}));
    for (const QString& path : events)
        EXPECT_EQ(QFileInfo(path).absolutePath(), bundle);
    // A trailing slash on the bundle changes nothing.
    EXPECT_EQ(LR::eventFolders(bundle + "/"), events);

    EXPECT_TRUE(LR::eventFolders(fresh("none") + "/Missing.fcpbundle").isEmpty());
    // An empty path is not the working directory, even when that is a library.
    const QString saved = QDir::currentPath();
    // The working directory is set to the bundle and then to an event, so an empty path that
    // resolved to "." would be caught.
    ASSERT_TRUE(QDir::setCurrent(bundle));
    EXPECT_TRUE(LR::eventFolders(QString()).isEmpty());
    EXPECT_EQ(LR::fcpVersion(QString()), std::nullopt);
    EXPECT_FALSE(LR::isReadable(QString()));
    QDir::setCurrent(QDir(bundle).filePath("Event 2"));
    EXPECT_TRUE(LR::projectFolders(QString()).isEmpty());
    // Restores the working directory for the tests that follow.
    QDir::setCurrent(saved);
    // A regular file inside the bundle has no events.
    EXPECT_TRUE(LR::eventFolders(QDir(bundle).filePath("notes.txt")).isEmpty());
}

TEST(LibraryBundleFolders, ProjectsInFinderOrderUnderscoresIncluded) {
    LibraryBuilder lib(QStringLiteral("Projects"));
    LibraryBuilder::Event& event = lib.event(QStringLiteral("Day 1"));
    // Projects keep double-underscore names, unlike events, and sort in the same natural order.
    for (const char* name : {"Cut 10", "Cut 2", "__Draft", "cut 1"})
        event.project(QString::fromUtf8(name));
    event.media(QStringLiteral("A001.mov"), 1000);
    // A hidden folder is not a project, even with an event database inside.
    event.item(Item::file(".Hidden Project/CurrentVersion.fcpevent", 10));
    const QString bundle = lib.write(fresh("projects"));

    EXPECT_EQ(names(LR::projectFolders(QDir(bundle).filePath("Day 1"))),
              (QStringList{"__Draft", "cut 1", "Cut 2", "Cut 10"}));
    EXPECT_TRUE(LR::projectFolders(QDir(bundle).filePath("No Such Event")).isEmpty());
}

// ---- Volume -------------------------------------------------------------------------------------

TEST(LibraryBundleFacts, VolumeFromPath) {
    struct Case {
        const char* path;
        const char* expected;
    };
    {
        // Inside this block the volumes root is /Volumes, and paths outside it map to the fixed
        // startup-volume name.
        ScopedEnv root("TOVLIN_VOLUMES_ROOT", "/Volumes");
        // Only the first part after the root names the volume. A doubled slash is skipped, and
        // neither a prefix match such as /VolumesX nor a later /Volumes part counts.
        const Case cases[] = {
            {"/Volumes/Media/Libraries/X.fcpbundle", "Media"},
            {"/Users/someone/Movies/X.fcpbundle", "Macintosh HD"},
            {"/Volumes/Media", "Media"},
            {"/Volumes//Media/X.fcpbundle", "Media"},
            {"/Volumes/Drive é #2/X.fcpbundle", "Drive é #2"},
            {"/Volumes", "Macintosh HD"},
            {"/VolumesX/Media/X.fcpbundle", "Macintosh HD"},
            {"/Users/Volumes/Media/X.fcpbundle", "Macintosh HD"},
            {"", "Macintosh HD"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(LR::volumeFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
    }
    // The test's own volumes root stands in for "/Volumes".
    const QString root = test::TestEnv::volumesRoot();
    // After the block the test environment's own root applies again, so a /Volumes path now counts
    // as the startup volume.
    EXPECT_EQ(LR::volumeFromPath(root + "/Archive 2/Libraries/X.fcpbundle"), QStringLiteral("Archive 2"));
    EXPECT_EQ(LR::volumeFromPath(QStringLiteral("/Volumes/Media/X.fcpbundle")),
              QStringLiteral("Macintosh HD"));
}

// ---- Allocated size ----------------------------------------------------------------------------

TEST(LibraryBundleSize, CountsAllocatedBlocksOfRegularFilesOnly) {
    const QString folder = fresh("size");
    const QString outside = fresh("size-outside");
    FixtureFiles::writeRandom(folder + "/a.mov", 300'000);
    FixtureFiles::writeRandom(folder + "/nested/deeper/b.mov", 70'001);
    FixtureFiles::writeRandom(folder + "/.hidden", 5'000);
    FixtureFiles::writeRandom(folder + "/Package.bundle/Contents/c.bin", 12'345);
    FixtureFiles::makeFolder(folder + "/empty");
    // A file with a hole: 10 MB long, almost nothing allocated.
    {
        // resize() extends the file without writing data, leaving a hole that takes almost no
        // blocks.
        QFile sparse(folder + "/sparse.bin");
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(10'000'000));
    }
    // Links are never followed, to files or to folders.
    FixtureFiles::writeRandom(outside + "/big.mov", 2'000'000);
    FixtureFiles::makeLink(folder + "/link-to-file", outside + "/big.mov");
    FixtureFiles::makeLink(folder + "/link-to-folder", outside);
    FixtureFiles::makeLink(folder + "/broken", outside + "/nothing");

    // The expected total is the sum of the regular files' own allocated sizes; folders and links
    // add nothing.
    qint64 expected = 0;
    for (const char* file :
         {"/a.mov", "/nested/deeper/b.mov", "/.hidden", "/Package.bundle/Contents/c.bin", "/sparse.bin"})
        expected += FixtureFiles::allocatedSize(folder + file);
    // a.mov alone holds 300000 bytes, so this guards against a sum that is wrongly small or zero.
    ASSERT_GT(expected, 300'000);

    const qint64 size = LR::allocatedSize(folder);
    EXPECT_EQ(size, expected);
    EXPECT_LT(size, 10'000'000); // blocks, not lengths
    // The fixture's own measure of the whole folder agrees with the reader's.
    EXPECT_EQ(size, FixtureFiles::allocatedSize(folder));

    EXPECT_EQ(LR::allocatedSize(folder + "/a.mov"), FixtureFiles::allocatedSize(folder + "/a.mov"));
    EXPECT_EQ(LR::allocatedSize(folder + "/missing"), 0);
    EXPECT_EQ(LR::allocatedSize(QString()), 0);
    // A link to a folder is measured as the link itself, far under the 2000000 bytes it points to.
    EXPECT_EQ(LR::allocatedSize(folder + "/link-to-folder"),
              FixtureFiles::allocatedSize(folder + "/link-to-folder"));
    EXPECT_LT(LR::allocatedSize(folder + "/link-to-folder"), 2'000'000);
}

TEST(LibraryBundleSize, StopsWhenAsked) {
    const QString folder = fresh("size-stop");
    for (int i = 0; i < 20; ++i)
        FixtureFiles::writeRandom(QStringLiteral("%1/f%2/file.bin").arg(folder).arg(i), 8'192);
    std::stop_source source;
    // A stop requested before the call makes the walk return 0, not a partial count.
    source.request_stop();
    EXPECT_EQ(LR::allocatedSize(folder, source.get_token()), 0);
    // A fresh source never asks to stop, so the full size comes back.
    EXPECT_EQ(LR::allocatedSize(folder, std::stop_source().get_token()), FixtureFiles::allocatedSize(folder));
}

// ---- Plug-ins of one database -----------------------------------------------------------------

TEST(LibraryBundlePlugins, CountsUsesPerIdentifierAndSorts) {
    const QString uuid = QStringLiteral("9F1C2D52-7A43-4B8E-9B0E-2F6B1D9C5A10");
    LibraryBuilder lib(QStringLiteral("Plugins"));
    LibraryBuilder::Event& event = lib.event(QStringLiteral("Day 1"));
    // Ten rows plus the one under the analyzing-effect type make 11 uses of one identifier.
    for (int i = 0; i < 10; ++i)
        event.row(CollectionRow::audioUnit("aufx", "dcmp", "Zeta", QStringLiteral("Squeeze")));
    // The same effect, once under another row type: one identifier, one use.
    event.row(CollectionRow::audioUnit("aufx", "dcmp", "Zeta", QStringLiteral("Squeeze"),
                                       QStringLiteral("FFAudioUnitAnalyzingEffect")));
    // Two rows with the same lowercase UUID but different names count as one plug-in, named after
    // the first row.
    event.row(CollectionRow::fxPlug(uuid.toLower(), QStringLiteral("Glow")));
    event.row(CollectionRow::fxPlug(uuid.toLower(), QStringLiteral("Another Name")));
    event.row(CollectionRow::audioUnit("aufx", "rvb2", "Acme"));
    // Apple's own Audio Units are never listed, however often they are used.
    event.row(CollectionRow::audioUnit("aufx", "dcmp", "appl"));
    event.row(CollectionRow::audioUnit("aufx", "dcmp", "appl"));
    // Rows that cannot be read, or carry no text under "effectID", are passed over.
    event.row(CollectionRow::withBlob(QStringLiteral("FFFxPlugEffect"), "garbage"));
    event.row(
        CollectionRow::withMetadata(QStringLiteral("FFFxPlugEffect"), PlistValue::dict({{"effectID", 12}})));
    event.row(
        CollectionRow::withMetadata(QStringLiteral("FFMotionEffect"), PlistValue::dict({{"name", "x"}})));
    // Rows of other types are not effects.
    event.row(CollectionRow::effect(QStringLiteral("FFAnchoredClip"),
                                    CollectionRow::audioUnitID("aufx", "xxxx", "Acme")));
    const QString bundle = lib.write(fresh("plugins"));

    const LR::Database db = LR::openReadOnly(QDir(bundle).filePath("Day 1/" + kEventDb));
    ASSERT_TRUE(db);
    // Three uses, ordered here by pack text: Acme, Zeta, then Glow.
    const QList<PluginUse> uses = LR::readPlugins(db.get());
    ASSERT_EQ(uses.size(), 3);

    // With no name given, the Audio Unit is named by its second code, and the pack names its
    // third.
    EXPECT_EQ(uses[0].pack, QStringLiteral("Audio Unit “Acme”"));
    EXPECT_EQ(uses[0].name, QStringLiteral("rvb2"));
    EXPECT_EQ(uses[0].count, 1);

    EXPECT_EQ(uses[1].pack, QStringLiteral("Audio Unit “Zeta”"));
    EXPECT_EQ(uses[1].name, QStringLiteral("Squeeze"));
    EXPECT_EQ(uses[1].kind, QStringLiteral("Audio"));
    EXPECT_EQ(uses[1].id, CollectionRow::audioUnitID("aufx", "dcmp", "Zeta"));
    EXPECT_EQ(uses[1].count, 11);

    // The first row of an identifier names it.
    EXPECT_EQ(uses[2].kind, QStringLiteral("Video plug-in"));
    EXPECT_EQ(uses[2].pack, QStringLiteral("Glow"));
    EXPECT_EQ(uses[2].name, QStringLiteral("Glow"));
    EXPECT_EQ(uses[2].id, "FxPlug:" + uuid.toLower());
    EXPECT_EQ(uses[2].count, 2);
}

TEST(LibraryBundlePlugins, TenRowsOfOneEffectGiveOneUseOfTen) {
    LibraryBuilder lib(QStringLiteral("Ten"));
    LibraryBuilder::Event& event = lib.event(QStringLiteral("Day 1"));
    LibraryBuilder::Project& project = event.project(QStringLiteral("Cut"));
    for (int i = 0; i < 10; ++i)
        project.row(CollectionRow::fxPlug(QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3")));
    const QString bundle = lib.write(fresh("ten"));
    const LR::Database db = LR::openReadOnly(QDir(bundle).filePath("Day 1/Cut/" + kEventDb));
    ASSERT_TRUE(db);
    const QList<PluginUse> uses = LR::readPlugins(db.get());
    ASSERT_EQ(uses.size(), 1);
    EXPECT_EQ(uses[0].count, 10);
    EXPECT_EQ(uses[0].name, QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3"));
    // A null database gives an empty list.
    EXPECT_TRUE(LR::readPlugins(nullptr).isEmpty());
}

// One flipped bit in a stored effect identifier damages that row, which is passed over: it
// does not become a second plug-in that the library never used.
TEST(LibraryBundlePlugins, AnIdentifierWithAFlippedBitInventsNoPlugIn) {
    const QString uuid = QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
    LibraryBuilder lib(QStringLiteral("Flipped"));
    LibraryBuilder::Project& project = lib.event(QStringLiteral("Day 1")).project(QStringLiteral("Cut"));
    for (int i = 0; i < 8; ++i)
        project.row(CollectionRow::fxPlug(uuid));
    for (PlistFormat format : {PlistFormat::Binary, PlistFormat::Xml}) {
        CollectionRow row = CollectionRow::fxPlug(uuid);
        row.format = format;
        // Blob of one valid row in the given format, which is damaged and then stored as an extra
        // row.
        QByteArray blob = *row.blob();
        const qsizetype at = blob.indexOf("4E5F");
        ASSERT_GE(at, 0);
        blob[at + 1] = char(blob[at + 1] | 0x80); // "E" (0x45) becomes 0xC5
        project.row(CollectionRow::withBlob(row.type, blob));
    }
    const QString bundle = lib.write(fresh("flipped"));
    const LR::Database db = LR::openReadOnly(QDir(bundle).filePath("Day 1/Cut/" + kEventDb));
    ASSERT_TRUE(db);
    const QList<PluginUse> uses = LR::readPlugins(db.get());
    // The damaged rows of both formats are dropped, leaving only the 8 intact ones.
    ASSERT_EQ(uses.size(), 1);
    EXPECT_EQ(uses[0].id, "FxPlug:" + uuid);
    EXPECT_EQ(uses[0].count, 8);
}

// ---- Project values -------------------------------------------------------------------------

TEST(LibraryBundleValues, ParseDuration) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // The value is the second fraction n/d found in the text. Fractions with a zero denominator
    // are skipped, and fewer than two usable fractions give nothing. For example, "0/1s
    // 3600/30000s" gives 3600/30000 = 0.12.
    const Case cases[] = {
        {"0/1s 3600/30000s", 0.12},
        {"0/1s", std::nullopt},
        {"", std::nullopt},
        {"no fractions here", std::nullopt},
        {"1/0s 100/25s", std::nullopt}, // a fraction over 0 is not noted
        {"0/1s 0/0s 50/25s", 2.0},      // ... so the next one counts as the second
        {"-3/1s -200/100s", -2.0},
        {"x 1/2 y 3/4 z 5/8", 0.75},
        {"3600/30000s 0/1s", 0.0},
        {"0/1s 99999999999999999999/1s", 1e20},
    };
    for (const Case& c : cases) {
        const std::optional<double> result = LR::parseDuration(QString::fromUtf8(c.text));
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.text;
        if (c.expected) {
            EXPECT_DOUBLE_EQ(*result, *c.expected) << c.text;
        }
    }
}

TEST(LibraryBundleValues, FriendlyFormat) {
    struct Case {
        std::optional<QString> key;
        std::optional<double> fps;
        std::optional<QString> expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Sizes such as 1080 and 720 become 1920×1080 and 1280×720, while an explicit 3840x2160 keeps
    // its x. The rate is the fps rounded to two decimals plus the key's scan letter, so 1080i50 at
    // 25 gives "25i". A missing or non-finite fps falls back to the key's own suffix. Any other
    // prefix or case gives nothing.
    const Case cases[] = {
        {"FFVideoFormat1080p2997", 29.97, "1920×1080 29.97p"},
        {"FFVideoFormat1080p2997", std::nullopt, "1920×1080 p2997"},
        {"FFVideoFormat1080i50", 25.0, "1920×1080 25i"},
        {"FFVideoFormat720p60", 60.0, "1280×720 60p"},
        {"FFVideoFormat3840x2160p2398", 23.976, "3840x2160 23.98p"},
        {"FFVideoFormat1080", 25.0, "1920×1080 25p"},
        {"FFVideoFormat1080", std::nullopt, "1920×1080 "},
        {"FFVideoFormat1080p24", 24.0, "1920×1080 24p"},
        {"FFVideoFormat1080p24", 1e20, "1920×1080 100000000000000000000p"},
        {"FFVideoFormat1080p24", inf, "1920×1080 p24"},
        {"FFVideoFormat1080p24", std::nan(""), "1920×1080 p24"},
        {"FFVideoFormat1080p24", -0.0, "1920×1080 0p"},
        {"FFVideoFormat", std::nullopt, " "},
        {std::nullopt, 25.0, std::nullopt},
        {"ffvideoformat1080p24", 24.0, std::nullopt},
        {"AVFormat1080p24", 24.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.value_or("<none>").toStdString());
        EXPECT_EQ(LR::friendlyFormat(c.key, c.fps), c.expected);
    }
}
