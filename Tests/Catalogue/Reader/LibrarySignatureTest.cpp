/*
 * Checks LibraryReader's signature of a library bundle: a string of names and modification times
 * that a size token splits into a project half and a size half. The project half holds the
 * library, event and project database times, and the size half holds the bundle, event folders,
 * their media folders and visible entries. writeSample builds one fixed library with every time at
 * kStamp, so expected strings can be spelled out from kT. halves lets each half be compared on its
 * own, and setNativeTime sets times to the nanosecond through a raw byte path. Further tests cover
 * mtime on links and missing paths, unchangedCheck agreeing with isReadable and signature without
 * opening the database, and the self-test's printed report and cleanup.
 */
#include "Catalogue/Reader/LibraryReader.h"
#include "Tests/Fakes/FileGates.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellimor;
using fixtures::LibraryBuilder;
namespace Files = fixtures::FixtureFiles;

namespace {

// One fixed UTC time shared by every sample entry, so expected signatures need no reading of the
// disk.
const QDateTime kStamp = QDateTime::fromSecsSinceEpoch(1733650000, Qt::UTC);
// How kStamp appears in a signature: whole seconds are still written with one decimal.
const QString kT = QStringLiteral("1733650000.0");

// Two events whose names sort by number ("Event 2" before "Event 10"), one of them with a
// project and every kind of generated media, the other with its database only; and two top
// folders that are no events. Everything carries one time.
QString writeSample(const QString& hint) {
    LibraryBuilder lib(QStringLiteral("Sig"));
    lib.stamp = kStamp;
    lib.event(QStringLiteral("Event 2"))
        .media(QStringLiteral("a.mov"), 1'000)
        .render(QStringLiteral("b.rnd"), 1'000)
        .render(QStringLiteral("a/peak"), 1'000)
        .file(QStringLiteral("Render Files/.hidden"), 100)
        .proxy(QStringLiteral("a.mov"), 1'000)
        .analysis(QStringLiteral("x.analysis"), 1'000)
        .project(QStringLiteral("P1"));
    // Event 10 gets only its database, so each of its media-folder slots reads 0.0 in the size
    // half.
    lib.event(QStringLiteral("Event 10"));
    // __Temp holds a file named like an event database, yet the expected strings never list it,
    // nor Plain.
    lib.item(LibraryBuilder::Item::file(QStringLiteral("__Temp/CurrentVersion.fcpevent"), 10));
    lib.item(LibraryBuilder::Item::file(QStringLiteral("Plain/readme.txt"), 10));
    // The hint names a fresh directory, so samples made in one test never share files.
    return lib.write(test::TestEnv::freshDir(hint));
}

// The two parts of a signature on either side of the size token.
struct Halves {
    QString project;
    QString size;
};

Halves halves(const QString& signature) {
    // A missing token records a failure here, but the function still returns so the caller's own
    // checks run.
    const qsizetype at = signature.indexOf(QLatin1String(LibraryReader::sizeToken));
    EXPECT_GE(at, 0) << signature.toStdString();
    // The 7 skipped characters match the length of "|@size|", which the expected strings put
    // between the halves.
    return {signature.left(at), signature.mid(at + 7)};
}

void setNativeTime(const QByteArray& path, time_t seconds, long nanoseconds) {
    // Access and modification times are both set, and AT_SYMLINK_NOFOLLOW would change a link's
    // own time rather than its target's.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    // A byte path reaches names that are not valid UTF-8; ASSERT here returns only from this
    // helper on failure.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.constData();
}

} // namespace

TEST(LibrarySignatureTest, ListsDatabaseAndFolderTimesInOrder) {
    const QString bundle = writeSample(QStringLiteral("sig-layout"));
    // Library database time first, then each event name with its database time, with P1 and its
    // time following the event that holds it.
    const QString project = QStringList{kT, "Event 2", kT, "P1", kT, "Event 10", kT}.join('|');
    // Event 2: its folder, "Original Media", then each generated-media folder with its visible
    // direct entries; Event 10 has none of those folders.
    const QString size =
        QStringList{kT, "Event 2",    kT, kT,         kT, "a",   kT,    "b.rnd", kT,   kT, "Proxy Media", kT,
                    kT, "x.analysis", kT, "Event 10", kT, "0.0", "0.0", "0.0",   "0.0"}
            .join('|');
    // The size half also starts with a time (kT), and Event 10 ends with four 0.0 slots for the
    // media folders it lacks; .hidden is not listed.
    EXPECT_EQ(LibraryReader::signature(bundle), project + QStringLiteral("|@size|") + size);
}

TEST(LibrarySignatureTest, TimesAreShortestRoundTripDecimals) {
    // An empty library has no events, so each half holds a single time.
    LibraryBuilder lib(QStringLiteral("Times"));
    const QString bundle = lib.write(test::TestEnv::freshDir(QStringLiteral("sig-times")));
    const QString database = bundle + QStringLiteral("/CurrentVersion.flexolibrary");
    Files::setModified(database, kStamp.addMSecs(250));
    Files::setModified(bundle, kStamp);
    // The database's time gives the project half and the bundle folder's time the size half; 250
    // ms prints as .25, not as a padded or exponent form.
    EXPECT_EQ(LibraryReader::signature(bundle), QStringLiteral("1733650000.25|@size|1733650000.0"));

    // A time to the nanosecond reads back to exactly the double the file system gave.
    setNativeTime(QFile::encodeName(database), 1733650000, 123456789);
    // 123456789 ns needs many digits, so this checks the printed form, not a fixed string.
    const QString element = halves(LibraryReader::signature(bundle)).project;
    EXPECT_TRUE(element.contains('.')) << element.toStdString();
    EXPECT_FALSE(element.contains('e')) << element.toStdString();
    bool ok = false;
    // Exact double equality: the printed decimal must parse back to the very value mtime reads.
    EXPECT_EQ(element.toDouble(&ok), LibraryReader::mtime(database));
    EXPECT_TRUE(ok);
    // mtime adds nanoseconds over 1e9 to the whole seconds.
    EXPECT_EQ(LibraryReader::mtime(database), 1733650000.0 + 123456789 / 1e9);

    // A bundle that is not there still has both halves, and is never the invalidated "0.0".
    EXPECT_EQ(LibraryReader::signature(bundle + QStringLiteral("-gone")), QStringLiteral("0.0|@size|0.0"));
}

TEST(LibrarySignatureTest, ModificationTimeIsTheItemsOwn) {
    const QString dir = test::TestEnv::freshDir(QStringLiteral("sig-mtime"));
    const QString target = dir + QStringLiteral("/target");
    const QString link = dir + QStringLiteral("/link");
    Files::writeBytes(target, "x");
    Files::makeLink(link, QStringLiteral("target"));
    Files::setModified(target, kStamp);
    Files::setModified(link, kStamp.addSecs(100));
    EXPECT_EQ(LibraryReader::mtime(target), 1733650000.0);
    // The link's time is 100 s later than its target's, so reading 1733650100 shows mtime does not
    // follow links.
    EXPECT_EQ(LibraryReader::mtime(link), 1733650100.0);
    // A path that does not exist reads as 0.0 rather than failing.
    EXPECT_EQ(LibraryReader::mtime(dir + QStringLiteral("/missing")), 0.0);
}

TEST(LibrarySignatureTest, EachChangeMovesOnlyItsHalf) {
    const QDateTime later = kStamp.addSecs(60);
    // One file-system change and which halves it is expected to move.
    struct Case {
        const char* what;
        std::function<void(const QString& bundle)> change;
        bool projectChanges;
        bool sizeChanges;
    };
    const Case cases[] = {
        {"a render file added",
         [](const QString& b) { Files::writeRandom(b + "/Event 2/Render Files/new.rnd", 500); }, false, true},
        {"proxy media removed",
         [](const QString& b) { QDir(b + "/Event 2/Transcoded Media/Proxy Media").removeRecursively(); },
         false, true},
        {"an analysis file added",
         [](const QString& b) { Files::writeRandom(b + "/Event 2/Analysis Files/y.analysis", 500); }, false,
         true},
        {"an original media file added",
         [](const QString& b) { Files::writeRandom(b + "/Event 2/Original Media/new.mov", 500); }, false,
         true},
        {"the event database saved",
         [&](const QString& b) { Files::setModified(b + "/Event 10/CurrentVersion.fcpevent", later); }, true,
         false},
        {"the project database saved",
         [&](const QString& b) { Files::setModified(b + "/Event 2/P1/CurrentVersion.fcpevent", later); },
         true, false},
        {"the library database saved",
         [&](const QString& b) { Files::setModified(b + "/CurrentVersion.flexolibrary", later); }, true,
         false},
        {"a hidden render file added, the folder's time kept",
         [](const QString& b) {
             // The new file updates the folder's time; restoring it shows that a hidden entry on
             // its own counts for nothing.
             Files::writeRandom(b + "/Event 2/Render Files/.cache", 500);
             Files::setModified(b + "/Event 2/Render Files", kStamp);
         },
         false, false},
        {"a folder without event database added, the bundle's time kept",
         [](const QString& b) {
             // __Old holds a file named like an event database, yet like __Temp it is not taken as
             // an event, and Other is not one either.
             Files::writeRandom(b + "/__Old/CurrentVersion.fcpevent", 10);
             Files::writeRandom(b + "/Other/CurrentVersion.plist", 10);
             // Restoring the bundle's time leaves the folder listing itself as the only thing that
             // could have moved a half.
             Files::setModified(b, kStamp);
         },
         false, false},
        {"generated media made in an event that had none, the event's time kept",
         [](const QString& b) {
             Files::writeRandom(b + "/Event 10/Render Files/first.rnd", 500);
             // With the event time restored, the size half still moves because the Render Files
             // slot goes from 0.0 to a time and gains an entry.
             Files::setModified(b + "/Event 10", kStamp);
         },
         false, true},
        {"original media made in an event that had none, the event's time kept",
         [](const QString& b) {
             Files::makeFolder(b + "/Event 10/Original Media");
             // An empty Original Media folder is enough: its slot turns from 0.0 to a time.
             Files::setModified(b + "/Event 10", kStamp);
         },
         false, true},
        {"an event added",
         [](const QString& b) { Files::writeBytes(b + "/Event 3/CurrentVersion.fcpevent", "x"); }, true,
         true},
    };
    // Each case gets its own numbered sample, so no change carries over into the next.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString bundle = writeSample(QStringLiteral("sig-change-%1").arg(index++));
        const Halves before = halves(LibraryReader::signature(bundle));
        c.change(bundle);
        const Halves after = halves(LibraryReader::signature(bundle));
        // Compares whether a half moved, not its new value, against the expected flag.
        EXPECT_EQ(before.project != after.project, c.projectChanges) << after.project.toStdString();
        EXPECT_EQ(before.size != after.size, c.sizeChanges) << after.size.toStdString();
    }
}

TEST(LibrarySignatureTest, EntryNamesThatAreNotUtf8KeepTheirTimes) {
    const QString bundle = writeSample(QStringLiteral("sig-bytes"));
    // Byte 0xff is not valid UTF-8, so the name is kept as raw bytes instead of going through
    // QString.
    const QByteArray entry = QFile::encodeName(bundle) + "/Event 10/Render Files/bad\xff";
    Files::makeFolder(bundle + QStringLiteral("/Event 10/Render Files"));
    // POSIX open takes the byte name directly; the file is only created, never written.
    const int fd = ::open(entry.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    setNativeTime(entry, 1733650000, 500000000);
    // Creating the entry moved both folder times; resetting them leaves the entry's half-second
    // time as the only new value.
    Files::setModified(bundle + QStringLiteral("/Event 10/Render Files"), kStamp);
    Files::setModified(bundle + QStringLiteral("/Event 10"), kStamp);

    const QString size = halves(LibraryReader::signature(bundle)).size;
    // Event 10's tail: its time, Original Media 0.0, Render Files kT, the name with U+FFFD for the
    // bad byte and its own time, then two absent folders at 0.0.
    EXPECT_TRUE(size.endsWith(QStringLiteral("|Event 10|%1|0.0|%1|bad\uFFFD|1733650000.5|0.0|0.0").arg(kT)))
        << size.toStdString();
}

// What a scan asks of a library it may find unchanged is answered from what the signature
// reads: the database is not opened, so a database whose opening is held (a drive slow to
// answer) holds nothing up while the library shows no change.
TEST(LibraryUnchangedCheck, LeavesTheDatabaseUnopened) {
    const QString bundle = writeSample(QStringLiteral("unchanged-unopened"));
    // Any open of the library database is made to wait until letThrough releases it.
    test::HeldOpen gate(bundle + QStringLiteral("/CurrentVersion.flexolibrary"));
    // Running the check on its own thread means a held open would stall it, not the test.
    std::future<LibraryReader::UnchangedCheck> checking =
        std::async(std::launch::async, [&] { return LibraryReader::unchangedCheck(bundle); });
    bool waited = false;
    // Polls every 5 ms; letThrough is called first so it runs on every pass even once waited is
    // true.
    while (checking.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        waited = gate.letThrough() || waited;
    const LibraryReader::UnchangedCheck check = checking.get();

    // Any true from letThrough counts as the check having opened the database.
    EXPECT_FALSE(waited) << "the check opened the database";
    EXPECT_TRUE(check.readable);
    EXPECT_EQ(check.signature, LibraryReader::signature(bundle));
}

// Every library whose database is not plainly a file there is judged by isReadable, and a
// readable one gets the signature signature() gives.
TEST(LibraryUnchangedCheck, JudgesWhatIsNoPlainDatabaseAsIsReadableDoes) {
    const QString outside = test::TestEnv::freshDir(QStringLiteral("unchanged-outside"));
    // A real file outside the bundle for the link cases to point at.
    Files::writeBytes(outside + QStringLiteral("/database"), "x");
    const QString database = QStringLiteral("/CurrentVersion.flexolibrary");
    const QString versionList = QStringLiteral("/CurrentVersion.plist");
    struct Case {
        const char* what;
        std::function<QString(const QString& bundle)> shape; // the path to check
        bool readable;
    };
    // Each shape edits a fresh sample and returns the path to check; only the database, the
    // version list, or a link to a live file makes it readable.
    const Case cases[] = {
        {"a plain library", [](const QString& b) -> QString { return b; }, true},
        {"the version list only",
         [&](const QString& b) -> QString {
             QFile::remove(b + database);
             return b;
         },
         true},
        {"neither file, events only",
         [&](const QString& b) -> QString {
             QFile::remove(b + database);
             QFile::remove(b + versionList);
             return b;
         },
         false},
        {"a folder in the database's place, with the version list",
         [&](const QString& b) -> QString {
             QFile::remove(b + database);
             Files::makeFolder(b + database);
             return b;
         },
         true},
        {"a folder in the database's place, alone",
         [&](const QString& b) -> QString {
             QFile::remove(b + database);
             QFile::remove(b + versionList);
             Files::makeFolder(b + database);
             return b;
         },
         false},
        {"the database a link to a file",
         [&](const QString& b) -> QString {
             QFile::remove(b + database);
             QFile::remove(b + versionList);
             Files::makeLink(b + database, outside + QStringLiteral("/database"));
             return b;
         },
         true},
        {"the database a link to nothing",
         [&](const QString& b) -> QString {
             QFile::remove(b + database);
             QFile::remove(b + versionList);
             Files::makeLink(b + database, outside + QStringLiteral("/gone"));
             return b;
         },
         false},
        {"the bundle reached through a link",
         [](const QString& b) -> QString {
             const QString link = b + QStringLiteral("-link.fcpbundle");
             Files::makeLink(link, b);
             return link;
         },
         true},
        {"no bundle", [](const QString& b) -> QString { return b + QStringLiteral("-gone"); }, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.shape(writeSample(QStringLiteral("unchanged-%1").arg(index++)));
        // ASSERT stops the whole test, since the remaining checks only hold if isReadable agrees
        // with the case.
        ASSERT_EQ(LibraryReader::isReadable(path), c.readable);
        const LibraryReader::UnchangedCheck check = LibraryReader::unchangedCheck(path);
        EXPECT_EQ(check.readable, c.readable);
        // An unreadable library gets an empty signature, not the 0.0 form signature gives.
        EXPECT_EQ(check.signature, c.readable ? LibraryReader::signature(path) : QString());
    }
}

TEST(LibrarySignatureTest, SelfTestPassesAndCleansUp) {
    const QString temp = QDir::tempPath();
    // Hidden folders are included, and the list taken before the run keeps older leftovers from
    // failing the test.
    const auto leftovers = [&] {
        return QDir(temp).entryList({QStringLiteral("pellimor-sig-*")}, QDir::Dirs | QDir::Hidden);
    };
    const QStringList before = leftovers();

    // The self-test reports on stdout, so it is captured to compare line by line.
    testing::internal::CaptureStdout();
    const bool passed = LibraryReader::selfTestSignature();
    const QString output = QString::fromStdString(testing::internal::GetCapturedStdout());

    EXPECT_TRUE(passed) << output.toStdString();
    const QStringList expected{
        "  ok    a .fcpbundle folder inside DaVinci's cache is not listed as a library",
        "  ok    Final Cut's automatic backups are left out of a scan",
        "  ok    with the setting off, Final Cut's automatic backups are listed",
        "  ok    a library in the Final Cut Backups folder is recognised, a normal one is not",
        "  ok    signature carries a size token",
        "  ok    project half stops before the size token",
        "  ok    render files are counted before deletion",
        "  ok    deleting render files leaves the project fingerprint alone",
        "  ok    deleting render files changes the size token",
        "  ok    a fresh read reports no render files",
        "  ok    a fresh read reports a smaller library",
        "SIGNATURE CHECKS PASSED",
        "",
    };
    // The last empty entry comes from the newline after the final line.
    EXPECT_EQ(output.split('\n'), expected);
    EXPECT_EQ(leftovers(), before) << "the sample folder is removed";
}
