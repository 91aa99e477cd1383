// The system Trash on real files: where moved items land and what their records say, that a
// Trash which cannot take an item (too long a name, read-only, no inodes, no room, planted
// links, the wrong owner) leaves it where it was and says so, that nothing is ever replaced,
// copied or moved when it is not the item that was checked, and that deleting for good never
// reaches through a link or into another mount. Drives are small tmpfs mounts; tests that need
// one skip with the reason where mounting is not allowed.

#include "Platform/Trash.h"

#include "Platform/FreedesktopTrash.h"
#include "Platform/MountTable.h"
#include "Platform/Services.h"
#include "Tests/Fakes/VirtualClock.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Harness/ScopedMount.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/TreeListing.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace pellimor;
using test::TestEnv;
namespace FixtureFiles = pellimor::fixtures::FixtureFiles;

namespace {

// The exact text that both moveToTrash and remove return when the item found at the path no longer
// matches the facts taken when it was held; the tests compare errors with it word for word, so any
// change to the message must be made in both places.
const QString kChanged = QStringLiteral("It changed since it was checked, so it was left alone.");
// The %1 is filled with the system's own description of why the record could not be written, such
// as "Read-only file system" or "No space left on device", and the item stays where it was.
const QString kNotRecorded =
    QStringLiteral("Its record could not be written in the Trash (%1), so it was left "
                   "where it was.");

// Sorted by their code units, as QStringList::sort() does.
QStringList entries(const QString& folder) {
    // Hidden and system entries are included, so dot files, a .Trash folder and dangling links all
    // count; only "." and ".." are left out.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    // Sorted so a comparison never depends on the order the directory returns; by code units,
    // uppercase names such as "Proxy Media" come before lowercase ones such as "clip.mov".
    names.sort();
    return names;
}

// Takes the list by value so a brace list of expected names can be passed and returned in the same
// order as entries().
QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

// lstat reports a link's own mode, not its target's; 0 is returned when the path cannot be
// examined at all.
mode_t modeOf(const QString& path) {
    struct stat facts {};
    return ::lstat(QFile::encodeName(path).constData(), &facts) == 0 ? facts.st_mode : 0;
}

// lstat, so a link's own inode is read; a rename keeps the inode and a copy does not, which is how
// the tests tell the two apart; 0 on failure.
ino_t inode(const QString& path) {
    struct stat facts {};
    return ::lstat(QFile::encodeName(path).constData(), &facts) == 0 ? facts.st_ino : 0;
}

// QFileInfo::exists follows links, so a dangling link reads as absent; isSymLink catches that
// case, so a link left behind still counts as present.
bool present(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// The "Path=" of a record, decoded to the file system's bytes.
QByteArray recordedPath(const QString& infoFile) {
    // The first "Path=" line wins; mid(5) skips the key, and the value is percent-decoded back to
    // raw bytes for comparison with QFile::encodeName.
    for (const QByteArray& line : test::readAll(infoFile).split('\n'))
        if (line.startsWith("Path="))
            return QByteArray::fromPercentEncoding(line.mid(5));
    // Empty when the record has no "Path=" line, which never equals an encoded absolute path, so
    // the comparison fails.
    return {};
}

// The item as the run hands it over: its folder held open, its name there and its facts now.
struct Held {
    // Splits at the last slash: the folder part is opened following a final link, and the name is
    // kept as file system bytes. Members are set in declaration order, so the folder is open
    // before entryFacts reads the name in it. A missing entry gives default ItemFacts rather than
    // failing, so the Trash call itself reports the error.
    explicit Held(const QString& itemPath)
        : path(itemPath),
          folder(OpenFolder::open(itemPath.left(itemPath.lastIndexOf(u'/')), OpenFolder::LastLink::followed)),
          name(QFile::encodeName(itemPath.mid(itemPath.lastIndexOf(u'/') + 1))),
          facts(folder.entryFacts(name).value_or(ItemFacts{})) {}
    // Built from the facts taken in the constructor, not read again, so a test that swaps the item
    // after making a Held hands the Trash stale facts on purpose.
    platform::TrashItem item() const { return platform::TrashItem{folder, name, path, facts}; }

    QString path;
    // Stays open for as long as the Held lives; callers keep the Held alive until the Trash call
    // that uses its item returns.
    OpenFolder folder;
    QByteArray name;
    ItemFacts facts;
};

// A Trash of the test's own: XDG_DATA_HOME in a fresh folder beside the items, under the test
// main's HOME, so everything is on one file system and the home Trash is the one used.
class TrashTest : public ::testing::Test {
protected:
    // m_dataHome is declared before m_scope, so it is already set when the scope points
    // XDG_DATA_HOME at it for the fixture's whole life.
    TrashTest()
        : m_dataHome(TestEnv::freshDir(QStringLiteral("trash-data"))), m_scope("XDG_DATA_HOME", m_dataHome) {}

    // The home Trash lies under the data home; files/ holds the moved items and info/ their
    // .trashinfo records.
    QString homeTrash() const { return m_dataHome + QStringLiteral("/Trash"); }
    QString trashFiles() const { return homeTrash() + QStringLiteral("/files"); }
    QString trashInfo() const { return homeTrash() + QStringLiteral("/info"); }

    // A fresh Held per call, so the facts are taken just before the move; the temporary lives
    // until the end of the full expression, through the call.
    Result<void> moveToTrash(const QString& path) const { return trash->moveToTrash(Held(path).item()); }
    Result<void> remove(const QString& path) const { return trash->remove(Held(path).item()); }

    // The Trash used by every fixture test, except those that call FreedesktopTrash directly with
    // Settings of their own.
    const std::shared_ptr<platform::Trash> trash = platform::Services::system().trash;

private:
    const QString m_dataHome;
    test::ScopedEnvironment m_scope;
};

// A drive: a small tmpfs of its own, so its Trash is the one at its top.
struct Drive {
    // The mount point is a "Drive" folder inside a fresh folder. Mounting may be refused; the
    // Drive is still returned, and callers test `mount` and skip with its reason. The inode count
    // is passed on: the no-room case passes 0 and the no-inodes case 24.
    static Drive make(const QString& hint, int megabytes = 4, int inodes = 0) {
        const QString at = TestEnv::freshDir(hint) + QStringLiteral("/Drive");
        return Drive{at, test::ScopedMount::tmpfs(at, megabytes, inodes)};
    }
    // Joins a path below the drive's top with a single slash.
    QString path(const QString& relative) const { return top + u'/' + relative; }
    // The per-user Trash at the drive's top, named after the effective uid: uid 1000 gives
    // top/.Trash-1000.
    QString userTrash() const { return path(QStringLiteral(".Trash-") + QString::number(::geteuid())); }

    QString top;
    test::ScopedMount mount;
};

} // namespace

TEST_F(TrashTest, MovesIntoTheHomeTrashByRenamingAfterItsRecordIsWritten) {
    // The deletion time written into the record comes from this clock, so the expected text below
    // can be fixed.
    test::ScopedVirtualClock clock;
    const QString dir = TestEnv::freshDir(QStringLiteral("trash-items"));
    // A non-ASCII character and spaces in the path, to check that the record percent-encodes the
    // path's UTF-8 bytes.
    const QString item = dir + QStringLiteral("/Día 1/Proxy Media");
    FixtureFiles::writeRandom(item + QStringLiteral("/one.mov"), 5000);
    // A dangling link inside the folder shows that links travel as links and are never followed.
    FixtureFiles::makeLink(item + QStringLiteral("/link.mov"), QStringLiteral("/nowhere/link.mov"));
    const QStringList tree = test::treeListing(item);
    // Taken before the move; the same inode in the Trash afterwards proves a rename, not a copy.
    const ino_t before = inode(item);

    const Result<void> moved = moveToTrash(item);
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();

    EXPECT_FALSE(present(item));
    EXPECT_EQ(entries(trashFiles()), QStringList{"Proxy Media"});
    EXPECT_EQ(entries(trashInfo()), QStringList{"Proxy Media.trashinfo"});
    // Renamed, not copied: the same folder, everything in it as it was, the link a link.
    EXPECT_EQ(inode(trashFiles() + QStringLiteral("/Proxy Media")), before);
    EXPECT_EQ(test::treeListing(trashFiles() + QStringLiteral("/Proxy Media")), tree);
    // The whole absolute path, percent-encoded, and the time in local time without a zone.
    const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC).toLocalTime();
    // The folder part is encoded with "/" kept, and the rest is written out by hand; DeletionDate
    // is ISO without a zone offset.
    EXPECT_EQ(test::readAll(trashInfo() + QStringLiteral("/Proxy Media.trashinfo")),
              "[Trash Info]\nPath=" + QUrl::toPercentEncoding(dir, "/") + "/D%C3%ADa%201/Proxy%20Media\n" +
                  "DeletionDate=" + now.toString(Qt::ISODate).toLatin1() + "\n");
}

TEST_F(TrashTest, ANameTakenInEitherFolderOfTheTrashMovesOnToOneOfItsOwnAndNothingIsReplaced) {
    // Each name, bare or numbered, counts as taken when it is taken in either files/ or info/.
    const QString dir = TestEnv::freshDir(QStringLiteral("trash-names"));
    // A stray item without a record, and a stale record without its item.
    FixtureFiles::writeBytes(trashFiles() + QStringLiteral("/Proxy Media 2/stray"), "stray");
    FixtureFiles::writeBytes(trashInfo() + QStringLiteral("/Proxy Media 3.trashinfo"), "stale");
    QStringList items;
    // Items alternate folder and file: A's folder, A's file, B's folder, B's file, and so on, all
    // under two names only.
    for (const char* event : {"A", "B", "C"}) {
        items.append(dir + u'/' + QLatin1String(event) + QStringLiteral("/Proxy Media"));
        FixtureFiles::writeBytes(items.last() + QStringLiteral("/own"), event);
        items.append(dir + u'/' + QLatin1String(event) + QStringLiteral("/clip.mov"));
        FixtureFiles::writeBytes(items.last(), event);
    }
    // Traced in order: the first folder gets "Proxy Media"; the second tries " 2" (taken in
    // files/) and " 3" (taken in info/) and lands on " 4"; the third on " 5". The files get
    // clip.mov, "clip 2.mov" and "clip 3.mov", with the number placed before the extension.
    for (const QString& item : items) {
        const Result<void> moved = moveToTrash(item);
        ASSERT_TRUE(moved.ok()) << item.toStdString() << ": " << moved.error().toStdString();
    }

    // "clip 2.mov" sorts before "clip.mov" because a space is a lower code unit than a dot.
    EXPECT_EQ(entries(trashFiles()), (QStringList{"Proxy Media", "Proxy Media 2", "Proxy Media 4",
                                                  "Proxy Media 5", "clip 2.mov", "clip 3.mov", "clip.mov"}));
    EXPECT_EQ(entries(trashInfo()),
              (QStringList{"Proxy Media 3.trashinfo", "Proxy Media 4.trashinfo", "Proxy Media 5.trashinfo",
                           "Proxy Media.trashinfo", "clip 2.mov.trashinfo", "clip 3.mov.trashinfo",
                           "clip.mov.trashinfo"}));
    // Neither the stray item nor the stale record is replaced or rewritten.
    EXPECT_EQ(test::readAll(trashFiles() + QStringLiteral("/Proxy Media 2/stray")), "stray");
    EXPECT_EQ(test::readAll(trashInfo() + QStringLiteral("/Proxy Media 3.trashinfo")), "stale");
    // Each record names the item under its name, in the order they came.
    const QStringList names{"Proxy Media", "clip.mov",      "Proxy Media 4",
                            "clip 2.mov",  "Proxy Media 5", "clip 3.mov"};
    // Each record must name its own original path, and each trashed item must hold its own event's
    // content.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString trashed = trashFiles() + u'/' + names[i];
        EXPECT_EQ(recordedPath(trashInfo() + u'/' + names[i] + QStringLiteral(".trashinfo")),
                  QFile::encodeName(items[i]));
        const QString own = QFileInfo(trashed).isDir() ? trashed + QStringLiteral("/own") : trashed;
        // Both items of one event share a letter: i/2 maps 0 and 1 to 'A', 2 and 3 to 'B', and 4
        // and 5 to 'C'.
        EXPECT_EQ(test::readAll(own), QByteArray(1, char('A' + i / 2))) << trashed.toStdString();
    }
}

TEST_F(TrashTest, WhenEveryNumberedNameIsTakenARandomOneIsUsed) {
    // The bare name and " 2" through " 99" are all taken in info/, which the test's name treats as
    // every numbered name.
    FixtureFiles::writeBytes(trashInfo() + QStringLiteral("/Render Files.trashinfo"), "taken");
    for (int n = 2; n <= 99; ++n)
        FixtureFiles::writeBytes(trashInfo() + QStringLiteral("/Render Files %1.trashinfo").arg(n), "taken");
    const QString item = TestEnv::freshDir(QStringLiteral("trash-random")) + QStringLiteral("/Render Files");
    FixtureFiles::writeBytes(item + QStringLiteral("/render.mov"), "render");

    const Result<void> moved = moveToTrash(item);
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();

    const QStringList landed = entries(trashFiles());
    ASSERT_EQ(landed.size(), 1);
    // The fallback suffix is a space and eight lowercase hex digits after the name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Render Files [0-9a-f]{8}$")).match(landed[0]).hasMatch())
        << landed[0].toStdString();
    // Whatever the name in the Trash, the record still holds the item's whole original path.
    EXPECT_EQ(recordedPath(trashInfo() + u'/' + landed[0] + QStringLiteral(".trashinfo")),
              QFile::encodeName(item));
}

// A Trash name needs room for ".trashinfo" (10 bytes) in its record's name, so it is cut to 245
// bytes. For example, 251 r's plus ".mov" (255 bytes) becomes 241 r's plus ".mov"; the second,
// with " 2", keeps 239 r's. The CJK name uses three bytes a character: 80 fit beside ".mov" (244
// bytes), 79 beside " 2.mov". An ending of 54 b's is no extension, so the cut falls inside it, and
// " 2" goes at the very end.
TEST_F(TrashTest, ANameTooLongForItsRecordIsShortenedInTheTrashWhileTheRecordKeepsTheWholePath) {
    const QString cjk = QStringLiteral("映");
    const struct {
        const char* what;
        bool folder;
        QString name;
        QString first;  // its name in the Trash
        QString second; // the name of another item of the same name
    } cases[] = {
        {"a 255-byte render file", false, QString(251, u'r') + QStringLiteral(".mov"),
         QString(241, u'r') + ".mov", QString(239, u'r') + " 2.mov"},
        {"82 CJK characters, 250 bytes", false, cjk.repeated(82) + QStringLiteral(".mov"),
         cjk.repeated(80) + ".mov", cjk.repeated(79) + " 2.mov"},
        {"a 255-byte folder", true, QString(255, u'f'), QString(245, u'f'), QString(243, u'f') + " 2"},
        {"an ending too long to be an extension", false, QString(200, u'a') + u'.' + QString(54, u'b'),
         QString(200, u'a') + u'.' + QString(44, u'b'), QString(200, u'a') + u'.' + QString(42, u'b') + " 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty home Trash, so its second item always gets " 2".
        QDir(homeTrash()).removeRecursively();
        const QString dir = TestEnv::freshDir(QStringLiteral("trash-long"));
        const QString first = dir + QStringLiteral("/A/") + c.name;
        const QString second = dir + QStringLiteral("/B/") + c.name;
        for (const QString& item : {first, second})
            FixtureFiles::writeBytes(c.folder ? item + QStringLiteral("/inside") : item, "media");
        // Each name must fit one path component of 255 bytes, or nothing could be created to
        // trash.
        ASSERT_LE(QFile::encodeName(c.name).size(), 255);

        // Both items share a name, so the second must be shortened further to make room for its
        // suffix.
        for (const QString& item : {first, second}) {
            const Result<void> moved = moveToTrash(item);
            ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
            EXPECT_FALSE(present(item));
        }
        EXPECT_EQ(entries(trashFiles()), sorted({c.first, c.second}));
        EXPECT_EQ(recordedPath(trashInfo() + u'/' + c.first + QStringLiteral(".trashinfo")),
                  QFile::encodeName(first));
        EXPECT_EQ(recordedPath(trashInfo() + u'/' + c.second + QStringLiteral(".trashinfo")),
                  QFile::encodeName(second));
    }
}

TEST(TrashNames, AShortenedNameKeepsItsSuffixAndExtensionAndIsCutOnlyBetweenCharacters) {
    using platform::FreedesktopTrash;
    const QByteArray emoji = QStringLiteral("🎬").toUtf8(); // four bytes
    const struct {
        QByteArray name;
        QByteArray suffix;
        qsizetype room;
        QByteArray fitted;
    } cases[] = {
        {"clip.mov", "", 245, "clip.mov"},
        {"clip.mov", " 7", 245, "clip 7.mov"},
        {"clip.mov", " 7", 8, "cl 7.mov"},
        {emoji + emoji + ".mov", "", 11, emoji + ".mov"}, // not seven bytes of a cut character
        {emoji + emoji + ".mov", "", 12, emoji + emoji + ".mov"},
        {".hidden", " 2", 245, ".hidden 2"}, // a leading dot is no extension
        {"clip.mov", " 2", 6, ""},           // not one byte of the name fits
        {emoji + ".mov", "", 7, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreedesktopTrash::fittedName(c.name, c.suffix, c.room), c.fitted)
            << c.name.toStdString() << " in " << c.room;
}

TEST_F(TrashTest, AnItemThatIsNotThereFailsWithTheSystemsDescriptionAndLeavesNoTrace) {
    // Its folder exists but the item does not, so Held opens fine and records default facts.
    const QString missing = TestEnv::freshDir(QStringLiteral("trash-missing")) + QStringLiteral("/gone.mov");
    const Result<void> trashed = moveToTrash(missing);
    // The system's text for the missing-entry error, passed on unchanged.
    EXPECT_EQ(trashed.error(), QStringLiteral("No such file or directory"));
    // A failed move must not leave a record written before the failure was found.
    EXPECT_TRUE(entries(trashInfo()).isEmpty());
    EXPECT_TRUE(entries(trashFiles()).isEmpty());
}

TEST_F(TrashTest, AnItemReplacedAfterItsCheckIsRefusedByBothCallsAndNothingIsTouched) {
    const struct {
        const char* what;
        bool folder;
        // Puts a stranger at the item's path; the second argument is a folder outside that a link
        // can point to.
        std::function<void(const QString& item, const QString& outside)> replace;
    } cases[] = {
        {"a file replaced by another file", false,
         [](const QString& item, const QString&) { FixtureFiles::writeBytes(item, "stranger"); }},
        {"a folder replaced by a link to a folder outside", true,
         [](const QString& item, const QString& outside) { FixtureFiles::makeLink(item, outside); }},
        {"a file replaced by a folder", false,
         [](const QString& item, const QString&) {
             FixtureFiles::writeBytes(item + QStringLiteral("/stranger"), "stranger");
         }},
    };
    for (const auto& c : cases) {
        // Each replacement is tried with both calls, so remove is held to the same check as
        // moveToTrash.
        for (const bool permanent : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (permanent ? ", deleted" : ", to the Trash"));
            const QString dir = TestEnv::freshDir(QStringLiteral("trash-replaced"));
            const QString outside = dir + QStringLiteral("/Outside");
            FixtureFiles::writeRandom(outside + QStringLiteral("/original.mov"), 3000);
            const QString item = dir + QStringLiteral("/Event/Render Files");
            FixtureFiles::writeBytes(c.folder ? item + QStringLiteral("/render.mov") : item, "render");
            // Held before the swap, so its facts describe the original item, not the stranger.
            const Held held(item);
            // Kept aside rather than deleted, so the stranger cannot get the item's inode.
            ASSERT_TRUE(QDir().rename(item, dir + QStringLiteral("/Aside")));
            c.replace(item, outside);
            // Snapshot after the swap: whichever call runs, the stranger, the kept-aside original
            // and the outside folder must all stay exactly as they are.
            const QStringList after = test::treeListing(dir);

            // Both calls take the same stale item and must refuse it with the same message.
            const Result<void> result =
                permanent ? trash->remove(held.item()) : trash->moveToTrash(held.item());
            EXPECT_EQ(result.error(), kChanged);
            EXPECT_EQ(test::treeListing(dir), after);
            EXPECT_TRUE(entries(trashFiles()).isEmpty());
            EXPECT_TRUE(entries(trashInfo()).isEmpty());
        }
    }
}

TEST_F(TrashTest, AnItemSwappedAtTheLastMomentGoesBackWhereItStoodAndItsRecordIsRemoved) {
    const QString dir = TestEnv::freshDir(QStringLiteral("trash-swapped"));
    const QString item = dir + QStringLiteral("/Render Files");
    const QString aside = dir + QStringLiteral("/Moved Aside");
    // A folder item, so the stranger put in its place can be a folder of different content.
    FixtureFiles::writeBytes(item + QStringLiteral("/render.mov"), "render");
    const Held held(item);

    // Called directly with these settings: the data home is the parent of the fixture's home
    // Trash, so the same Trash is written; the uid and the deletion time are the current ones.
    platform::FreedesktopTrash::Settings settings;
    settings.dataHome = QFileInfo(homeTrash()).path();
    settings.uid = ::geteuid();
    settings.deletedAt = QDateTime::currentDateTime();
    // After the last check and before the rename, the item is taken away and a stranger put in.
    settings.beforeRename = [&] {
        // A failed ASSERT inside the hook only returns from the lambda; the expectations below
        // then show what happened.
        ASSERT_TRUE(QDir().rename(item, aside));
        FixtureFiles::writeBytes(item + QStringLiteral("/stranger"), "stranger");
    };
    const Result<void> moved = platform::FreedesktopTrash::moveToTrash(held.item(), settings);

    // Caught at the rename: the stranger stays at the item's path, the original stays aside, and
    // the record written earlier is gone again.
    EXPECT_EQ(moved.error(), kChanged);
    EXPECT_EQ(test::readAll(item + QStringLiteral("/stranger")), "stranger");
    EXPECT_EQ(test::readAll(aside + QStringLiteral("/render.mov")), "render");
    EXPECT_TRUE(entries(trashFiles()).isEmpty());
    EXPECT_TRUE(entries(trashInfo()).isEmpty());
}

// A move killed between its record and its rename (in a child process, killed at that step)
// leaves a record without its item, which Trash tools would list and fail to restore. The next
// move into that Trash removes such a record when it is one of the program's and its item still
// stands where the record says (on a drive, a path relative to the drive's top), so the item
// trashed again has one record, not two; a record whose item has gone or been replaced since
// says nothing sure and stays, as do the whole moves.
TEST_F(TrashTest, ARecordAKillLeftWithoutItsItemIsRemovedBeforeTheTrashIsWrittenAgain) {
    struct Case {
        const char* what;
        std::function<void(const QString& killed, const QString& dir)> afterKill;
        bool recordRemoved;
        // When true, the files lie at a drive's top and its per-user Trash is used.
        bool onDrive; // in the Trash at the top of a drive, whose records hold relative paths
    };
    // For cases where nothing changes after the kill.
    const auto none = [](const QString&, const QString&) {};
    const Case cases[] = {
        {"the item still in its place", none, true, false},
        {"the item moved elsewhere since",
         [](const QString& killed, const QString& dir) {
             ASSERT_TRUE(QDir().rename(killed, dir + QStringLiteral("/moved.mov")));
         },
         false, false},
        {"another item put in its place",
         [](const QString& killed, const QString& dir) {
             ASSERT_TRUE(QDir().rename(killed, dir + QStringLiteral("/aside.mov")));
             FixtureFiles::writeBytes(killed, "another");
         },
         false, false},
        {"the item still in its place on another drive", none, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty home Trash, so the lists checked below hold only this
        // case's entries.
        QDir(homeTrash()).removeRecursively();
        std::optional<Drive> drive;
        if (c.onDrive) {
            drive.emplace(Drive::make(QStringLiteral("trash-killed-drive")));
            // GTEST_SKIP returns from the whole test; the drive case is last, so the cases before
            // it have already run.
            if (!drive->mount)
                GTEST_SKIP() << drive->mount.reason().toStdString();
        }
        // On a drive the files sit at the drive's top, so the drive's own Trash takes them, with
        // paths relative to that top.
        const QString dir = c.onDrive ? drive->top : TestEnv::freshDir(QStringLiteral("trash-killed"));
        const QString trashFolder = c.onDrive ? drive->userTrash() : homeTrash();
        const QString info = trashFolder + QStringLiteral("/info");
        const QString files = trashFolder + QStringLiteral("/files");
        const QString whole = dir + QStringLiteral("/A/whole.mov");
        const QString killed = dir + QStringLiteral("/B/clip.mov");
        const QString next = dir + QStringLiteral("/C/next.mov");
        FixtureFiles::writeBytes(whole, "whole");
        FixtureFiles::writeBytes(killed, "media");
        FixtureFiles::writeBytes(next, "next");

        // The kill must not end the test process, so the moves run in a child and the parent
        // checks how it died.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::FreedesktopTrash::Settings settings;
            settings.dataHome = QFileInfo(homeTrash()).path();
            settings.uid = ::geteuid();
            settings.deletedAt = QDateTime::currentDateTime();
            // The first item is moved completely; if that fails, the child exits with 1, which the
            // signal check below rejects.
            if (!platform::FreedesktopTrash::moveToTrash(Held(whole).item(), settings))
                ::_exit(1);
            // The second move's hook kills the child between writing clip.mov's record and
            // renaming the item, leaving the record alone.
            settings.beforeRename = [] { ::kill(::getpid(), SIGKILL); };
            (void)platform::FreedesktopTrash::moveToTrash(Held(killed).item(), settings);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Only a death by SIGKILL shows the hook was reached; exit status 1 means an earlier step
        // failed.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        // The state the kill leaves: two records but one item, with clip.mov.trashinfo orphaned.
        ASSERT_EQ(entries(info), (QStringList{"clip.mov.trashinfo", "whole.mov.trashinfo"}));
        ASSERT_EQ(entries(files), QStringList{"whole.mov"});
        // Changes what stands at the recorded path before the next move into this Trash.
        c.afterKill(killed, dir);

        if (c.recordRemoved) {
            // The orphan record is removed first, so "clip.mov" is free again and the item trashed
            // again keeps its name and has one record.
            ASSERT_TRUE(moveToTrash(killed).ok());
            EXPECT_EQ(entries(files), (QStringList{"clip.mov", "whole.mov"}));
            EXPECT_EQ(entries(info), (QStringList{"clip.mov.trashinfo", "whole.mov.trashinfo"}));
            EXPECT_EQ(test::readAll(files + QStringLiteral("/clip.mov")), "media");
            // On the drive the record holds B/clip.mov relative to the drive's top, not the
            // absolute path.
            EXPECT_EQ(recordedPath(info + QStringLiteral("/clip.mov.trashinfo")),
                      c.onDrive ? QByteArray("B/clip.mov") : QFile::encodeName(killed));
        } else {
            // Another item is moved instead; the orphan record cannot be shown to be stale, so it
            // stays beside the new one.
            ASSERT_TRUE(moveToTrash(next).ok());
            EXPECT_EQ(entries(files), (QStringList{"next.mov", "whole.mov"}));
            EXPECT_EQ(entries(info),
                      (QStringList{"clip.mov.trashinfo", "next.mov.trashinfo", "whole.mov.trashinfo"}));
        }
        EXPECT_EQ(test::readAll(files + QStringLiteral("/whole.mov")), "whole");
        // The Trash folder holds only files/ and info/: nothing temporary is left over from either
        // move.
        EXPECT_EQ(entries(trashFolder), (QStringList{"files", "info"}));
    }
}

// Many items in one call: every record is on the disk before the first item moves (so a kill
// can leave no more records without items than the call made), each item gets its own answer
// in order, two items of one name get a name each, and the call leaves nothing of its own
// behind in the Trash.
TEST_F(TrashTest, ManyItemsAreAllRecordedBeforeTheFirstMovesAndEachIsAnsweredInTurn) {
    const QString dir = TestEnv::freshDir(QStringLiteral("trash-many"));
    const QStringList paths{dir + QStringLiteral("/A/clip.mov"), dir + QStringLiteral("/B/clip.mov"),
                            dir + QStringLiteral("/C/gone.mov"), dir + QStringLiteral("/D/Render Files")};
    FixtureFiles::writeBytes(paths[0], "A");
    FixtureFiles::writeBytes(paths[1], "B");
    FixtureFiles::writeBytes(paths[2], "C");
    FixtureFiles::writeBytes(paths[3] + QStringLiteral("/render.mov"), "D");
    // unique_ptr keeps each Held at a fixed address while the vector grows, and all stay alive
    // through the call.
    std::vector<std::unique_ptr<Held>> held;
    std::vector<platform::TrashItem> items;
    for (const QString& path : paths) {
        held.push_back(std::make_unique<Held>(path));
        items.push_back(held.back()->item());
    }
    // Removed after its facts were taken, so it is the call that finds it missing, while the items
    // around it still move.
    ASSERT_TRUE(QFile::remove(paths[2]));

    platform::FreedesktopTrash::Settings settings;
    settings.dataHome = QFileInfo(homeTrash()).path();
    settings.uid = ::geteuid();
    settings.deletedAt = QDateTime::currentDateTime();
    std::optional<QStringList> recordsAtFirstMove;
    std::optional<QStringList> filesAtFirstMove;
    // Runs before every rename, but records the Trash only at the first one; later calls return at
    // once.
    settings.beforeRename = [&] {
        if (recordsAtFirstMove)
            return;
        recordsAtFirstMove = entries(trashInfo());
        filesAtFirstMove = entries(trashFiles());
    };
    const std::vector<Result<void>> moved = platform::FreedesktopTrash::moveAllToTrash(items, settings);

    ASSERT_EQ(moved.size(), items.size());
    EXPECT_TRUE(moved[0].ok()) << moved[0].error().toStdString();
    EXPECT_TRUE(moved[1].ok()) << moved[1].error().toStdString();
    // The missing item gets its own system error, in its own slot, and the items after it are
    // still moved.
    EXPECT_EQ(moved[2].error(), QStringLiteral("No such file or directory"));
    EXPECT_TRUE(moved[3].ok()) << moved[3].error().toStdString();
    // Three records, not four: the missing item never gets one. "Render Files" sorts before the
    // lowercase names.
    const QStringList records{"Render Files.trashinfo", "clip 2.mov.trashinfo", "clip.mov.trashinfo"};
    EXPECT_EQ(recordsAtFirstMove, records);
    // No item was in files/ when the first rename came, while every record was already in info/.
    EXPECT_EQ(filesAtFirstMove, QStringList());
    EXPECT_EQ(entries(trashInfo()), records);
    EXPECT_EQ(entries(trashFiles()), (QStringList{"Render Files", "clip 2.mov", "clip.mov"}));
    EXPECT_EQ(recordedPath(trashInfo() + QStringLiteral("/clip.mov.trashinfo")), QFile::encodeName(paths[0]));
    EXPECT_EQ(recordedPath(trashInfo() + QStringLiteral("/clip 2.mov.trashinfo")),
              QFile::encodeName(paths[1]));
    // Of the two same-named items, the second in the call (B's) gets " 2".
    EXPECT_EQ(test::readAll(trashFiles() + QStringLiteral("/clip 2.mov")), "B");
    EXPECT_EQ(test::readAll(trashFiles() + QStringLiteral("/Render Files/render.mov")), "D");
    // Nothing of the call's own is left at the Trash's top beside files/ and info/.
    EXPECT_EQ(entries(homeTrash()), (QStringList{"files", "info"}));
}

TEST_F(TrashTest, AnItemOnAnotherDriveGoesToThatDrivesOwnTrashOnlyWhenItPassesItsChecks) {
    const QString uid = QString::number(::geteuid());
    // Declared outside the cases so a case's lambda can mount into it; it is reset at the end of
    // each case.
    std::optional<test::ScopedMount> planted; // a mount a case puts in the Trash's way
    const struct {
        const char* what;
        std::function<void(const Drive&)> prepare;
        QString trash; // below the drive's top, where the item lands; empty when it stays
        QString error; // %1 stands for the drive's top
    } cases[] = {
        {"nothing at the top: its own Trash is made", [](const Drive&) {}, ".Trash-" + uid, {}},
        {"a shared .Trash with the sticky bit",
         [](const Drive& d) {
             // A shared .Trash with the sticky bit (01777) is used through a per-uid folder inside
             // it.
             ASSERT_TRUE(QDir().mkdir(d.path(".Trash")));
             ::chmod(QFile::encodeName(d.path(".Trash")).constData(), 01777);
         },
         ".Trash/" + uid,
         {}},
        {"a shared .Trash without the sticky bit",
         [](const Drive& d) {
             // Without the sticky bit the shared .Trash is passed over for .Trash-<uid>.
             ASSERT_TRUE(QDir().mkdir(d.path(".Trash")));
             ::chmod(QFile::encodeName(d.path(".Trash")).constData(), 0777);
         },
         ".Trash-" + uid,
         {}},
        {"a shared .Trash that is a link to a sticky folder",
         [](const Drive& d) {
             // A shared .Trash that is a link is passed over, even to a sticky folder; Sticky must
             // stay empty.
             ASSERT_TRUE(QDir().mkdir(d.path("Sticky")));
             ::chmod(QFile::encodeName(d.path("Sticky")).constData(), 01777);
             FixtureFiles::makeLink(d.path(".Trash"), d.path("Sticky"));
         },
         ".Trash-" + uid,
         {}},
        {"the user's folder in the shared .Trash a link",
         [&](const Drive& d) {
             // The shared .Trash is sticky, but the user's folder in it is a link to Elsewhere, so
             // .Trash-<uid> is used instead and Elsewhere gets nothing.
             ASSERT_TRUE(QDir().mkpath(d.path("Elsewhere")));
             ASSERT_TRUE(QDir().mkdir(d.path(".Trash")));
             ::chmod(QFile::encodeName(d.path(".Trash")).constData(), 01777);
             FixtureFiles::makeLink(d.path(".Trash/" + uid), d.path("Elsewhere"));
         },
         ".Trash-" + uid,
         {}},
        {"the user's own Trash a link planted to a folder elsewhere",
         [&](const Drive& d) {
             ASSERT_TRUE(QDir().mkpath(d.path("Elsewhere")));
             // When .Trash-<uid> itself is a link there is no fallback: the move fails and names
             // the link.
             FixtureFiles::makeLink(d.userTrash(), d.path("Elsewhere"));
         },
         {},
         "No Trash can be used for it (“%1/.Trash-" + uid + "” is a link), so it was left where it was."},
        {"the user's own Trash owned by another user",
         [&](const Drive& d) {
             // files/ is made, so the Trash looks usable; only the owner of .Trash-<uid> is
             // changed.
             ASSERT_TRUE(QDir().mkpath(d.userTrash() + "/files"));
             ASSERT_EQ(::chown(QFile::encodeName(d.userTrash()).constData(), ::geteuid() + 1234, ::getegid()),
                       0);
         },
         {},
         "No Trash can be used for it (“%1/.Trash-" + uid +
             "” belongs to another user), so it was left where it was."},
        {"the user's own Trash a file",
         [&](const Drive& d) { FixtureFiles::writeBytes(d.userTrash(), "not a folder"); },
         {},
         "No Trash can be used for it (“%1/.Trash-" + uid +
             "” is not a folder), so it was left where it was."},
        {"another drive mounted on the user's own Trash, where no rename can reach",
         [&](const Drive& d) {
             // The Trash's files/ then lies on another mount, where a rename from the drive cannot
             // reach, so the move is refused up front.
             planted.emplace(test::ScopedMount::tmpfs(d.userTrash()));
             ASSERT_TRUE(*planted) << planted->reason().toStdString();
         },
         {},
         "No Trash can be used for it (“%1/.Trash-" + uid +
             "/files” lies on another drive), so it was left where it was."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh drive for each case; GTEST_SKIP ends the whole test when mounting is not
        // allowed.
        const Drive drive = Drive::make(QStringLiteral("trash-drive"));
        if (!drive.mount)
            GTEST_SKIP() << drive.mount.reason().toStdString();
        const QString item = drive.path("Event/Render Files");
        FixtureFiles::writeBytes(item + QStringLiteral("/render.mov"), "render");
        c.prepare(drive);
        const QString elsewhere = drive.path("Elsewhere");
        const QStringList elsewhereBefore = test::treeListing(elsewhere);

        const Result<void> moved = moveToTrash(item);
        // An empty trash field marks a refusal; %1 in the expected error is replaced by this
        // drive's top.
        if (c.trash.isEmpty()) {
            EXPECT_EQ(moved.error(), c.error.arg(drive.top));
            EXPECT_EQ(test::readAll(item + QStringLiteral("/render.mov")), "render");
        } else {
            ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
            EXPECT_FALSE(present(item));
            // Only the chosen Trash receives the item, and it arrives with its content.
            EXPECT_EQ(entries(drive.path(c.trash + "/files")), QStringList{"Render Files"});
            EXPECT_EQ(test::readAll(drive.path(c.trash + "/files/Render Files/render.mov")), "render");
            // Relative to the drive's top, so the record holds wherever the drive is mounted.
            EXPECT_EQ(recordedPath(drive.path(c.trash + "/info/Render Files.trashinfo")),
                      "Event/Render Files");
            // Only the owner's bits may be set: masking with 077 clears them and must leave 0.
            EXPECT_EQ(modeOf(drive.path(c.trash)) & 077, 0u) << "others may not look into it";
        }
        // A planted link or folder never receives anything; the home Trash is not used.
        EXPECT_EQ(test::treeListing(elsewhere), elsewhereBefore);
        // Only the sticky-link case makes this folder, so the check is skipped elsewhere.
        if (QFileInfo(drive.path("Sticky")).isDir()) {
            EXPECT_TRUE(entries(drive.path("Sticky")).isEmpty());
        }
        EXPECT_TRUE(entries(trashFiles()).isEmpty());
        // Unmounted here, before the drive it sits in is unmounted when this iteration ends.
        planted.reset();
    }
}

TEST_F(TrashTest, AnItemOnABindMountOfTheHomeDriveGoesToTheTrashAtThatMountsTop) {
    // The same device as the home Trash, but another mount: a rename from there to the home
    // Trash is refused, so the Trash at the top of that mount is the one that can take it.
    const QString dir = TestEnv::freshDir(QStringLiteral("trash-bound"));
    const QString source = dir + QStringLiteral("/Source");
    const QString top = dir + QStringLiteral("/Bound");
    FixtureFiles::writeBytes(source + QStringLiteral("/Event/clip.mov"), "media");
    // Binds Source at Bound; skipped when the environment refuses to mount.
    test::ScopedMount mount = test::ScopedMount::bind(source, top);
    if (!mount)
        GTEST_SKIP() << mount.reason().toStdString();

    const Result<void> moved = moveToTrash(top + QStringLiteral("/Event/clip.mov"));
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();

    // The Trash made at the bind mount's top, named after the effective uid.
    const QString own = top + QStringLiteral("/.Trash-") + QString::number(::geteuid());
    EXPECT_EQ(test::readAll(own + QStringLiteral("/files/clip.mov")), "media");
    // The record's path is relative to the top of the bind mount.
    EXPECT_EQ(recordedPath(own + QStringLiteral("/info/clip.mov.trashinfo")), "Event/clip.mov");
    // The home Trash, on the same device, is not used.
    EXPECT_TRUE(entries(trashFiles()).isEmpty());
}

TEST_F(TrashTest, AReadOnlyTrashLeavesTheItemWhereItWasAndSaysSo) {
    const struct {
        const char* what;
        bool onDrive;
    } cases[] = {{"a drive mounted read-only", true}, {"the home Trash's records folder read-only", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made even for the home case, so a refused mount skips both cases.
        const Drive drive = Drive::make(QStringLiteral("trash-readonly"));
        if (!drive.mount)
            GTEST_SKIP() << drive.mount.reason().toStdString();
        const QString dir = c.onDrive ? drive.top : TestEnv::freshDir(QStringLiteral("trash-readonly-home"));
        const QString first = dir + QStringLiteral("/A/clip.mov");
        const QString item = dir + QStringLiteral("/B/clip.mov");
        FixtureFiles::writeBytes(first, "first");
        FixtureFiles::writeBytes(item, "media");
        // The Trash is made and used once, then turned read-only.
        ASSERT_TRUE(moveToTrash(first).ok());
        // The records folder of whichever Trash the first move created.
        const QString info = c.onDrive ? drive.userTrash() + QStringLiteral("/info") : trashInfo();
        std::optional<test::ScopedMount> bound;
        if (c.onDrive) {
            // Remounts the drive read-only; the size option matches the 4 MB that Drive::make
            // gives by default.
            ASSERT_EQ(::mount("tovlin-test", QFile::encodeName(drive.top).constData(), "tmpfs",
                              MS_REMOUNT | MS_RDONLY, "size=4m"),
                      0)
                << std::strerror(errno);
        } else {
            // Binds info/ onto itself so that this one folder can be remounted read-only while
            // files/ stays writable.
            bound.emplace(test::ScopedMount::bind(info, info));
            ASSERT_TRUE(*bound) << bound->reason().toStdString();
            ASSERT_EQ(::mount(nullptr, QFile::encodeName(info).constData(), nullptr,
                              MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
                      0)
                << std::strerror(errno);
        }

        const Result<void> moved = moveToTrash(item);
        // The record cannot be written, so the item is never renamed, and the error carries the
        // system's description.
        EXPECT_EQ(moved.error(), kNotRecorded.arg(QStringLiteral("Read-only file system")));
        EXPECT_EQ(test::readAll(item), "media");
        // Only the first move's record is there: the failed one left no empty record behind.
        EXPECT_EQ(entries(info), QStringList{"clip.mov.trashinfo"});
    }
}

TEST_F(TrashTest, ADriveWithoutInodesOrRoomLeftKeepsTheItemAndNoEmptyRecord) {
    const struct {
        const char* what;
        int megabytes;
        int inodes;
    } cases[] = {{"no inodes left", 4, 24}, {"no room left", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Drive drive = Drive::make(QStringLiteral("trash-full"), c.megabytes, c.inodes);
        if (!drive.mount)
            GTEST_SKIP() << drive.mount.reason().toStdString();
        const QString first = drive.path("A/clip.mov");
        const QString item = drive.path("B/clip.mov");
        FixtureFiles::writeBytes(first, "first");
        FixtureFiles::writeBytes(item, "media");
        ASSERT_TRUE(moveToTrash(first).ok());
        // Filled: files until no inode is left, or one file until no block is.
        for (int n = 0; n < 1000; ++n) {
            const QByteArray filler = QFile::encodeName(drive.path(QStringLiteral("filler %1").arg(n)));
            const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                break;
            // A 64 KiB block of filler data.
            const QByteArray block(64 * 1024, 'x');
            bool full = false;
            // Only in the room case are blocks written: up to 100 of them, 6400 KiB in all, more
            // than the 1 MB drive, until a write fails. In the inode case files stay empty.
            for (int k = 0; k < 100 && c.inodes == 0 && !full; ++k)
                full = ::write(fd, block.constData(), size_t(block.size())) < 0;
            ::close(fd);
            // One full file is enough in the room case; no further file is needed.
            if (full)
                break;
        }

        const Result<void> moved = moveToTrash(item);
        // Both cases must report "No space left on device", with the item still in place.
        EXPECT_EQ(moved.error(), kNotRecorded.arg(QStringLiteral("No space left on device")));
        EXPECT_EQ(test::readAll(item), "media");
        // The earlier record and item are still there, and no empty record is left for the failed
        // move.
        EXPECT_EQ(entries(drive.userTrash() + QStringLiteral("/info")), QStringList{"clip.mov.trashinfo"});
        EXPECT_EQ(entries(drive.userTrash() + QStringLiteral("/files")), QStringList{"clip.mov"});
    }
}

TEST(MountTable, FindsAMountPointByItsIdWithTheTablesEscapesUndone) {
    // Lines in mount-info form: the mount id comes first and the mount point fifth, with the
    // table's octal escapes such as \040 and \134 for a space and a backslash.
    const QByteArray table = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                             "97 29 8:17 / /media/editor/My\\040Drive rw - exfat /dev/sdb1 rw\n"
                             "98 97 8:17 /sub /media/editor/Back\\134slash rw - exfat /dev/sdb1 rw\n";
    // Matched by the first field; the escape in the mount point is undone.
    EXPECT_EQ(MountTable::mountPointOf(table, 97), QByteArray("/media/editor/My Drive"));
    EXPECT_EQ(MountTable::mountPointOf(table, 98), QByteArray("/media/editor/Back\\slash"));
    // An id that no line has gives nullopt.
    EXPECT_EQ(MountTable::mountPointOf(table, 9), std::nullopt);
    // Matched as a whole field only: 2 is not taken from 22 or 29.
    EXPECT_EQ(MountTable::mountPointOf(table, 2), std::nullopt);
}

TEST_F(TrashTest, RemovingForGoodTakesLinksThemselvesAndNeverWhatTheyPointTo) {
    const QString dir = TestEnv::freshDir(QStringLiteral("trash-remove"));
    const QString elsewhere = dir + QStringLiteral("/Elsewhere");
    FixtureFiles::writeRandom(elsewhere + QStringLiteral("/data.mov"), 9000);
    FixtureFiles::writeRandom(elsewhere + QStringLiteral("/Deep/more.mov"), 3000);
    const QStringList elsewhereTree = test::treeListing(elsewhere);

    // A folder holding links to a file and to a folder elsewhere, one of them deep down.
    const QString folder = dir + QStringLiteral("/Proxy Media");
    FixtureFiles::writeRandom(folder + QStringLiteral("/own.mov"), 2000);
    // A hidden folder, to show hidden entries are deleted too.
    FixtureFiles::writeRandom(folder + QStringLiteral("/.hidden/own.mov"), 2000);
    FixtureFiles::makeLink(folder + QStringLiteral("/data.mov"), elsewhere + QStringLiteral("/data.mov"));
    // A link two levels down to a folder outside; deleting the tree must remove the link, not walk
    // into Deep.
    FixtureFiles::makeLink(folder + QStringLiteral("/Sub/Deep"), elsewhere + QStringLiteral("/Deep"));
    // A link on its own, to a folder.
    const QString link = dir + QStringLiteral("/Render Link");
    // A link to a folder, deleted on its own: the link goes and Elsewhere stays.
    FixtureFiles::makeLink(link, elsewhere);

    const Result<void> removed = remove(folder);
    ASSERT_TRUE(removed.ok()) << removed.error().toStdString();
    ASSERT_TRUE(remove(link).ok());

    EXPECT_FALSE(present(folder));
    EXPECT_FALSE(present(link));
    // Nothing the links pointed to was touched.
    EXPECT_EQ(test::treeListing(elsewhere), elsewhereTree);
    EXPECT_TRUE(entries(trashFiles()).isEmpty()) << "deleting for good puts nothing in the Trash";
}

TEST_F(TrashTest, RemovingForGoodLeavesAnotherMountInsideAndTheFoldersAboveItAndSaysSo) {
    const QString kept =
        QStringLiteral("It holds another drive mounted inside it, so that drive and the folders "
                       "holding it were left alone; the rest was deleted.");
    // Once with Original Media bound inside the item and once with a tmpfs there.
    for (const bool bind : {true, false}) {
        SCOPED_TRACE(bind ? "the event's originals bound inside" : "a tmpfs inside");
        const QString dir = TestEnv::freshDir(QStringLiteral("trash-remove-mount"));
        const QString originals = dir + QStringLiteral("/Original Media");
        const QString item = dir + QStringLiteral("/Render Files");
        // The mount point lies two folders deep, so the folders above it must be kept.
        const QString at = item + QStringLiteral("/Peaks Data/bm");
        FixtureFiles::writeRandom(originals + QStringLiteral("/A001.mov"), 4000);
        FixtureFiles::writeRandom(originals + QStringLiteral("/Day 2/B001.mov"), 4000);
        FixtureFiles::writeRandom(item + QStringLiteral("/Peaks Data/peaks.data"), 1000);
        FixtureFiles::writeRandom(item + QStringLiteral("/Peaks Data/Sub/more.data"), 1000);
        FixtureFiles::writeRandom(item + QStringLiteral("/High Quality Media/render.mov"), 1000);
        FixtureFiles::makeFolder(at);
        test::ScopedMount mount =
            bind ? test::ScopedMount::bind(originals, at) : test::ScopedMount::tmpfs(at);
        if (!mount)
            GTEST_SKIP() << mount.reason().toStdString();
        if (!bind)
            FixtureFiles::writeRandom(at + QStringLiteral("/on the tmpfs.mov"), 1000);
        // Snapshots of the mounted contents and of the originals, which the deletion must not
        // change.
        const QStringList mounted = test::treeListing(at);
        const QStringList originalsTree = test::treeListing(originals);

        const Result<void> removed = remove(item);

        // A partial result: the rest was deleted, and the error says what was kept and why.
        EXPECT_EQ(removed.error(), kept);
        EXPECT_EQ(test::treeListing(at), mounted);
        EXPECT_EQ(test::treeListing(originals), originalsTree);
        // Only the chain down to the mount point is left; peaks.data, Sub and High Quality Media
        // are gone.
        EXPECT_EQ(entries(item), QStringList{"Peaks Data"});
        EXPECT_EQ(entries(item + QStringLiteral("/Peaks Data")), QStringList{"bm"});
    }
}

TEST_F(TrashTest, RemovingForGoodRefusesAnItemThatIsItselfAMountPoint) {
    const QString dir = TestEnv::freshDir(QStringLiteral("trash-remove-mounted"));
    const QString item = dir + QStringLiteral("/Render Files");
    // The item itself is a tmpfs mount point; skipped when mounting is not allowed.
    test::ScopedMount mount = test::ScopedMount::tmpfs(item);
    if (!mount)
        GTEST_SKIP() << mount.reason().toStdString();
    FixtureFiles::writeBytes(item + QStringLiteral("/render.mov"), "render");

    const Result<void> removed = remove(item);
    // Refused as a whole, so nothing inside the mount is deleted.
    EXPECT_EQ(removed.error(), QStringLiteral("It is another drive mounted there, so it was left alone."));
    EXPECT_EQ(test::readAll(item + QStringLiteral("/render.mov")), "render");
}

TEST_F(TrashTest, RemovingWhatCannotBeRemovedFailsWithTheSystemsDescription) {
    const QString dir = TestEnv::freshDir(QStringLiteral("trash-remove-fail"));
    // A file beside the bad name that must survive.
    FixtureFiles::writeBytes(dir + QStringLiteral("/plain"), "keep");
    // A name longer than the file system allows can name nothing to remove (permissions would
    // not do: tests may run as root); what lies beside it stays.
    const Result<void> removed = remove(dir + u'/' + QString(300, u'n'));
    // 300 bytes is over the 255-byte limit on one name, so the system's error for that is returned
    // unchanged.
    EXPECT_EQ(removed.error(), QStringLiteral("File name too long"));
    EXPECT_EQ(test::readAll(dir + QStringLiteral("/plain")), "keep");
}
