/*
 * Checks how VolumesRoot maps a path to the drive it lies on. The root comes from the
 * TOVLIN_VOLUMES_ROOT environment variable, cleaned and made absolute, or else from a fixed place.
 * A path directly below the root names a drive and is its own mount. Every other path belongs to
 * the startup volume: mount "/", named "Macintosh HD". ScopedVolumesRoot sets the variable for one
 * test, so each test builds its own root. Link destinations under "/Volumes" name their drive
 * whatever the root is, and mountPointsUnder is fed mountinfo text directly instead of reading the
 * system's.
 */
#include "Platform/VolumesRoot.h"

#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// Points TOVLIN_VOLUMES_ROOT at `value` for one test and restores the test main's root.
class ScopedVolumesRoot {
public:
    // Setting the variable is enough to change the root, as the next test shows: root() reflects
    // the new value straight after construction.
    explicit ScopedVolumesRoot(const QString& value) { qputenv("TOVLIN_VOLUMES_ROOT", value.toUtf8()); }
    // Restores the harness's root instead of unsetting the variable, so tests that run later still
    // see the root the test main chose.
    ~ScopedVolumesRoot() { qputenv("TOVLIN_VOLUMES_ROOT", test::TestEnv::volumesRoot().toUtf8()); }
};

} // namespace

TEST(VolumesRoot, PathsUnderTheRootAndOnTheStartupVolume) {
    const QString root = test::TestEnv::freshDir("Volumes");
    // A trailing slash is passed on purpose; the assertion below expects root() to drop it.
    ScopedVolumesRoot scope(root + "/");
    ASSERT_EQ(VolumesRoot::root(), root); // cleaned: no trailing slash

    const struct {
        QString path;
        QString mount; // empty: not under the root, the mount is "/"
        QString drive;
    } cases[] = {
        {root + "/Media/Libraries/X.fcpbundle", root + "/Media", "Media"},
        {root + "/Media", root + "/Media", "Media"},
        {root + "/Media/", root + "/Media", "Media"},
        {root + "//Media/./Clients/../X.fcpbundle", root + "/Media", "Media"},
        {root + "/./Media/X.fcpbundle", root + "/Media", "Media"},
        {root + "/Media/Clients/.", root + "/Media", "Media"},
        {root + "/Media/../Other/X.fcpbundle", root + "/Other", "Other"},
        {root + "/My Drive ä/A.fcpbundle", root + "/My Drive ä", "My Drive ä"},
        {root + "/.hidden/A.fcpbundle", root + "/.hidden", ".hidden"},
        {root, "", "Macintosh HD"},
        {root + "/", "", "Macintosh HD"},
        {root + "/Media/../..", "", "Macintosh HD"},
        {root + "Media/A.fcpbundle", "", "Macintosh HD"}, // a sibling whose name starts alike
        {root + "2/Media/A.fcpbundle", "", "Macintosh HD"},
        {"/Users/someone/Movies/X.fcpbundle", "", "Macintosh HD"},
        {"/Volumes/Media/X.fcpbundle", "", "Macintosh HD"}, // not the root in force
        {"/", "", "Macintosh HD"},
        {"", "", "Macintosh HD"},
        {"relative/path", "", "Macintosh HD"},
    };
    // Each case runs four checks. isUnderRoot holds exactly when a mount is expected, mountOf
    // falls back to "/", passing the root explicitly matches the default, and driveName is
    // checked. For example, root + "//Media/./Clients/../X.fcpbundle" cleans to root +
    // "/Media/X.fcpbundle", so its mount is root + "/Media" and its drive is "Media". root +
    // "/Media/../.." climbs above the root and lands on the startup volume.
    for (const auto& c : cases) {
        const std::string where = c.path.toStdString();
        EXPECT_EQ(VolumesRoot::isUnderRoot(c.path), !c.mount.isEmpty()) << where;
        EXPECT_EQ(VolumesRoot::mountOf(c.path), c.mount.isEmpty() ? QString("/") : c.mount) << where;
        EXPECT_EQ(VolumesRoot::mountOf(c.path, VolumesRoot::root()), VolumesRoot::mountOf(c.path)) << where;
        EXPECT_EQ(VolumesRoot::driveName(c.path), c.drive) << where;
    }
    EXPECT_EQ(VolumesRoot::startupVolumeName(), "Macintosh HD");
}

TEST(VolumesRoot, ALinkDestinationNamesItsDriveWhereverDrivesMountHere) {
    // Links are made on a Mac, where every drive is below "/Volumes"; here drives mount elsewhere.
    const QString here = test::TestEnv::freshDir("Mounts");
    // The same cases run under two roots: a fresh folder, and a removable-media root in the Linux
    // style.
    for (const QString& root : {here, QString("/media/ann")}) {
        ScopedVolumesRoot scope(root);
        const struct {
            QString destination;
            QString drive;
        } cases[] = {
            {"/Volumes/Archive 3/clip.mov", "Archive 3"},
            {"/Volumes/Archive 3/Footage/Day 1/clip.mov", "Archive 3"},
            {"/Volumes/Archive 3", "Archive 3"},
            {"/Volumes//Archive 3/./Footage/../clip.mov", "Archive 3"},
            {"/Volumes/Drive é #2/clip.mov", "Drive é #2"},
            {root + "/Shoot/clip.mov", "Shoot"}, // this machine's own root, as before
            {root + "//Shoot/../Other/clip.mov", "Other"},
            {"/Volumes", "Macintosh HD"},
            {"/Volumes/", "Macintosh HD"},
            {"/Volumes/../Users/me/clip.mov", "Macintosh HD"},
            {"/VolumesX/Archive/clip.mov", "Macintosh HD"},
            {"/Users/me/Volumes/Archive/clip.mov", "Macintosh HD"},
            {"/volumes/Archive/clip.mov", "Macintosh HD"}, // letter case counts
            {"/Users/me/Movies/clip.mov", "Macintosh HD"},
            {root, "Macintosh HD"},
            {"Volumes/Archive/clip.mov", "Macintosh HD"},
            {"", "Macintosh HD"},
        };
        // A destination counts as a drive if it is under "/Volumes" (compared case-sensitively, by
        // whole components) or under the root now in force.
        for (const auto& c : cases)
            EXPECT_EQ(VolumesRoot::linkDriveName(c.destination), c.drive)
                << root.toStdString() << " | " << c.destination.toStdString();
        // A path of this machine keeps its answer: "/Volumes" is not where drives mount here.
        EXPECT_EQ(VolumesRoot::driveName("/Volumes/Archive 3/clip.mov"), "Macintosh HD");
        // mountOf and driveName go by the local root only, so the same "/Volumes" path stays on
        // the startup volume here.
        EXPECT_EQ(VolumesRoot::mountOf("/Volumes/Archive 3/clip.mov"), "/");
    }

    // Where "/Volumes" is the root, both rules agree.
    ScopedVolumesRoot scope("/Volumes");
    EXPECT_EQ(VolumesRoot::linkDriveName("/Volumes/Archive 3/clip.mov"), "Archive 3");
    EXPECT_EQ(VolumesRoot::driveName("/Volumes/Archive 3/clip.mov"), "Archive 3");
    // With "/Volumes" as the root, "/media/ann" is neither rule's root, so it falls to the startup
    // volume.
    EXPECT_EQ(VolumesRoot::linkDriveName("/media/ann/Shoot/clip.mov"), "Macintosh HD");
}

// The match stops at a path component: "Media2" is not inside "Media", and "Med" is a drive of its
// own.
TEST(VolumesRoot, OneDriveIsNotUnderAnotherWhoseNameItStartsWith) {
    const QString root = test::TestEnv::freshDir("Volumes");
    ScopedVolumesRoot scope(root);
    EXPECT_EQ(VolumesRoot::mountOf(root + "/Media/A.fcpbundle"), root + "/Media");
    EXPECT_EQ(VolumesRoot::mountOf(root + "/Media2/A.fcpbundle"), root + "/Media2");
    EXPECT_EQ(VolumesRoot::driveName(root + "/Med/A.fcpbundle"), "Med");
}

TEST(VolumesRoot, FoldersUnderTheOverriddenRootAreTheMountedDrives) {
    const QString root = test::TestEnv::freshDir("Volumes");
    ScopedVolumesRoot scope(root);
    EXPECT_TRUE(VolumesRoot::mountedVolumes().isEmpty());

    // ".Trashes" is created to show that hidden folders are left out of the list.
    for (const char* name : {"Media", "Archive", "archive 2", ".Trashes"})
        QDir().mkpath(root + "/" + name);
    QFile(root + "/not-a-drive.txt").open(QIODevice::WriteOnly);
    // A link to a drive folder is not counted as another drive.
    QFile::link(root + "/Media", root + "/Alias");
    // The list is sorted case-sensitively, so "Archive" and "Media" come before "archive 2". The
    // plain file, the link and the hidden folder are all absent.
    EXPECT_EQ(VolumesRoot::mountedVolumes(),
              (QStringList{root + "/Archive", root + "/Media", root + "/archive 2"}));

    // Unplugging a drive is removing its folder.
    QDir(root + "/Media").removeRecursively();
    EXPECT_EQ(VolumesRoot::mountedVolumes(), (QStringList{root + "/Archive", root + "/archive 2"}));

    // Every mounted drive is its own mount.
    for (const QString& volume : VolumesRoot::mountedVolumes()) {
        EXPECT_TRUE(VolumesRoot::isUnderRoot(volume));
        EXPECT_EQ(VolumesRoot::mountOf(volume + "/Lib.fcpbundle"), volume);
    }
}

// An empty value is treated as unset, so the built-in default applies.
TEST(VolumesRoot, WithoutOverrideTheRootIsAFixedPlace) {
    ScopedVolumesRoot scope(QString{}); // empty counts as not set
    const QString root = VolumesRoot::root();
    EXPECT_TRUE(root == "/Volumes" || root.startsWith("/media/") || root.startsWith("/run/media/"))
        << root.toStdString();
    EXPECT_TRUE(QDir::isAbsolutePath(root));
    // The default root is expected already cleaned, so a plain string compare with paths built
    // from it works.
    EXPECT_EQ(QDir::cleanPath(root), root);
    // The real mounts found are directly under that root, each its own mount.
    for (const QString& volume : VolumesRoot::mountedVolumes()) {
        EXPECT_TRUE(VolumesRoot::isUnderRoot(volume)) << volume.toStdString();
        EXPECT_EQ(VolumesRoot::mountOf(volume), volume);
    }
}

TEST(VolumesRoot, RelativeOverrideIsMadeAbsolute) {
    ScopedVolumesRoot scope("some/relative/../root");
    // "some/relative/../root" resolves against the working directory and cleans to currentPath +
    // "/some/root".
    EXPECT_EQ(VolumesRoot::root(), QDir::cleanPath(QDir::currentPath() + "/some/root"));
}

// Each line gives the mount point as its fifth field. Octal escapes are decoded: \040 becomes a
// space and \134 a backslash. Only entries directly below the root are kept; nested, hidden and
// other-root mounts, and the root itself, are dropped. A mount stacked twice is listed once,
// unparsable lines are skipped, and a network share still counts.
TEST(VolumesRoot, MountPointsDirectlyUnderTheRootFromMountinfo) {
    const QByteArray mountinfo =
        "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "40 22 8:17 / /media/ann/Media rw,nosuid shared:20 - exfat /dev/sdb1 rw\n"
        "41 22 8:33 / /media/ann/Media\\040Archive rw,nosuid shared:21 - ext4 /dev/sdc1 rw\n"
        "42 22 8:49 / /media/ann/Back\\134slash rw - vfat /dev/sdd1 rw\n"
        "43 22 8:65 / /media/ann/Media/Inner rw - ext4 /dev/sde1 rw\n" // not directly under
        "44 22 8:81 / /media/ann/.hidden rw - ext4 /dev/sdf1 rw\n"     // hidden
        "45 22 8:97 / /media/annex/Other rw - ext4 /dev/sdg1 rw\n"     // another root
        "46 22 8:113 / /media/ann rw - tmpfs tmpfs rw\n"               // the root itself
        "47 40 8:17 / /media/ann/Media rw - exfat /dev/sdb1 rw\n"      // stacked: listed once
        "48 22 0:50 / /media/ann/Share rw - cifs //nas/share rw\n"
        "garbage line\n"
        "\n";
    // Expected in sorted order: the decoded "Back\slash" sorts before "Media".
    EXPECT_EQ(VolumesRoot::mountPointsUnder("/media/ann", mountinfo),
              (QStringList{"/media/ann/Back\\slash", "/media/ann/Media", "/media/ann/Media Archive",
                           "/media/ann/Share"}));
    // A trailing slash on the root gives the same four mount points.
    EXPECT_EQ(VolumesRoot::mountPointsUnder("/media/ann/", mountinfo).size(), 4);
    EXPECT_TRUE(VolumesRoot::mountPointsUnder("/Volumes", mountinfo).isEmpty());
    // Empty mountinfo text yields no mount points rather than an error.
    EXPECT_TRUE(VolumesRoot::mountPointsUnder("/media/ann", QByteArray()).isEmpty());
}
