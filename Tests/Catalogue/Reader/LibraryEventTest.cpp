/*
 * Builds small library bundles on disk with LibraryBuilder and checks what
 * LibraryReader::walkEvent and LibraryReader::eventDates report for one event folder. Expected
 * sizes are not fixed numbers: each is measured again from the written files with
 * FixtureFiles::allocatedSize, so the tests hold on any block size. The cases cover how sizes are
 * split by the folder that holds them, how media links are counted and sized, names that are not
 * UTF-8, and the empty result for a missing folder, a plain file or a stop requested before the
 * walk. The date test checks the fallback from the event database's time to the folder's time to
 * the epoch.
 */
#include "Catalogue/Reader/LibraryReader.h"
#include "Support/Time.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <stop_token>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellimor;
using fixtures::LibraryBuilder;
namespace Files = fixtures::FixtureFiles;

namespace {

// Every size the reader reports for files and folders is compared with this measure, which comes
// from FixtureFiles and not from QFileInfo.
qint64 allocated(const QString& path) {
    return Files::allocatedSize(path);
}

// The logical size of what a link finally points at.
qint64 targetSize(const QString& path) {
    // QFileInfo::size follows symbolic links, so for a link this gives the target's logical size,
    // not the link's own blocks; the link test expects this value for links that resolve.
    return QFileInfo(path).size();
}

// Pairs the summary walkEvent returns with the entries it appends to the caller's list.
struct Walk {
    EventInfo event;
    QList<MediaEntry> media;
};

// result.media is passed by reference and starts empty, so after the call it holds only this
// walk's entries.
Walk walk(const QString& folder) {
    Walk result;
    result.event = LibraryReader::walkEvent(folder, result.media);
    return result;
}

// A file whose name is given as the file system's bytes (which need not be UTF-8).
void writeNativeFile(const QByteArray& path, const QByteArray& bytes) {
    // Plain POSIX calls take the name bytes as they are, so the file system gets a name that
    // QString could not carry.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // ASSERT in a void helper ends only this helper; the test goes on, but gtest records the fatal
    // failure.
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

} // namespace

// Each folder under the event feeds its own size field, and the expected values are worked out
// from the folders themselves. Media are counted only from Original Media: A001.mov, B002.MOV,
// README and Card 1/C003.mp4 give 4, and .DS_Store is left out.
TEST(LibraryEventTest, SizesAreSortedByTheFolderThatHoldsThem) {
    LibraryBuilder lib(QStringLiteral("Sizes"));
    // The builder puts media under Original Media, proxies under Transcoded Media/Proxy Media,
    // optimized files under Transcoded Media, and renders and analysis files in their own folders.
    auto& day = lib.event(QStringLiteral("Day 1"));
    day.media(QStringLiteral("A001.mov"), 300'000)
        .media(QStringLiteral("B002.MOV"), 120'000)
        .media(QStringLiteral("README"), 5'000)
        .media(QStringLiteral("Card 1/C003.mp4"), 70'000)
        .file(QStringLiteral("Original Media/.DS_Store"), 6'000)
        .proxy(QStringLiteral("A001.mov"), 40'000)
        .optimized(QStringLiteral("A001.mov"), 90'000)
        .file(QStringLiteral("Transcoded Media/loose.mov"), 7'000)
        .render(QStringLiteral("Peaks Data/peak"), 8'000)
        .render(QStringLiteral("top.rnd"), 9'000)
        .analysis(QStringLiteral("A001.analysis"), 3'000)
        .file(QStringLiteral("notes.txt"), 2'000)
        .file(QStringLiteral(".hidden-top"), 1'000);
    day.project(QStringLiteral("Main Edit")).file(QStringLiteral("export.xml"), 11'000);
    const QString bundle = lib.write(test::TestEnv::freshDir(QStringLiteral("event-sizes")));
    const QString event = bundle + QStringLiteral("/Day 1");

    const Walk result = walk(event);
    const EventInfo& info = result.event;

    // Proxy Media sits inside Transcoded Media, so the optimized figure below is Transcoded Media
    // minus its proxy subfolder, and loose.mov counts as optimized.
    const qint64 proxy = allocated(event + QStringLiteral("/Transcoded Media/Proxy Media"));
    const qint64 original = allocated(event + QStringLiteral("/Original Media"));
    const qint64 optimized = allocated(event + QStringLiteral("/Transcoded Media")) - proxy;
    const qint64 render = allocated(event + QStringLiteral("/Render Files"));
    const qint64 analysis = allocated(event + QStringLiteral("/Analysis Files"));
    EXPECT_EQ(info.name, QStringLiteral("Day 1"));
    EXPECT_EQ(info.originalSize, original);
    EXPECT_EQ(info.proxySize, proxy);
    EXPECT_EQ(info.optimizedSize, optimized);
    EXPECT_EQ(info.renderSize, render);
    // otherSize is what is left once the five named folders are taken from the whole event, so the
    // project folder's export.xml is counted in it.
    EXPECT_EQ(info.analysisSize, analysis);
    // Everything else: the event database, the project folder, files at the top, hidden ones too.
    EXPECT_EQ(info.otherSize, allocated(event) - original - proxy - optimized - render - analysis);
    // These three checks rule out a zero or folder-less result, which would match the subtraction
    // above by accident.
    EXPECT_GT(info.otherSize, allocated(event + QStringLiteral("/notes.txt")));
    EXPECT_GT(info.proxySize, 0);
    EXPECT_GT(info.optimizedSize, allocated(event + QStringLiteral("/Transcoded Media/loose.mov")));

    // The hidden file takes space but is no media file.
    EXPECT_EQ(info.mediaFileCount, 4);
    // Extensions are lower-cased before counting, so A001.mov and B002.MOV make "mov" 2. README
    // has no extension and counts under "(none)".
    EXPECT_EQ(info.extensions, (QMap<QString, qint64>{{"mov", 2}, {"mp4", 1}, {"(none)", 1}}));
    EXPECT_EQ(info.linkedMediaCount, 0);
    EXPECT_EQ(info.brokenLinkCount, 0);
    // externalVolumes stays empty when no link is met at all, which is a different result from a
    // map with no keys.
    EXPECT_FALSE(info.externalVolumes.has_value()) << "no link met: none, not an empty map";
    EXPECT_FALSE(info.created.has_value());
    // The walk fills no projects, even though the event holds the "Main Edit" project folder.
    EXPECT_TRUE(info.projects.isEmpty());

    // Entries hold only the file name, so C003.mp4 from the Card 1 subfolder is listed without its
    // folder and its path is rebuilt below.
    ASSERT_EQ(result.media.size(), 4);
    QStringList names;
    for (const MediaEntry& entry : result.media) {
        names.append(entry.name);
        EXPECT_EQ(entry.event, QStringLiteral("Day 1"));
        const QString path = entry.name == u"C003.mp4"
                                 ? QString(event + QStringLiteral("/Original Media/Card 1/C003.mp4"))
                                 : event + QStringLiteral("/Original Media/") + entry.name;
        EXPECT_EQ(entry.size, allocated(path)) << entry.name.toStdString();
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"A001.mov", "B002.MOV", "C003.mp4", "README"}));
}

// Five media links sit beside one real file. drive.mov, home.MOV and relative.mov resolve.
// gone.mov points at a missing volume, and loop.mov points at itself, so both are broken: 2 broken
// out of 5 links, 6 media files in all.
TEST(LibraryEventTest, LinksAreCountedWithTheirTargetsVolumesAndBreakage) {
    const QString dir = test::TestEnv::freshDir(QStringLiteral("event-links"));
    // Paths under the test volumes root stand for mounted volumes; the volume's folder name
    // becomes the key in externalVolumes.
    const QString drive = test::TestEnv::volumesRoot() + QStringLiteral("/Shoot Drive");
    const QString onDrive = drive + QStringLiteral("/clips/A.mov");
    const QString inHome = test::TestEnv::home() + QStringLiteral("/Movies/B.mov");
    const QString beside = dir + QStringLiteral("/side/C.mov");
    Files::writeRandom(onDrive, 50'000);
    Files::writeRandom(inHome, 20'000);
    Files::writeRandom(beside, 30'000);

    LibraryBuilder lib(QStringLiteral("Links"));
    lib.event(QStringLiteral("Shoot"))
        .media(QStringLiteral("real.mov"), 10'000)
        .mediaLink(QStringLiteral("drive.mov"), onDrive)
        .mediaLink(QStringLiteral("home.MOV"), inHome)
        // Relative to the folder that holds the link: up through the event and the bundle.
        .mediaLink(QStringLiteral("relative.mov"), QStringLiteral("../../../side/C.mov"))
        .mediaLink(QStringLiteral("gone.mov"),
                   test::TestEnv::volumesRoot() + QStringLiteral("/Old Drive/gone.mov"))
        .mediaLink(QStringLiteral("loop.mov"), QStringLiteral("loop.mov"))
        // A folder link back up the tree: followed, it would never end.
        .link(QStringLiteral("Render Files/up"), QStringLiteral("../.."));
    const QString bundle = lib.write(dir);
    const QString media = bundle + QStringLiteral("/Shoot/Original Media/");

    const Walk result = walk(bundle + QStringLiteral("/Shoot"));
    const EventInfo& info = result.event;
    EXPECT_EQ(info.mediaFileCount, 6);
    // Broken links still count as linked media.
    EXPECT_EQ(info.linkedMediaCount, 5);
    EXPECT_EQ(info.brokenLinkCount, 2);
    // home.MOV lower-cases to "mov", so all six files share one extension.
    EXPECT_EQ(info.extensions, (QMap<QString, qint64>{{"mov", 6}}));
    ASSERT_TRUE(info.externalVolumes.has_value());
    // drive.mov and gone.mov give one each to the volume named in their paths. The other three
    // links, home.MOV, relative.mov and loop.mov, are not under the volumes root, and they are the
    // three counted under the remaining key.
    EXPECT_EQ(*info.externalVolumes,
              (QMap<QString, qint64>{{"Shoot Drive", 1}, {"Old Drive", 1}, {"Macintosh HD", 3}}));

    // The links' own blocks count as original media; what they point at does not.
    qint64 original = allocated(media + QStringLiteral("real.mov"));
    // Adds each link's own allocated size, not its target's, which matches the comment above.
    for (const char* link : {"drive.mov", "home.MOV", "relative.mov", "gone.mov", "loop.mov"})
        original += allocated(media + QString::fromLatin1(link));
    EXPECT_EQ(info.originalSize, original);
    // Render Files/up points two levels up; renderSize equal to the link's own blocks shows the
    // walk did not follow it.
    EXPECT_EQ(info.renderSize, allocated(bundle + QStringLiteral("/Shoot/Render Files/up")));

    QMap<QString, qint64> sizes;
    for (const MediaEntry& entry : result.media)
        sizes.insert(entry.name, entry.size);
    // Links that resolve are listed with their target's logical size. Broken ones fall back to the
    // link's own allocated size.
    const QMap<QString, qint64> expected{
        {"real.mov", allocated(media + QStringLiteral("real.mov"))},
        {"drive.mov", targetSize(onDrive)},
        {"home.MOV", targetSize(inHome)},
        {"relative.mov", targetSize(beside)},
        // A broken link is listed with its own size.
        {"gone.mov", allocated(media + QStringLiteral("gone.mov"))},
        {"loop.mov", allocated(media + QStringLiteral("loop.mov"))},
    };
    EXPECT_EQ(sizes, expected);
}

// Non-UTF-8 bytes in a media file name and in a render subfolder name must not stop either file
// being measured or the media file being listed.
TEST(LibraryEventTest, NamesThatAreNotUtf8AreMeasuredAndListed) {
    LibraryBuilder lib(QStringLiteral("Bytes"));
    lib.event(QStringLiteral("Event"))
        .folder(QStringLiteral("Original Media"))
        .folder(QStringLiteral("Render Files"));
    const QString folder = test::TestEnv::freshDir(QStringLiteral("event-bytes"));
    const QString bundle = lib.write(folder);
    const QString event = bundle + QStringLiteral("/Event");
    // QFile::encodeName gives the event path as file-system bytes, so the raw name bytes can be
    // appended to it.
    const QByteArray native = QFile::encodeName(event);
    writeNativeFile(native + "/Original Media/clip\xff\xfe.MOV", Files::randomBytes(40'000, 1));
    // A render folder whose own name is not UTF-8, with a file inside, checks that the walk
    // descends into it and counts its bytes.
    ASSERT_EQ(::mkdir(QByteArray(native + "/Render Files/bad\xc3").constData(), 0755), 0);
    writeNativeFile(native + "/Render Files/bad\xc3/frame", Files::randomBytes(9'000, 2));

    const Walk result = walk(event);
    EXPECT_EQ(result.event.originalSize, allocated(event + QStringLiteral("/Original Media")));
    EXPECT_GT(result.event.originalSize, 0);
    EXPECT_EQ(result.event.renderSize, allocated(event + QStringLiteral("/Render Files")));
    EXPECT_GT(result.event.renderSize, 0);
    // Only the opening "clip" and the ".MOV" ending of the listed name are checked; the bytes in
    // between are not.
    EXPECT_EQ(result.event.mediaFileCount, 1);
    EXPECT_EQ(result.event.extensions, (QMap<QString, qint64>{{"mov", 1}}));
    ASSERT_EQ(result.media.size(), 1);
    EXPECT_TRUE(result.media.first().name.startsWith(QStringLiteral("clip")));
    EXPECT_TRUE(result.media.first().name.endsWith(QStringLiteral(".MOV")));
    // The media folder holds this one file, so its entry size equals the whole Original Media
    // figure.
    EXPECT_EQ(result.media.first().size, result.event.originalSize);
}

// Each case must leave every size and count at zero and keep the caller's list as it was. The name
// still comes from the last path component, even when nothing is there.
TEST(LibraryEventTest, MissingFolderOrStoppedWalkGivesWhatWasGathered) {
    LibraryBuilder lib(QStringLiteral("Stop"));
    lib.event(QStringLiteral("Event"))
        .media(QStringLiteral("a.mov"), 5'000)
        .render(QStringLiteral("r"), 5'000);
    const QString bundle = lib.write(test::TestEnv::freshDir(QStringLiteral("event-stop")));
    // A MediaEntry already in the list before the call; it must be the only entry afterwards, so
    // walkEvent appends and never clears.
    const MediaEntry earlier{QStringLiteral("kept.mov"), 1, QStringLiteral("Other")};

    struct Case {
        const char* what;
        QString folder;
        bool stopped;
    };
    // The second case passes the bundle's database file, so the path exists but is not a folder.
    const Case cases[] = {
        {"missing folder", bundle + QStringLiteral("/Gone"), false},
        {"a file, not a folder", bundle + QStringLiteral("/CurrentVersion.flexolibrary"), false},
        {"stopped before the first item", bundle + QStringLiteral("/Event"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stop is requested before walkEvent starts, so the token is already set when the walk
        // looks at its first item.
        std::stop_source source;
        if (c.stopped)
            source.request_stop();
        QList<MediaEntry> media{earlier};
        const EventInfo info = LibraryReader::walkEvent(c.folder, media, source.get_token());
        // For the missing folder this gives "Gone"; the name is taken from the path without any
        // lookup.
        EXPECT_EQ(info.name, QFileInfo(c.folder).fileName());
        EXPECT_EQ(info.originalSize + info.renderSize + info.otherSize + info.proxySize + info.optimizedSize +
                      info.analysisSize,
                  0);
        EXPECT_EQ(info.mediaFileCount, 0);
        EXPECT_TRUE(info.extensions.isEmpty());
        ASSERT_EQ(media.size(), 1) << "the caller's entries stay, nothing is added";
        EXPECT_EQ(media.first().name, earlier.name);
    }
}

// The modified time is the event database's own time when that file exists, else the folder's,
// else the epoch. The created time is the folder's birth time, or the epoch where the file system
// keeps none.
TEST(LibraryEventTest, EventDatesFallBackFromDatabaseToFolderToEpoch) {
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    const QDateTime databaseTime(QDate(2024, 12, 8), QTime(9, 26, 40, 250), Qt::UTC);
    const QDateTime folderTime(QDate(2023, 5, 1), QTime(12, 0, 0), Qt::UTC);
    const QString dir = test::TestEnv::freshDir(QStringLiteral("event-dates"));

    const QString withDatabase = dir + QStringLiteral("/With");
    // The database file is written before the times are set, because writing it would change the
    // folder's modification time.
    Files::writeBytes(withDatabase + QStringLiteral("/CurrentVersion.fcpevent"), "x");
    Files::setModified(withDatabase + QStringLiteral("/CurrentVersion.fcpevent"), databaseTime);
    // The folder's time is set after the database's, so it is not moved again by any later write
    // into the folder.
    Files::setModified(withDatabase, folderTime);
    const QString withoutDatabase = dir + QStringLiteral("/Without");
    Files::makeFolder(withoutDatabase);
    Files::setModified(withoutDatabase, folderTime);

    // Creation times come from the file system's birth time; where it keeps none, the epoch.
    const auto birth = [&](const QString& path) { return FileTimes::created(path).value_or(epoch); };
    // The folder's time is 2023 and the database's is 2024, so getting databaseTime back shows the
    // database wins.
    const auto [created, modified] = LibraryReader::eventDates(withDatabase);
    EXPECT_EQ(modified, databaseTime);
    EXPECT_EQ(created, birth(withDatabase));
    // Birth time cannot be set, so it is the moment the test made the folder. That is later than
    // the 2023 folderTime, which shows the modification time was not used for created.
    if (FileTimes::created(withDatabase)) {
        EXPECT_GT(created, folderTime) << "the birth time, not the modification time";
    }

    const auto [created2, modified2] = LibraryReader::eventDates(withoutDatabase);
    EXPECT_EQ(modified2, folderTime);
    EXPECT_EQ(created2, birth(withoutDatabase));

    // For a path that does not exist, both dates fall back to the epoch, and its time spec is
    // checked to be UTC.
    const auto [created3, modified3] = LibraryReader::eventDates(dir + QStringLiteral("/Gone"));
    EXPECT_EQ(created3, epoch);
    EXPECT_EQ(modified3, epoch);
    EXPECT_EQ(created3.timeSpec(), Qt::UTC);
}
