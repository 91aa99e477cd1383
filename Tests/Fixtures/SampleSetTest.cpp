/*
 * Checks the folder tree that SampleSet::write builds under a fresh test folder. The first test
 * covers the drives, the library copies and their identifiers, broken links and where their files
 * lie, catalog versions, an application bundle, the effect rows and the total size. The second
 * test checks that two writes give identical trees, and the third that writing again clears only a
 * folder holding an earlier set. Helpers read identifiers through readback queries and read raw
 * link targets with readlink. describe turns a whole tree into a map from relative path to one
 * line of text, so two trees compare with a single equality.
 */
#include "Tests/Fixtures/SampleSet.h"

#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Fixtures/FixtureReadBack.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using namespace pellimor::fixtures;
namespace rb = pellimor::fixtures::readback;
using pellimor::test::TestEnv;

namespace {

QString identifierOf(const QString& bundle) {
    const rb::QueryResult result =
        rb::query(bundle + "/CurrentVersion.flexolibrary",
                  "select ZTYPE, ZIDENTIFIER from ZCOLLECTION where ZTYPE = 'FFLibrary' limit 1");
    // Each row is a (ZTYPE, ZIDENTIFIER) pair, so second is the identifier column.
    return result.rows.empty() ? QString() : QString::fromUtf8(result.rows.front().second);
}

// Returns every (type, identifier) row whose identifier is set and non-empty. The query has no
// ORDER BY, so comparing two results also compares the order the database yields the rows in.
std::vector<std::pair<QString, QByteArray>> identified(const QString& db) {
    return rb::query(db, "select ZTYPE, ZIDENTIFIER from ZCOLLECTION where ZIDENTIFIER is not null and "
                         "ZIDENTIFIER != ''")
        .rows;
}

// Returns the target text stored in the link without resolving it, so a link to an absent drive
// still yields its path; a failed call (not a link, or no such path) gives an empty string.
// readlink does not add a terminating null, so n is used as the length; a target of 4096 bytes or
// more is cut short.
QString readLink(const QString& path) {
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, n));
}

// Everything below `root`, by relative path: kind, size, content hash or link target (with the
// root replaced), and the modification time inside library bundles.
std::map<QString, QString> describe(const QString& root) {
    // std::map keeps its keys sorted, so two descriptions compare equal whatever order the
    // iterator visits entries in.
    std::map<QString, QString> items;
    // Hidden adds dot files; System is what makes Qt list broken symbolic links. Without
    // FollowSymlinks the walk does not descend through linked folders.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The relative path keeps its leading slash: root "/t/samples" and path
        // "/t/samples/Volumes" give "/Volumes".
        const QString relative = path.mid(root.size());
        QString text;
        // The link case comes first because isDir follows links, so a link to a folder would
        // otherwise be described as "folder".
        if (info.isSymLink()) {
            // Replacing the root lets links in two sets written to different folders compare
            // equal.
            text = "link " + readLink(path).replace(root, "<root>");
        } else if (info.isDir()) {
            text = "folder";
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            // Gives "file <size> <64 hex digits of SHA-256>", so any byte difference shows.
            text = QString("file %1 %2")
                       .arg(info.size())
                       .arg(QString::fromLatin1(
                           QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
        }
        // Times are recorded only for entries under a library bundle, so only those must repeat
        // across runs. A missing time becomes an invalid QDateTime, which formats as an empty
        // string.
        if (relative.contains(".fcpbundle"))
            text += " " + FixtureFiles::modifiedTime(path).value_or(QDateTime()).toString(Qt::ISODate);
        items[relative] = text;
    }
    return items;
}

} // namespace

// The set holds what later features need to show: drives, copies of one library, a backup,
// broken links with their files elsewhere, plug-ins and a stand-in application.
TEST(SampleSet, WritesDrivesCopiesBackupsAndBrokenLinks) {
    // Result carries the set's folder, the volumes root, the home folder, the application path and
    // the library bundle paths.
    const SampleSet::Result set = SampleSet::write(TestEnv::freshDir("samples"));
    // QDir built from a path sorts by name by default, so the list comes back alphabetical.
    EXPECT_EQ(QDir(set.volumesRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"Archive", "Backup", "Studio"}));
    // ASSERT rather than EXPECT, since later lines take libraries.first().
    ASSERT_EQ(set.libraries.size(), 6);
    QMap<QString, QStringList> byIdentifier;
    for (const QString& library : set.libraries) {
        EXPECT_TRUE(library.endsWith(".fcpbundle")) << library.toStdString();
        // Libraries are grouped by identifier, keyed by their path relative to the set's folder,
        // and each group keeps the order of set.libraries.
        byIdentifier[identifierOf(library)] << library.mid(set.folder.size());
    }
    // A library whose identifier could not be read would land under the empty key.
    EXPECT_FALSE(byIdentifier.contains(QString()));
    // The expected group starts with the first library, so this also fixes which library comes
    // first and the order of its copies.
    const QStringList weddings = byIdentifier.value(identifierOf(set.libraries.first()));
    EXPECT_EQ(weddings,
              (QStringList{
                  "/Volumes/Studio/Libraries/Wedding 2024.fcpbundle",
                  "/Volumes/Archive/Libraries/Wedding 2024.fcpbundle",
                  "/Volumes/Backup/Final Cut Backups.localized/Wedding 2024/20250301_0930_GMT+10.fcpbundle",
              }));
    // Six libraries and four identifiers: the three copies above share one identifier, and each of
    // the three others has its own.
    EXPECT_EQ(byIdentifier.size(), 4);

    // The two working copies differ: one project re-edited, one media file missing.
    const QString studio = set.volumesRoot + "/Studio/Libraries/Wedding 2024.fcpbundle";
    const QString archive = set.volumesRoot + "/Archive/Libraries/Wedding 2024.fcpbundle";
    // Identified rows differ in the re-edited project and match in the untouched one.
    EXPECT_NE(identified(studio + "/Ceremony/Ceremony Edit/CurrentVersion.fcpevent"),
              identified(archive + "/Ceremony/Ceremony Edit/CurrentVersion.fcpevent"));
    EXPECT_EQ(identified(studio + "/Reception/Highlights/CurrentVersion.fcpevent"),
              identified(archive + "/Reception/Highlights/CurrentVersion.fcpevent"));
    // Only the studio copy holds A001_C002.mov, while DJI_0001.MP4 is in both copies.
    EXPECT_TRUE(QFileInfo::exists(studio + "/Ceremony/Original Media/A001_C002.mov"));
    EXPECT_FALSE(QFileInfo::exists(archive + "/Ceremony/Original Media/A001_C002.mov"));
    for (const QString& copy : {studio, archive})
        EXPECT_TRUE(QFileInfo(copy + "/Ceremony/Original Media/DJI_0001.MP4").exists()) << copy.toStdString();

    // A broken link to a drive that is not connected, and a file of that name on another drive.
    const QString broken = set.volumesRoot + "/Studio/Libraries/Documentary - Rivers.fcpbundle/Interviews/"
                                             "Original Media/C0042.MP4";
    // exists follows the link, so symlink-true with exists-false means the target is absent.
    EXPECT_TRUE(QFileInfo(broken).isSymLink());
    EXPECT_FALSE(QFileInfo(broken).exists());
    // The target lies under "Field Drive", which the first check shows is not among the volume
    // folders.
    EXPECT_EQ(readLink(broken), set.volumesRoot + "/Field Drive/Card 2/C0042.MP4");
    // A file of the same name sits at another path, on a connected drive.
    EXPECT_TRUE(QFileInfo::exists(set.volumesRoot + "/Archive/Footage/Card 2/C0042.MP4"));
    // More on a second drive, whose file lies on a third drive and in the home folder, and one
    // whose file is nowhere.
    const QString drone =
        set.volumesRoot + "/Archive/Libraries/Wedding 2024.fcpbundle/Reception/Original Media/DJI_0007.MP4";
    EXPECT_TRUE(QFileInfo(drone).isSymLink());
    EXPECT_FALSE(QFileInfo(drone).exists());
    // Again an absolute target on the absent "Field Drive".
    EXPECT_EQ(readLink(drone), set.volumesRoot + "/Field Drive/Wedding 2024/Drone/DJI_0007.MP4");
    EXPECT_TRUE(QFileInfo::exists(set.volumesRoot + "/Backup/Card Backups/Wedding 2024/Drone/DJI_0007.MP4"));
    // The same file name exists both on the Backup drive and in the home folder's Downloads.
    EXPECT_TRUE(QFileInfo::exists(set.homeFolder + "/Downloads/DJI_0007.MP4"));
    const QString heron = set.volumesRoot + "/Studio/Libraries/Documentary - Rivers.fcpbundle/B-Roll/"
                                            "Original Media/Heron.mov";
    // A dangling link; no place holding its file is checked here.
    EXPECT_TRUE(QFileInfo(heron).isSymLink());
    EXPECT_FALSE(QFileInfo(heron).exists());

    // Library versions around the application's own, and the application itself.
    QStringList versions;
    // Reads catalogVersion from each library's CurrentVersion.plist.
    for (const QString& library : set.libraries)
        versions << rb::readPlistFile(library + "/CurrentVersion.plist")
                        .toMap()
                        .value("catalogVersion")
                        .toString();
    // filter keeps strings containing the text, so this asks for exactly one version containing
    // "10.6.5" and exactly one containing "11.0".
    EXPECT_TRUE(versions.filter("10.6.5").size() == 1 && versions.filter("11.0").size() == 1)
        << versions.join("; ").toStdString();
    // The application bundle's Info.plist must carry this identifier and version string.
    const QVariantMap info = rb::readPlistFile(set.finalCutApp + "/Contents/Info.plist").toMap();
    EXPECT_EQ(info.value("CFBundleIdentifier"), QVariant("com.apple.FinalCut"));
    EXPECT_EQ(info.value("CFBundleShortVersionString"), QVariant("10.8.1"));
    // isExecutable reads the file's permission bits.
    EXPECT_TRUE(QFileInfo(set.finalCutApp + "/Contents/MacOS/Final Cut Pro").isExecutable());

    // DeRoom 2 on 120 clips of one project.
    const rb::QueryResult deroom = rb::query(
        set.volumesRoot +
            "/Studio/Clients/Acme/Acme Promo.fcpbundle/Podcast/Podcast Ep 12/CurrentVersion.fcpevent",
        "select c.ZTYPE, m.ZDICTIONARYDATA from ZCOLLECTION c join ZCOLLECTIONMD m on m.ZCOLLECTION = c.Z_PK "
        "where "
        "c.ZTYPE in ('FFMotionEffect','FFFxPlugEffect','FFAudioUnitEffect','FFAudioUnitAnalyzingEffect')");
    int deroomRows = 0;
    // Adding a bool counts the rows whose decoded effectID equals the audio unit ID built from the
    // three four-character codes.
    for (const auto& row : deroom.rows)
        deroomRows += rb::decodeArchive(row.second).toMap().value("effectID") ==
                      QVariant(CollectionRow::audioUnitID("aufx", "ADR2", "Actz"));
    EXPECT_EQ(deroomRows, 120);

    // 64 MiB is 67,108,864 bytes of allocated disk space for the whole set.
    EXPECT_LT(FixtureFiles::allocatedSize(set.folder), 64LL * 1024 * 1024);
}

// Two runs give the same set: names, bytes, identifiers and times inside the libraries.
TEST(SampleSet, IsTheSameOnEveryRun) {
    // Two separate fresh folders, so any path-dependent content has to be neutralised by describe.
    const QString first = SampleSet::write(TestEnv::freshDir("samples-a")).folder;
    const QString second = SampleSet::write(TestEnv::freshDir("samples-b")).folder;
    const auto a = describe(first);
    const auto b = describe(second);
    // More than 100 entries, so the equality is not between two near-empty trees.
    EXPECT_GT(a.size(), 100u);
    // Map equality compares every relative path and its text: kind, size, hash, rewritten link
    // target and in-bundle time.
    EXPECT_EQ(a, b);
}

// Writing again replaces an earlier sample set; any other folder is refused and left alone.
TEST(SampleSet, ReplacesItsOwnSetAndRefusesOtherFolders) {
    const QString folder = TestEnv::freshDir("samples-again");
    SampleSet::write(folder);
    // A stray file inside the earlier set.
    FixtureFiles::writeBytes(folder + "/Volumes/Studio/stray.txt", "left over");
    // Writing over the earlier set must clear it, stray file included, and write the full set
    // again.
    const SampleSet::Result again = SampleSet::write(folder);
    EXPECT_FALSE(QFileInfo::exists(folder + "/Volumes/Studio/stray.txt"));
    EXPECT_EQ(again.libraries.size(), 6);

    // A fresh folder holding Volumes/keep.txt but no sample set.
    const QString foreign = TestEnv::freshDir("samples-foreign");
    FixtureFiles::writeBytes(foreign + "/Volumes/keep.txt", "mine");
    // Refused with std::runtime_error, and the folder's contents stay as they were.
    EXPECT_THROW(SampleSet::write(foreign), std::runtime_error);
    EXPECT_EQ(QDir(foreign + "/Volumes").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"keep.txt"});

    // A sample set with a foreign file beside it is not ours to clear either.
    FixtureFiles::writeBytes(folder + "/notes.txt", "mine");
    // The earlier set now has notes.txt beside it, so this write is refused as well.
    EXPECT_THROW(SampleSet::write(folder), std::runtime_error);
    EXPECT_TRUE(QFileInfo::exists(folder + "/notes.txt"));
    // Neither the foreign file nor the earlier set is touched by the refused write.
    EXPECT_TRUE(QFileInfo::exists(folder + "/Volumes/Studio/Libraries/Wedding 2024.fcpbundle"));
}
