// Drives coming and going while the main window is open: the mounted set and free space follow
// every event, and a mounted drive refreshes the watched folders on it when "autoRefresh" is
// on and no scan runs. Events come from the fake mount watcher; the program becoming active
// refreshes free space.

#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace pellimor;
using test::MainWindowHarness;
using test::TestEnv;

namespace {

// A fixture that builds a main window over a catalogue with two roots: a fresh home folder holding
// one library, and a folder on the drive "Media". The window is shown with no scan running and one
// listener on the fake mount watcher. Each test sets "autoRefresh", then fires mount or unmount
// events or application state changes. It reads back the catalogue's mounted set, its free-space
// counter and its current scan job; catalogued() lists what a finished scan found.
class MountEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing happens at start-up: an empty catalogue with "autoRefresh" off.
        window.env.settings->setFlag(QStringLiteral("autoRefresh"), false);
        home = TestEnv::freshDir(QStringLiteral("mount-home"));
        homeLibrary = test::writeLibrary(home, QStringLiteral("At Home"));
        // The folder lies under the harness's volumes folder, on the drive that plugDrive("Media")
        // adds, so mounting that drive touches this root and not home.
        driveFolder = QDir(window.volumes).filePath(QStringLiteral("Media/Projects"));
        window.create();
        // The roots are seeded with no libraries, so any library listed later was found by a scan.
        window.catalog().seed(
            {.roots = QList<ScanRoot>{ScanRoot{home, std::nullopt}, ScanRoot{driveFolder, std::nullopt}}});
        window.show();
        ASSERT_FALSE(window.catalog().isScanning());
        // The window is the watcher's only listener; the last test checks that this count drops to
        // zero.
        ASSERT_EQ(window.mounts->listening(), 1);
    }

    QStringList catalogued() const {
        QStringList paths;
        for (const LibraryInfo& library : window.catalog().libraries())
            paths.append(library.path);
        return paths;
    }

    MainWindowHarness window{QStringLiteral("mounts")};
    QString home;
    QString homeLibrary;
    QString driveFolder;
};

TEST_F(MountEventsTest, mountedDriveRefreshesOnlyTheWatchedFoldersOnIt) {
    window.env.settings->setFlag(QStringLiteral("autoRefresh"), true);
    const QString drive = window.plugDrive(QStringLiteral("Media"));
    const QString onDrive = test::writeLibrary(driveFolder, QStringLiteral("On Drive"));
    // Every refresh of free space raises this counter, so comparing before and after shows whether
    // a refresh happened.
    const qint64 spaceBefore = window.catalog().volumeSpaceGeneration();

    window.mounts->mount(drive);
    EXPECT_TRUE(window.catalog().mounted().contains(drive));
    EXPECT_GT(window.catalog().volumeSpaceGeneration(), spaceBefore);
    ASSERT_TRUE(window.catalog().isScanning());
    // Only the root on the mounted drive is read, as a partial scan, so the home library never
    // appears in the result.
    EXPECT_EQ(window.catalog().currentJob().roots, QStringList{driveFolder});
    EXPECT_FALSE(window.catalog().currentJob().fullRescan);
    ASSERT_TRUE(window.scanned());
    EXPECT_EQ(catalogued(), QStringList{onDrive});
}

TEST_F(MountEventsTest, unmountedDriveLeavesTheMountedSetAndStartsNothing) {
    const QString drive = window.plugDrive(QStringLiteral("Media"));
    window.mounts->mount(drive); // "autoRefresh" off: recorded only
    ASSERT_TRUE(window.catalog().mounted().contains(drive));
    EXPECT_FALSE(window.catalog().isScanning());

    window.env.settings->setFlag(QStringLiteral("autoRefresh"), true);
    // "autoRefresh" is on before the unmount, so a scan on unmount would be seen.
    QDir(drive).removeRecursively();
    const qint64 spaceBefore = window.catalog().volumeSpaceGeneration();
    window.mounts->unmount(drive);
    // Only "/" is left in the mounted set once the drive goes.
    EXPECT_EQ(window.catalog().mounted(), QSet<QString>{QStringLiteral("/")});
    EXPECT_GT(window.catalog().volumeSpaceGeneration(), spaceBefore);
    // Queued work runs here, so a scan started late would still show.
    window.drain();
    EXPECT_FALSE(window.catalog().isScanning());
    EXPECT_TRUE(catalogued().isEmpty());
}

TEST_F(MountEventsTest, driveMountedDuringAScanIsRecordedButStartsNothing) {
    window.env.settings->setFlag(QStringLiteral("autoRefresh"), true);
    window.catalog().rescanAllRoots(ScanOptions{.posters = false, .concurrency = 1}, QStringLiteral("/"));
    ASSERT_TRUE(window.catalog().isScanning());
    // The running job's roots, to show that the mount neither replaces nor extends them.
    const QStringList running = window.catalog().currentJob().roots;

    const QString drive = window.plugDrive(QStringLiteral("Media"));
    test::writeLibrary(driveFolder, QStringLiteral("On Drive"));
    window.mounts->mount(drive);
    EXPECT_TRUE(window.catalog().mounted().contains(drive));
    EXPECT_EQ(window.catalog().currentJob().roots, running);
    ASSERT_TRUE(window.scanned());
    // The drive's library is missing although "autoRefresh" is on, since the mount came during a
    // scan.
    EXPECT_EQ(catalogued(), QStringList{homeLibrary});
}

TEST_F(MountEventsTest, becomingActiveRefreshesFreeSpace) {
    const qint64 before = window.catalog().volumeSpaceGeneration();
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(gui, nullptr);
    // Going inactive leaves the counter unchanged; becoming active raises it by exactly one.
    Q_EMIT gui->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(window.catalog().volumeSpaceGeneration(), before);
    Q_EMIT gui->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(window.catalog().volumeSpaceGeneration(), before + 1);
}

TEST_F(MountEventsTest, theWindowStopsListeningWhenItGoes) {
    // Resetting the application takes the window down, and it must stop listening. The mount that
    // follows reaches no one.
    window.app.reset();
    EXPECT_EQ(window.mounts->listening(), 0);
    // Nobody is told any more; nothing is left to crash on.
    window.mounts->mount(window.plugDrive(QStringLiteral("Media")));
}

} // namespace
