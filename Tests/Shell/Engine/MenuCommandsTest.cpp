// What choosing a menu item does: the notifications it posts, the settings it writes, the
// catalogue calls of the Scan menu and the windows of the Help and application menus.

#include "Shell/MenuCommands.h"

#include "App/AppSettings.h"
#include "Catalogue/Logs/ActivityLog.h"
#include "Catalogue/Logs/ErrorLog.h"
#include "Shell/MenuModel.h"
#include "Shell/ToolbarModel.h"
#include "Tests/Fakes/RecordingFileManager.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace pellimor;
using MenuModel::Inputs;
using MenuModel::Item;
using test::TestEnv;

namespace {

// Records each window request as a word, in order, so tests can see which window an item asked for
// without opening one.
class RecordingWindows final : public MenuCommands::Windows {
public:
    void openSettings() override { calls.append("settings"); }
    void openManual() override { calls.append("manual"); }
    void openReport() override { calls.append("report"); }
    void quit() override { calls.append("quit"); }
    QStringList calls;
};

// Each test gets a fresh environment, catalog, recording windows and notification recorder. `env`
// is declared before `catalog`, so it is built first and the catalog is made from it.
class MenuCommandsTest : public ::testing::Test {
protected:
    test::CatalogTestEnv env{QStringLiteral("menu-commands")};
    std::unique_ptr<Catalog> catalog = env.makeCatalog();
    RecordingWindows windows;
    test::HubRecorder hub;

    // Builds the menu for `inputs` and looks the item up by id. An unknown id fails the test and
    // yields a default Item.
    Item item(const Inputs& inputs, const QString& id) const {
        const auto found = MenuModel::find(MenuModel::build(inputs), id);
        EXPECT_TRUE(found.has_value()) << id.toStdString();
        return found.value_or(Item{});
    }
    // The item's state comes from the `inputs` given, not from the catalog, so a test decides
    // which items are enabled.
    void choose(const Inputs& inputs, const QString& id) {
        MenuCommands::perform(item(inputs, id), *catalog, windows);
    }

    // Inputs under which the posting items of the first test are enabled: one watched folder, one
    // drive, saved preferences and a parked DeRoom. No scan is running.
    static Inputs everythingEnabled() {
        Inputs in;
        in.watchedFolders = 1;
        in.drives = {QStringLiteral("/Volumes/Media")};
        in.savedPreferences = true;
        in.deroomParked = true;
        return in;
    }
};

// Each item posts exactly one notification. Where the id carries a value after ':' (a drive path
// or a mode name), that value is the posted object. Otherwise the object is absent.
TEST_F(MenuCommandsTest, mainWindowCommandsArePostedWithTheirTexts) {
    struct Case {
        const char* id;
        const char* name;
        std::optional<QString> object;
    };
    const QList<Case> cases{
        {"file.addWatchFolder", "fcp.AddWatchFolder", std::nullopt},
        {"scan.addWatchFolder", "fcp.AddWatchFolder", std::nullopt},
        {"file.exportCSV", "fcp.ExportCSV", std::nullopt},
        {"edit.find", "fcp.FocusSearch", std::nullopt},
        {"scan.drive:/Volumes/Media", "fcp.ScanEntireDrive", QStringLiteral("/Volumes/Media")},
        {"finalCut.saveSettings", "fcp.SaveFCPSettings", std::nullopt},
        {"finalCut.restoreSettings", "fcp.RestoreFCPSettings", std::nullopt},
        {"finalCut.putDeRoomBack", "fcp.PutDeRoomBack", std::nullopt},
        {"view.mode:Browser", "fcp.SetMode", QStringLiteral("Browser")},
        {"view.mode:Media Files", "fcp.SetMode", QStringLiteral("Media Files")},
        {"view.mode:Compare", "fcp.SetMode", QStringLiteral("Compare")},
        {"view.sidebar", "fcp.ToggleSidebar", std::nullopt},
        {"view.inspector", "fcp.ToggleInspector", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Cleared for each case, so the size check sees only this item's post.
        hub.posts.clear();
        choose(everythingEnabled(), QString::fromUtf8(c.id));
        ASSERT_EQ(hub.posts.size(), 1);
        EXPECT_EQ(hub.posts[0].first, QString::fromLatin1(c.name));
        EXPECT_EQ(hub.posts[0].second, c.object);
    }
    EXPECT_TRUE(windows.calls.isEmpty());
    EXPECT_FALSE(catalog->isScanning());
}

TEST_F(MenuCommandsTest, disabledOrAbsentItemsDoNothing) {
    // A running scan disables adding a folder and scanning a drive. Default Inputs have nothing
    // saved, no watched folders and no paused job.
    Inputs scanning = everythingEnabled();
    scanning.scanning = true;
    Inputs nothingSaved;
    for (const auto& [inputs, id] :
         QList<std::pair<Inputs, QString>>{{scanning, "file.addWatchFolder"},
                                           {scanning, "scan.drive:/Volumes/Media"},
                                           {nothingSaved, "finalCut.restoreSettings"},
                                           {nothingSaved, "finalCut.putDeRoomBack"},
                                           {nothingSaved, "scan.refresh"},
                                           {nothingSaved, "scan.resume"},
                                           {nothingSaved, "scan.pause"}}) {
        choose(inputs, id);
        EXPECT_TRUE(hub.posts.isEmpty()) << id.toStdString();
    }
    // A disabled Scan item neither starts a scan nor changes what a stop does with the resume
    // data.
    EXPECT_FALSE(catalog->isScanning());
    EXPECT_FALSE(catalog->stopDiscardsResume());
}

TEST_F(MenuCommandsTest, viewMenuWritesTheStoredSettings) {
    choose(Inputs{}, "view.dateMode:created");
    EXPECT_EQ(env.settings->text("dateMode"), QStringLiteral("created"));
    choose(Inputs{}, "view.dateMode:modified");
    EXPECT_EQ(env.settings->text("dateMode"), QStringLiteral("modified"));

    choose(Inputs{}, "view.workingDrivesOnly");
    EXPECT_TRUE(env.settings->holds("hideBackupDrives", platform::SettingsStore::Type::Flag));
    // The default false can only be overridden by a stored true. At the next check, the default
    // true shows the second toggle stored false rather than removing the key.
    EXPECT_TRUE(env.settings->flag("hideBackupDrives", false));
    choose(Inputs{}, "view.workingDrivesOnly");
    EXPECT_FALSE(env.settings->flag("hideBackupDrives", true));

    choose(Inputs{}, "view.largerText");
    EXPECT_TRUE(env.settings->flag("comfortableText", false));
    EXPECT_TRUE(hub.posts.isEmpty());
}

// Hidden items are kept as a comma-separated list in the order they were hidden. Choosing a hidden
// item removes it, even though the item comes from fresh Inputs with no check state.
TEST_F(MenuCommandsTest, customizeToolbarShowsAndHidesItemsInTheStoredSettings) {
    choose(Inputs{}, "view.toolbar:datePicker");
    EXPECT_EQ(env.settings->text("hiddenToolbarItems"), QStringLiteral("datePicker"));
    choose(Inputs{}, "view.toolbar:scanControls");
    EXPECT_EQ(env.settings->text("hiddenToolbarItems"), QStringLiteral("datePicker,scanControls"));
    // What is stored decides, not a stale check mark: the item comes back.
    choose(Inputs{}, "view.toolbar:datePicker");
    EXPECT_EQ(env.settings->text("hiddenToolbarItems"), QStringLiteral("scanControls"));
    EXPECT_FALSE(ToolbarModel::itemShown(QStringLiteral("scanControls")));
    EXPECT_TRUE(ToolbarModel::itemShown(QStringLiteral("datePicker")));

    // A hand-edited list keeps what it names, once each, and ids of later versions stay.
    env.settings->setText("hiddenToolbarItems", QStringLiteral(" scanMenu,,scanMenu , future"));
    EXPECT_EQ(AppSettings::hiddenToolbarItems(), (QStringList{"scanMenu", "future"}));
    choose(Inputs{}, "view.toolbar:viewPicker");
    EXPECT_EQ(env.settings->text("hiddenToolbarItems"), QStringLiteral("scanMenu,future,viewPicker"));
    EXPECT_TRUE(hub.posts.isEmpty());
}

TEST_F(MenuCommandsTest, helpAndApplicationItemsOpenTheirWindows) {
    // "What's New" and the manual both open the manual window. Which document to show is stored in
    // "manualDoc" first.
    choose(Inputs{}, "help.whatsNew");
    EXPECT_EQ(env.settings->text("manualDoc"), QStringLiteral("What's New"));
    choose(Inputs{}, "help.manual");
    EXPECT_EQ(env.settings->text("manualDoc"), QStringLiteral("Manual"));
    choose(Inputs{}, "help.reportProblem");
    choose(Inputs{}, "app.settings");
    choose(Inputs{}, "app.quit");
    EXPECT_EQ(windows.calls, (QStringList{"manual", "manual", "report", "settings", "quit"}));
    EXPECT_TRUE(hub.posts.isEmpty());
}

TEST_F(MenuCommandsTest, logItemsRevealTheirFiles) {
    auto shell = std::make_shared<test::RecordingFileManager>();
    platform::Services services;
    services.shell = shell;
    platform::ScopedServices scope(services);
    choose(Inputs{}, "help.showLogFile");
    choose(Inputs{}, "help.revealActivityLog");
    // The error log's file is revealed first, then the activity log's, one reveal per choice.
    EXPECT_EQ(shell->revealed, (QStringList{ErrorLog::url(), ActivityLog::url()}));
}

TEST_F(MenuCommandsTest, refreshScansTheWatchedFoldersWithTheStoredSettings) {
    const QString folder = TestEnv::freshDir(QStringLiteral("watched"));
    catalog->seed({.roots = QList<ScanRoot>{ScanRoot{folder, std::nullopt}}});
    env.settings->setFlag("fullRescan", true);
    env.settings->setFlag("makePosters", false);
    env.settings->setInteger("scanThreads", 4);

    // The inputs come from the seeded catalog, which has one watched root, so "scan.refresh" is
    // enabled.
    choose(MenuModel::currentInputs(*catalog), "scan.refresh");
    ASSERT_TRUE(catalog->isScanning());
    // The job takes its roots from the watched folders. fullRescan comes from "fullRescan",
    // posters from "makePosters" and concurrency from "scanThreads".
    const ScanJob& job = catalog->scanHost()->job();
    EXPECT_EQ(job.roots, QStringList{folder});
    EXPECT_TRUE(job.fullRescan);
    EXPECT_FALSE(job.posters);
    EXPECT_EQ(job.concurrency, 4);
    EXPECT_TRUE(hub.posts.isEmpty());
    // Waits for the scan to end, so it doesn't outlive the fixture's catalog.
    ASSERT_TRUE(test::waitUntil([&] { return !catalog->isScanning(); }));
}

TEST_F(MenuCommandsTest, pauseAndStopTellTheScanWhetherToKeepItsJob) {
    const QString folder = TestEnv::freshDir(QStringLiteral("watched"));
    catalog->seed({.roots = QList<ScanRoot>{ScanRoot{folder, std::nullopt}}});
    choose(MenuModel::currentInputs(*catalog), "scan.refresh");
    ASSERT_TRUE(catalog->isScanning());

    // Taken while the scan runs, so both stop and pause are enabled. The later choice decides
    // whether the resume data is discarded.
    const Inputs scanning = MenuModel::currentInputs(*catalog);
    choose(scanning, "scan.stop");
    EXPECT_TRUE(catalog->stopDiscardsResume());
    choose(scanning, "scan.pause");
    EXPECT_FALSE(catalog->stopDiscardsResume());
    ASSERT_TRUE(test::waitUntil([&] { return !catalog->isScanning(); }));
}

TEST_F(MenuCommandsTest, resumeContinuesThePausedJob) {
    const QString first = TestEnv::freshDir(QStringLiteral("first"));
    const QString second = TestEnv::freshDir(QStringLiteral("second"));
    ScanJob job;
    job.roots = {first, second};
    job.rootIndex = 1;
    job.concurrency = 2;
    // Worked through: rootIndex 1 of two roots means the second location, so the title reads "2 of
    // 2".
    catalog->scanHost()->job() = job;
    CatalogSeeding::writeJob(*catalog);
    // The old catalog is released before a new one opens the same environment. The new one finds
    // the written job and reports it as paused.
    catalog.reset();
    catalog = env.makeCatalog();
    ASSERT_TRUE(catalog->pausedJob().has_value());

    const Inputs in = MenuModel::currentInputs(*catalog);
    EXPECT_EQ(item(in, "scan.resume").title, QStringLiteral("Resume Paused Scan (2 of 2 locations)"));
    choose(in, "scan.resume");
    EXPECT_TRUE(catalog->isScanning());
    EXPECT_FALSE(catalog->pausedJob().has_value());
    // Resume starts from the stored rootIndex rather than the first root, and the paused job is
    // cleared.
    EXPECT_EQ(catalog->scanHost()->job().rootIndex, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !catalog->isScanning(); }));
}

} // namespace
