// The main window's first appearance, the scans it starts, its reactions to volumes and its
// part of the UI trace: the decisions over plain facts, then carried out on a catalogue.

#include "Shell/StartupPlan.h"

#include "Catalogue/Logs/UITrace.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Shell/VolumeReactions.h"
#include "Shell/WindowScans.h"
#include "Shell/WindowState.h"
#include "Shell/WindowTrace.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Harness/WindowCatalog.h"

#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;
using test::libraryAt;
using Kind = SidebarItem::Kind;

namespace {

// A fixed clock handed to every decision and job, so updatedAt can be compared exactly.
const QDateTime kNow = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);

// Flattens the actions into one line such as "resume + scan /a,/b" so each case states its result
// as a string; parts appear in the order resume, scan, ask, refresh all, and "nothing" stands for
// no action at all.
std::string describe(const StartupPlan::StartupActions& a) {
    QStringList parts;
    if (a.resume)
        parts << "resume";
    if (a.scan)
        parts << "scan " + a.scan->roots.join(',');
    if (a.askRefresh)
        parts << "ask";
    if (a.refreshAll)
        parts << "refresh all";
    return parts.isEmpty() ? std::string("nothing") : parts.join(" + ").toStdString();
}

// Every job the window starts begins at its first root with nothing done.
void expectFresh(const ScanJob& job) {
    EXPECT_EQ(job.rootIndex, 0);
    EXPECT_FALSE(job.pending.has_value());
    EXPECT_TRUE(job.found.isEmpty());
    EXPECT_TRUE(job.done.isEmpty());
    EXPECT_FALSE(job.discoveryDone);
    // The stamp is the time passed in, not the moment the test runs.
    EXPECT_EQ(job.updatedAt, kNow);
}

} // namespace

// Each case gives the arguments, whether the catalogue is empty, whether a scan is paused, whether
// one is running and the autoRefresh setting. Traces from the table: an empty catalogue refreshes
// everything only with autoRefresh on and nothing paused; a filled one asks instead unless a scan
// is paused; "--resume" on a filled catalogue gives resume alone with no question, while on an
// empty one it also refreshes all; and "--scan" with paths is dropped while a scan runs, or while
// one is paused without "--resume".
TEST(StartupDecision, SwitchesCatalogueAndPausedScanDecideTheFirstSteps) {
    struct Case {
        QStringList args;
        bool empty;
        bool paused;
        bool scanning;
        bool autoRefresh;
        std::string expected;
    };
    const QString prog = QStringLiteral("/usr/bin/tovlin");
    const QList<Case> cases = {
        {{prog}, true, false, false, true, "refresh all"},
        {{prog}, true, false, false, false, "nothing"},
        {{prog}, true, true, false, true, "nothing"},
        {{prog}, false, false, false, true, "ask"},
        {{prog}, false, true, false, true, "nothing"},
        {{prog, "--resume"}, false, false, false, true, "resume"},
        {{prog, "--resume"}, false, true, false, true, "resume"},
        {{prog, "--resume"}, true, false, false, true, "resume + refresh all"},
        // "--scan" as the last argument counts as absent.
        {{prog, "--scan"}, false, false, false, true, "ask"},
        {{prog, "--scan"}, true, false, false, true, "refresh all"},
        // With paths it ends the sequence, whether or not its scan can start.
        {{prog, "--scan", "/a", "/b/"}, false, false, false, true, "scan /a,/b"},
        {{prog, "--scan", "/a"}, true, false, false, true, "scan /a"},
        {{prog, "--scan", "/a"}, false, false, true, true, "nothing"},
        {{prog, "--resume", "--scan", "/a"}, false, true, false, true, "resume"},
        {{prog, "--resume", "--scan", "/a"}, false, false, false, true, "resume + scan /a"},
        {{prog, "--scan", "rel/dir", "../up"}, true, false, false, true, "scan /work/dir/rel/dir,/work/up"},
    };
    // One settings object serves all cases; only autoRefresh is changed per case, so every other
    // field keeps its default.
    WindowSettings settings;
    for (const Case& c : cases) {
        settings.autoRefresh = c.autoRefresh;
        // The last fact is the working directory that relative "--scan" paths are resolved
        // against: from /work/dir, "rel/dir" becomes /work/dir/rel/dir and "../up" becomes
        // /work/up, as the final case expects.
        const StartupPlan::StartupFacts facts{c.args, c.empty, c.paused, c.scanning,
                                              QStringLiteral("/work/dir")};
        // The arguments and flags are streamed so a failing case can be told apart from its
        // neighbours.
        EXPECT_EQ(describe(StartupPlan::decideStartup(facts, settings, kNow)), c.expected)
            << c.args.join(' ').toStdString() << (c.empty ? " empty" : " filled")
            << (c.paused ? " paused" : "") << (c.scanning ? " scanning" : "");
    }
}

TEST(StartupDecision, TheJobsOfTheSwitchTheChooserAndTheWholeDrive) {
    WindowSettings settings;
    // The settings are chosen to differ from what some jobs fix for themselves: fullRescan on,
    // posters off, four threads, a folder depth of 3.
    settings.fullRescan = true;
    settings.makePosters = false;
    settings.scanThreads = 4;
    settings.folderDepth = 3;

    // The switch job trims the trailing slash, resolves "rel" against the directory given, has no
    // depth limit and is remembered; every job here takes its concurrency from scanThreads.
    const ScanJob scan = WindowScans::scanSwitchJob({"/Volumes/A/Films/", "rel"}, "/home/me", settings, kNow);
    EXPECT_EQ(scan.roots, (QStringList{"/Volumes/A/Films", "/home/me/rel"}));
    EXPECT_EQ(scan.maxDepth, std::nullopt);
    EXPECT_TRUE(scan.remember);
    EXPECT_FALSE(scan.fullRescan); // whatever the setting says
    EXPECT_FALSE(scan.posters);
    EXPECT_EQ(scan.concurrency, 4);
    expectFresh(scan);

    // The folder chooser's job takes both the folder depth and fullRescan from the settings.
    const ScanJob chosen =
        WindowScans::folderChooserJob({"/Volumes/A/Films", "/Volumes/B/Jobs"}, settings, kNow);
    EXPECT_EQ(chosen.roots, (QStringList{"/Volumes/A/Films", "/Volumes/B/Jobs"}));
    EXPECT_EQ(chosen.maxDepth, 3);
    EXPECT_TRUE(chosen.remember);
    EXPECT_TRUE(chosen.fullRescan);
    EXPECT_FALSE(chosen.posters);
    EXPECT_EQ(chosen.concurrency, 4);
    expectFresh(chosen);

    // The whole-drive job has no depth limit, follows fullRescan and is not remembered.
    const ScanJob drive = WindowScans::wholeDriveJob("/Volumes/Media", settings, kNow);
    EXPECT_EQ(drive.roots, QStringList{"/Volumes/Media"});
    EXPECT_EQ(drive.maxDepth, std::nullopt);
    EXPECT_FALSE(drive.remember);
    EXPECT_TRUE(drive.fullRescan);
    EXPECT_FALSE(drive.posters);
    EXPECT_EQ(drive.concurrency, 4);
    expectFresh(drive);

    // The title uses the last component of the path, ignoring a trailing slash, and falls back to
    // "this drive" when no path is given.
    EXPECT_EQ(WindowScans::wholeDriveTitle(QStringLiteral("/Volumes/Media")),
              QStringLiteral("Scan all of Media?"));
    EXPECT_EQ(WindowScans::wholeDriveTitle(QStringLiteral("/Volumes/My Drive/")),
              QStringLiteral("Scan all of My Drive?"));
    EXPECT_EQ(WindowScans::wholeDriveTitle(std::nullopt), QStringLiteral("Scan all of this drive?"));
}

// Every mount decision records the mounted set; it rescans the named volume, trailing slash
// trimmed, only with autoRefresh on, no scan running and a volume named. The unmount decision only
// records, and the activation decision only sets its second flag.
TEST(VolumeDecision, MountsRecordTheSetAndRefreshOnlyThatVolume) {
    using VolumeReactions::VolumeActions;
    struct Case {
        std::optional<QString> volume;
        bool autoRefresh;
        bool scanning;
        std::optional<QString> rescan;
    };
    const QList<Case> cases = {
        {"/Volumes/Media", true, false, "/Volumes/Media"}, {"/Volumes/Media/", true, false, "/Volumes/Media"},
        {"/Volumes/Media", false, false, std::nullopt},    {"/Volumes/Media", true, true, std::nullopt},
        {std::nullopt, true, false, std::nullopt}, // the notification did not say where
    };
    for (const Case& c : cases) {
        const VolumeActions a = VolumeReactions::decideMounted(c.volume, c.autoRefresh, c.scanning);
        EXPECT_TRUE(a.recordMounted);
        EXPECT_EQ(a.rescanVolume, c.rescan) << c.volume.value_or("(none)").toStdString();
    }
    EXPECT_EQ(VolumeReactions::decideUnmounted(), (VolumeActions{true, false, std::nullopt}));
    EXPECT_EQ(VolumeReactions::decideActivated(), (VolumeActions{false, true, std::nullopt}));
}

// A lone smart item gives its own label, and an empty selection or All gives "Everything"; drives
// and favourites are counted and joined with "+", after a lone smart item's label, while All
// beside a drive is not named. Counts stay plural.
TEST(UITraceFields, TheSidebarSummaryTabQueryLengthAndScanning) {
    struct Case {
        SidebarSelection sidebar;
        QString text;
    };
    const QList<Case> cases = {
        {{}, "Everything"},
        {{Kind::all}, "Everything"},
        {{Kind::duplicates}, "Duplicates"},
        {{Kind::offline}, "Drive not connected"},
        {{Kind::reclaimable}, "Over 1 GB reclaimable"},
        {{Kind::broken}, "Missing files"},
        {{Kind::needsUpdate}, "Needs FCP update"},
        {{Kind::missingPlugins}, "Missing plug-ins"},
        {{Kind::damaged}, "Damaged"},
        {{Kind::all, Kind::damaged}, "Everything"}, // two smart items name none
        {{Kind::all, SidebarItem::drive("A")}, "1 drives"},
        {{SidebarItem::drive("A"), SidebarItem::drive("B"), SidebarItem::favorite("/x")},
         "2 drives+1 favorites"},
        {{Kind::broken, SidebarItem::drive("A"), SidebarItem::favorite("/x"), SidebarItem::favorite("/y")},
         "Missing files+1 drives+2 favorites"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowTrace::sidebarTrace(c.sidebar), c.text) << c.text.toStdString();

    EXPECT_EQ(WindowTrace::characterCount(QString()), 0);
    EXPECT_EQ(WindowTrace::characterCount(QStringLiteral("abc")), 3);
    EXPECT_EQ(WindowTrace::characterCount(QStringLiteral("Cafe\u0301")), 4);
    EXPECT_EQ(WindowTrace::characterCount(QStringLiteral("\U0001F44D\U0001F3FD ok")), 4);

    // The query length comes from the applied search, "Café 2" at 6 characters, not from the
    // longer typed text; the tab is named after the mode, and the last field is the scanning flag
    // passed in.
    WindowState state;
    state.mode = Mode::media;
    state.appliedSearch = QStringLiteral("Café 2");
    state.search = QStringLiteral("typed further");
    state.sidebar = {Kind::offline};
    EXPECT_EQ(WindowTrace::traceFields(state, true),
              (WindowTrace::TraceFields{6, QStringLiteral("Media Files"),
                                        QStringLiteral("Drive not connected"), true}));
}

namespace {

// A catalogue with two drives: this test's own drive A and a second one, B, each holding a
// watched folder.
class StartupCarryOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drive B is a fresh folder with a unique name under the volumes root, so separate runs
        // never share it.
        driveB = QDir(VolumesRoot::root()).filePath(QUuid::createUuid().toString(QUuid::Id128));
        QDir().mkpath(driveB + "/Jobs");
        rootA = w.folderOnDrive("Films");
        rootB = driveB + "/Jobs";
        // Both watched roots are seeded; the second capacity figure is the free space, the one
        // later checks read through .free.
        catalog().seed(
            {.roots = QList<ScanRoot>{ScanRoot{rootA, std::nullopt}, ScanRoot{rootB, std::nullopt}}});
        w.env.volumes->setCapacity(w.drive, platform::VolumeFacts::Capacity{1000, 400});
    }
    void TearDown() override {
        // The scan is awaited before drive B is deleted, so no scan is still walking the folder as
        // it goes.
        finishScan();
        QDir(driveB).removeRecursively();
    }

    Catalog& catalog() { return *w.catalog; }
    void finishScan() {
        // A timeout fails through ASSERT, which returns only from this helper; the calling test
        // carries on after the failure.
        ASSERT_TRUE(test::waitUntil([&] { return !catalog().isScanning(); }));
    }
    QStringList currentRoots() { return catalog().scanHost()->job().roots; }

    test::WindowCatalog w;
    QString driveB, rootA, rootB;
};

} // namespace

TEST_F(StartupCarryOutTest, MountingRecordsTheSetRefreshesSpaceAndRescansThatVolumeOnly) {
    // A library on A, so A's free space is wanted.
    w.setLibraries({libraryAt(w.folderOnDrive("Films/Lib.fcpbundle"))});
    // volumeMounted records the set the fake reports plus "/", whichever volume the notification
    // names.
    w.env.volumes->setMountedVolumes(QStringList{w.drive, driveB});

    // With autoRefresh on and no scan running, only the watched root on the mounted drive is
    // scanned, not rootB on driveB.
    VolumeReactions::volumeMounted(catalog(), w.drive);
    EXPECT_EQ(catalog().mounted(), (QSet<QString>{"/", w.drive, driveB}));
    ASSERT_TRUE(catalog().isScanning());
    EXPECT_EQ(currentRoots(), QStringList{rootA});

    // Mounting another drive while that scan runs records the set but starts nothing.
    w.env.volumes->setMountedVolumes(QStringList{w.drive});
    // The reported set now lacks driveB even though the notification names it, and the recorded
    // set follows the report.
    VolumeReactions::volumeMounted(catalog(), driveB);
    EXPECT_EQ(catalog().mounted(), (QSet<QString>{"/", w.drive}));
    EXPECT_EQ(currentRoots(), QStringList{rootA});
    finishScan();
    // The free-space figures arrive later, so the test waits for A's entry instead of reading it
    // straight away.
    ASSERT_TRUE(test::waitUntil([&] { return catalog().volumeSpace().contains(w.drive); }));
    EXPECT_EQ(catalog().volumeSpace().value(w.drive), (Catalog::VolumeSpace{1000, 400}));

    // Coming back to the program reads the figures again.
    w.env.volumes->setCapacity(w.drive, platform::VolumeFacts::Capacity{1000, 100});
    // Activation reads the figures again, so the lowered free space shows up once the read ends.
    VolumeReactions::activated(catalog());
    ASSERT_TRUE(test::waitUntil([&] { return catalog().volumeSpace().value(w.drive).free == 100; }));

    // Unplugging A drops it from the set and from the free-space figures at once.
    w.env.volumes->setMountedVolumes(QStringList{});
    // Unmounting leaves only "/" and drops A's space entry within the call itself, with no wait.
    VolumeReactions::volumeUnmounted(catalog());
    EXPECT_EQ(catalog().mounted(), (QSet<QString>{"/"}));
    EXPECT_FALSE(catalog().volumeSpace().contains(w.drive));
    EXPECT_FALSE(catalog().isScanning());
}

// With autoRefresh off, mounting records the set but starts no scan.
TEST_F(StartupCarryOutTest, MountingWithAutoRefreshOffOrWithoutAVolumeOnlyRecords) {
    w.env.settings->setFlag(QStringLiteral("autoRefresh"), false);
    w.env.volumes->setMountedVolumes(QStringList{w.drive});
    VolumeReactions::volumeMounted(catalog(), w.drive);
    EXPECT_EQ(catalog().mounted(), (QSet<QString>{"/", w.drive}));
    EXPECT_FALSE(catalog().isScanning());

    w.env.settings->setFlag(QStringLiteral("autoRefresh"), true);
    w.env.volumes->setMountedVolumes(QStringList{w.drive, driveB});
    // With autoRefresh on but no volume named, the set is still recorded and nothing is scanned.
    VolumeReactions::volumeMounted(catalog(), std::nullopt);
    EXPECT_EQ(catalog().mounted(), (QSet<QString>{"/", w.drive, driveB}));
    EXPECT_FALSE(catalog().isScanning());
}

TEST_F(StartupCarryOutTest, StartUpAsksToRefreshAFilledCatalogue) {
    // One library on an unmounted drive makes the catalogue filled, so startUp asks instead of
    // scanning.
    w.setLibraries({libraryAt("/Volumes/Elsewhere/Old.fcpbundle")});
    w.env.volumes->setMountedVolumes(QStringList{w.drive});
    WindowState state;
    state.mode = Mode::libraries;
    StartupPlan::startUp(state, catalog(), {"tovlin"});
    EXPECT_TRUE(state.askRefresh);
    EXPECT_FALSE(catalog().isScanning());
    EXPECT_EQ(catalog().mounted(), (QSet<QString>{"/", w.drive}));
    // startUp also publishes the window's fields to the shared UI trace: the libraries tab, the
    // "Everything" sidebar and no scan running.
    EXPECT_EQ(UITrace::shared().snapshot(),
              QStringLiteral("queryLen=0 libraries=0 events=0 projects=0 tab=Libraries sidebar=Everything "
                             "scanning=false"));

    // "Refresh" checks every watched folder again, without a full rescan even when it is set.
    w.env.settings->setFlag(QStringLiteral("fullRescan"), true);
    w.env.settings->setInteger(QStringLiteral("scanThreads"), 3);
    w.env.volumes->setMountedVolumes(QStringList{w.drive, driveB});
    // Answering clears the question and scans both seeded roots with three threads, leaving
    // fullRescan off although the setting is on.
    StartupPlan::answerRefresh(state, catalog());
    EXPECT_FALSE(state.askRefresh);
    ASSERT_TRUE(catalog().isScanning());
    const ScanJob& job = catalog().scanHost()->job();
    EXPECT_EQ(job.roots, (QStringList{rootA, rootB}));
    EXPECT_FALSE(job.fullRescan);
    EXPECT_EQ(job.concurrency, 3);
}

TEST_F(StartupCarryOutTest, StartUpRefreshesAnEmptyCatalogueOrScansTheSwitchPaths) {
    w.env.volumes->setMountedVolumes(QStringList{w.drive, driveB});
    WindowState state;
    // An empty catalogue with autoRefresh at its default refreshes both watched roots without
    // asking.
    StartupPlan::startUp(state, catalog(), {"tovlin"});
    EXPECT_FALSE(state.askRefresh);
    ASSERT_TRUE(catalog().isScanning());
    EXPECT_EQ(currentRoots(), (QStringList{rootA, rootB}));
    finishScan();

    const QString extra = w.folderOnDrive("Extra");
    // The switch path's trailing slash is trimmed, and the switch's job is remembered.
    StartupPlan::startUp(state, catalog(), {"tovlin", "--scan", extra + "/"});
    ASSERT_TRUE(catalog().isScanning());
    EXPECT_EQ(currentRoots(), QStringList{extra});
    EXPECT_TRUE(catalog().scanHost()->job().remember);
    EXPECT_FALSE(state.askRefresh);
    // Asked again while it runs: the paths are dropped, and nothing is asked either.
    StartupPlan::startUp(state, catalog(), {"tovlin", "--scan", rootB});
    EXPECT_EQ(currentRoots(), QStringList{extra});
    EXPECT_FALSE(state.askRefresh);
}

// confirmWholeDrive consumes pendingDrive and returns whether a scan started; the drive job
// follows fullRescan and is not remembered.
TEST_F(StartupCarryOutTest, TheWholeDriveQuestionAndTheFolderChooser) {
    w.env.settings->setInteger(QStringLiteral("folderDepth"), 2);
    w.env.settings->setFlag(QStringLiteral("fullRescan"), true);
    WindowState state;
    state.pendingDrive = driveB;
    EXPECT_TRUE(WindowScans::confirmWholeDrive(state, catalog()));
    EXPECT_EQ(state.pendingDrive, std::nullopt);
    ASSERT_TRUE(catalog().isScanning());
    EXPECT_EQ(currentRoots(), QStringList{driveB});
    EXPECT_FALSE(catalog().scanHost()->job().remember);
    EXPECT_TRUE(catalog().scanHost()->job().fullRescan);

    // While it runs, neither another drive nor chosen folders start anything.
    state.pendingDrive = w.drive;
    // While the drive scan runs, confirming fails but still clears pendingDrive, and chosen
    // folders are refused.
    EXPECT_FALSE(WindowScans::confirmWholeDrive(state, catalog()));
    EXPECT_EQ(state.pendingDrive, std::nullopt);
    EXPECT_FALSE(WindowScans::chooseFolderConfirmed(catalog(), {rootA}));
    EXPECT_EQ(currentRoots(), QStringList{driveB});
    finishScan();

    state.pendingDrive = w.drive;
    // Cancelling only clears pendingDrive and starts nothing.
    WindowScans::cancelWholeDrive(state);
    EXPECT_EQ(state.pendingDrive, std::nullopt);
    EXPECT_FALSE(catalog().isScanning());

    // An empty choice starts nothing; two folders start one scan at the folder depth of 2,
    // remembered, with fullRescan from the settings.
    EXPECT_FALSE(WindowScans::chooseFolderConfirmed(catalog(), {}));
    EXPECT_TRUE(WindowScans::chooseFolderConfirmed(catalog(), {rootA, rootB}));
    ASSERT_TRUE(catalog().isScanning());
    const ScanJob& job = catalog().scanHost()->job();
    EXPECT_EQ(job.roots, (QStringList{rootA, rootB}));
    EXPECT_EQ(job.maxDepth, 2);
    EXPECT_TRUE(job.remember);
    EXPECT_TRUE(job.fullRescan);
}
