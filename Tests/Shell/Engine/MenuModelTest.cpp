// The menus as values: titles, shortcuts, and which items are present, enabled and checked
// for each state of the catalogue and the settings.

#include "Shell/MenuModel.h"

#include "Catalogue/Records/RecordJson.h"
#include "Platform/Paths.h"
#include "Shell/FinalCutFacts.h"
#include "Shell/WindowState.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <gtest/gtest.h>

using namespace pellimor;
using MenuModel::Inputs;
using MenuModel::Item;
using MenuModel::Menu;
using test::TestEnv;

namespace {

// One line per present item: its title, then "⟨shortcut⟩", "✓"/"☐" for checkable items and
// "(off)" when disabled; a separator is "—"; a submenu lists its items in brackets.
QString describe(const Item& item) {
    // A separator returns before any other field is read, so it shows as a bare dash with no
    // shortcut, checkbox or "(off)" marker.
    if (item.kind == Item::Kind::separator)
        return QStringLiteral("—");
    QString line = item.title;
    // The primary shortcut and its alternates share one bracket, primary first, as in "Tovlin
    // Manual ⟨Ctrl+?, F1⟩". Alternates are shown only when a primary shortcut exists.
    if (!item.shortcut.isEmpty())
        line += QStringLiteral(" ⟨") + (QStringList{item.shortcut} + item.alternateShortcuts).join(u", ") +
                QStringLiteral("⟩");
    // Only checkable items get a box, so a plain command such as "Find…" shows neither mark, while
    // an unchecked toggle shows "☐" rather than nothing.
    if (item.checkable)
        line += item.checked ? QStringLiteral(" ✓") : QStringLiteral(" ☐");
    // Children are filtered on present, just as top-level items are. A submenu with no present
    // children still prints " []", as in the case with only the start-up disk.
    if (item.kind == Item::Kind::submenu) {
        QStringList inner;
        for (const Item& child : item.items) {
            if (child.present)
                inner.append(describe(child));
        }
        line += QStringLiteral(" [") + inner.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    // "(off)" comes after the bracket, so a disabled submenu with disabled children reads "Scan
    // Entire Drive (slow)… [Archive (off), backup (off)] (off)".
    if (!item.enabled)
        line += QStringLiteral(" (off)");
    return line;
}

// Returns one line per present item of the menu with this id. An unknown id records a non-fatal
// failure and returns an empty list, so the caller's comparison fails as well and the test still
// runs to its end.
QStringList describe(const QList<Menu>& menus, const QString& id) {
    for (const Menu& menu : menus) {
        if (menu.id != id)
            continue;
        QStringList lines;
        for (const Item& item : menu.items) {
            if (item.present)
                lines.append(describe(item));
        }
        return lines;
    }
    ADD_FAILURE() << "no menu " << id.toStdString();
    return {};
}

// rootIndex is not checked against roots, so tests can pass indexes past either end, such as 5 or
// -3, to see how the title treats them.
ScanJob pausedJob(qint64 rootIndex, QStringList roots) {
    ScanJob job;
    job.roots = std::move(roots);
    job.rootIndex = rootIndex;
    job.concurrency = 2;
    job.updatedAt = QDateTime::currentDateTimeUtc();
    return job;
}

// Baseline for every test: two watched folders, two drives, and every other input at its default.
// Each test changes only the inputs it examines.
Inputs idle() {
    Inputs in;
    in.watchedFolders = 2;
    in.drives = QStringList{QStringLiteral("/Volumes/Archive"), QStringLiteral("/Volumes/backup")};
    return in;
}

// Pins the order of the menus in the bar for the baseline inputs.
TEST(MenuModelTest, menuBarInOrder) {
    QStringList titles;
    for (const Menu& menu : MenuModel::build(idle()))
        titles.append(menu.title);
    EXPECT_EQ(titles, (QStringList{"Tovlin", "File", "Edit", "View", "Scan", "Final Cut", "Help"}));
}

// With updatesOffered false the updates item is absent, so the app menu begins with a separator.
TEST(MenuModelTest, fixedMenusWithTheirShortcuts) {
    const QList<Menu> menus = MenuModel::build(idle());
    EXPECT_EQ(describe(menus, "app"), (QStringList{"—", "Settings… ⟨Ctrl+,⟩", "—", "Quit Tovlin ⟨Ctrl+Q⟩"}));
    EXPECT_EQ(describe(menus, "file"),
              (QStringList{"Add Folder to Watch… ⟨Ctrl+Shift+O⟩", "Export CSV… ⟨Ctrl+Shift+E⟩"}));
    EXPECT_EQ(describe(menus, "edit"), QStringList{"Find… ⟨Ctrl+F⟩"});
    // Default inputs: all five toolbar items checked, the sidebar shown, the inspector hidden,
    // modification dates chosen, and both view toggles off.
    EXPECT_EQ(
        describe(menus, "view"),
        (QStringList{"Customize Toolbar [View Picker ✓, Date Picker ✓, Working Drives Only ✓, Scan Menu ✓, "
                     "Pause and Stop ✓]",
                     "—", "Show Sidebar ⟨F9⟩ ✓", "Show Inspector ⟨Ctrl+Alt+I⟩ ☐", "—", "Browser ⟨Ctrl+1⟩",
                     "Libraries ⟨Ctrl+2⟩", "Events ⟨Ctrl+3⟩", "Projects ⟨Ctrl+4⟩", "Media Files ⟨Ctrl+5⟩",
                     "Plug-ins ⟨Ctrl+6⟩", "Compare ⟨Ctrl+7⟩", "—",
                     "Date columns [Date modified ✓, Date created ☐]", "Working Drives Only ⟨Ctrl+Shift+B⟩ ☐",
                     "Larger Text ⟨Ctrl+Shift+L⟩ ☐"}));
    // The manual carries two shortcuts, listed primary first.
    EXPECT_EQ(describe(menus, "help"),
              (QStringList{"Tovlin Manual ⟨Ctrl+?, F1⟩", "What's New in Tovlin", "—", "Report a Problem…",
                           "Show Log File", "Reveal Activity Log"}));
}

// Each menu's title, then its items', with the mnemonic's letter in brackets where it stands;
// a submenu's items follow it, indented.
void describeMnemonics(const QList<Item>& items, const QString& indent, QStringList& lines) {
    // Recurses into submenus, adding two spaces of indent per level. A separator is skipped
    // together with anything below it.
    for (const Item& item : items) {
        if (item.kind == Item::Kind::separator)
            continue;
        QString title = item.title;
        // indexOf is case-sensitive and takes the first occurrence, so "Pl[u]g-ins" needs a
        // lowercase letter. A title that does not contain its letter, like the drive names, is
        // listed unmarked.
        const qsizetype at = title.indexOf(item.mnemonic);
        if (!item.mnemonic.isNull() && at >= 0)
            title.replace(at, 1, QLatin1Char('[') + item.mnemonic + QLatin1Char(']'));
        lines.append(indent + title);
        describeMnemonics(item.items, indent + QStringLiteral("  "), lines);
    }
}

// The letters of items (and of a submenu's items among themselves) that share a mnemonic.
QStringList clashes(const QList<Item>& items) {
    // Letters are compared in upper case. Each clash is written "earlier id / later id". The map
    // then keeps the later id, so a third holder of a letter is reported against the second.
    QStringList found;
    QHash<QChar, QString> taken;
    for (const Item& item : items) {
        if (!item.mnemonic.isNull()) {
            const QChar key = item.mnemonic.toUpper();
            if (taken.contains(key))
                found.append(taken.value(key) + QStringLiteral(" / ") + item.id);
            taken.insert(key, item.id);
        }
        // Each child list is checked with its own fresh map, so children may reuse a letter their
        // parent's siblings hold. For example, "Date [m]odified" sits under View beside "[M]edia
        // Files".
        found += clashes(item.items);
    }
    return found;
}

TEST(MenuModelTest, everyMenuAndFixedItemHasItsOwnMnemonic) {
    // Every item shown at some time: a paused job, a scan running, updates offered.
    Inputs in = idle();
    // Turns on every conditional item at once (scan controls, the resume item and the updates
    // item), so each one is checked for a letter.
    in.scanning = true;
    in.pausedJob = pausedJob(0, {"/a"});
    in.updatesOffered = true;
    const QList<Menu> menus = MenuModel::build(in);

    QStringList lines;
    QHash<QChar, QString> menuLetters;
    for (const Menu& menu : menus) {
        SCOPED_TRACE(menu.id.toStdString());
        // Both checks are fatal because the title replacement below needs the letter to be found
        // in the title.
        ASSERT_FALSE(menu.mnemonic.isNull());
        ASSERT_TRUE(menu.title.contains(menu.mnemonic));
        // Menu letters must be unique across the whole bar, case-insensitively. The message names
        // the menu that already holds the letter.
        EXPECT_FALSE(menuLetters.contains(menu.mnemonic.toUpper()))
            << menuLetters.value(menu.mnemonic.toUpper()).toStdString();
        menuLetters.insert(menu.mnemonic.toUpper(), menu.id);
        // An empty list means no two items in this menu, or in any one submenu, share a letter.
        EXPECT_EQ(clashes(menu.items), QStringList());
        QString title = menu.title;
        title.replace(title.indexOf(menu.mnemonic), 1, QLatin1Char('[') + menu.mnemonic + QLatin1Char(']'));
        lines.append(title);
        describeMnemonics(menu.items, QStringLiteral("  "), lines);
    }
    // The drives are named from the user's data: no letter of ours fits them all.
    EXPECT_EQ(lines, (QStringList{"[T]ovlin",
                                  "  Check for [U]pdates…",
                                  "  [S]ettings…",
                                  "  [Q]uit Tovlin",
                                  "[F]ile",
                                  "  [A]dd Folder to Watch…",
                                  "  [E]xport CSV…",
                                  "[E]dit",
                                  "  [F]ind…",
                                  "[V]iew",
                                  "  Customize [T]oolbar",
                                  "    [V]iew Picker",
                                  "    [D]ate Picker",
                                  "    [W]orking Drives Only",
                                  "    [S]can Menu",
                                  "    [P]ause and Stop",
                                  "  [S]how Sidebar",
                                  "  Show [I]nspector",
                                  "  [B]rowser",
                                  "  [L]ibraries",
                                  "  [E]vents",
                                  "  [P]rojects",
                                  "  [M]edia Files",
                                  "  Pl[u]g-ins",
                                  "  [C]ompare",
                                  "  [D]ate columns",
                                  "    Date [m]odified",
                                  "    Date [c]reated",
                                  "  [W]orking Drives Only",
                                  "  Larger Te[x]t",
                                  "[S]can",
                                  "  [A]dd Folder to Watch…",
                                  "  [R]esume Paused Scan (1 of 1 locations)",
                                  "  Refresh [W]atched Folders",
                                  "  Scan [E]ntire Drive (slow)…",
                                  "    Archive",
                                  "    backup",
                                  "  [P]ause Scan",
                                  "  [S]top Scan",
                                  "Final [C]ut",
                                  "  [S]ave Final Cut Settings",
                                  "  Put Final Cut Settings [B]ack",
                                  "  Put [D]eRoom Back",
                                  "[H]elp",
                                  "  Tovlin [M]anual",
                                  "  [W]hat's New in Tovlin",
                                  "  [R]eport a Problem…",
                                  "  Show [L]og File",
                                  "  Reveal [A]ctivity Log"}));
}

TEST(MenuModelTest, scanMenuFollowsTheCatalogue) {
    struct Case {
        const char* name;
        Inputs inputs;
        QStringList scan;
        bool fileAddEnabled;
    };
    // Each variant changes one input from the baseline. pausedWhileScanning starts from scanning,
    // so a paused job and a running scan hold at the same time.
    Inputs scanning = idle();
    scanning.scanning = true;
    Inputs noFolders = idle();
    noFolders.watchedFolders = 0;
    Inputs paused = idle();
    paused.pausedJob = pausedJob(1, {"/a", "/b", "/c"});
    Inputs pausedWhileScanning = scanning;
    pausedWhileScanning.pausedJob = pausedJob(0, {"/a"});
    Inputs noDrives = idle();
    noDrives.drives.clear();

    // During a scan, adding, refreshing and drive scans are off, and Pause and Stop follow the
    // separator. The resume item appears whenever a job is paused, even while another scan runs.
    // Refresh is off when no folders are watched.
    const QList<Case> cases{
        {"idle",
         idle(),
         {"Add Folder to Watch…", "Refresh Watched Folders", "Scan Entire Drive (slow)… [Archive, backup]",
          "—"},
         true},
        {"scanning",
         scanning,
         {"Add Folder to Watch… (off)", "Refresh Watched Folders (off)",
          "Scan Entire Drive (slow)… [Archive (off), backup (off)] (off)", "—", "Pause Scan", "Stop Scan"},
         false},
        {"no watched folders",
         noFolders,
         {"Add Folder to Watch…", "Refresh Watched Folders (off)",
          "Scan Entire Drive (slow)… [Archive, backup]", "—"},
         true},
        {"paused on the second of three roots",
         paused,
         {"Add Folder to Watch…", "Resume Paused Scan (2 of 3 locations)", "Refresh Watched Folders",
          "Scan Entire Drive (slow)… [Archive, backup]", "—"},
         true},
        {"a paused job is offered while another scan runs",
         pausedWhileScanning,
         {"Add Folder to Watch… (off)", "Resume Paused Scan (1 of 1 locations)",
          "Refresh Watched Folders (off)", "Scan Entire Drive (slow)… [Archive (off), backup (off)] (off)",
          "—", "Pause Scan", "Stop Scan"},
         false},
        {"only the start-up disk",
         noDrives,
         {"Add Folder to Watch…", "Refresh Watched Folders", "Scan Entire Drive (slow)… []", "—"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Menu> menus = MenuModel::build(c.inputs);
        EXPECT_EQ(describe(menus, "scan"), c.scan);
        // The add-folder item in the File menu follows the same rule as the one in the Scan menu:
        // it is off only while scanning. The optional is dereferenced unchecked, so the id must
        // exist.
        EXPECT_EQ(MenuModel::find(menus, "file.addWatchFolder")->enabled, c.fileAddEnabled);
    }
}

// A drive item's id is "scan.drive:" followed by its full path. Its title is the path's last
// component, and the path is also the argument of the scan command.
TEST(MenuModelTest, driveItemsCarryTheirPaths) {
    const QList<Menu> menus = MenuModel::build(idle());
    const auto drive = MenuModel::find(menus, "scan.drive:/Volumes/backup");
    ASSERT_TRUE(drive.has_value());
    EXPECT_EQ(drive->title, QStringLiteral("backup"));
    EXPECT_EQ(drive->command, MenuModel::Command::scanEntireDrive);
    EXPECT_EQ(drive->argument, QStringLiteral("/Volumes/backup"));
}

// Each flag enables only its own item, and Save stays enabled in every case here. The case with
// both flags set is not among these three.
TEST(MenuModelTest, finalCutItemsFollowTheirFiles) {
    struct Case {
        bool saved;
        bool parked;
        QStringList expected;
    };
    const QList<Case> cases{
        {false,
         false,
         {"Save Final Cut Settings", "Put Final Cut Settings Back (off)", "—", "Put DeRoom Back (off)"}},
        {true,
         false,
         {"Save Final Cut Settings", "Put Final Cut Settings Back", "—", "Put DeRoom Back (off)"}},
        {false,
         true,
         {"Save Final Cut Settings", "Put Final Cut Settings Back (off)", "—", "Put DeRoom Back"}},
    };
    for (const Case& c : cases) {
        Inputs in = idle();
        in.savedPreferences = c.saved;
        in.deroomParked = c.parked;
        EXPECT_EQ(describe(MenuModel::build(in), "finalCut"), c.expected) << c.saved << c.parked;
    }
}

// A date mode that matches neither choice leaves both boxes unchecked rather than falling back to
// one of them.
TEST(MenuModelTest, viewTogglesAndPickerShowTheStoredSettings) {
    struct Case {
        QString dateMode;
        bool hideBackups;
        bool comfortable;
        QStringList tail;
    };
    const QList<Case> cases{
        {"created",
         true,
         false,
         {"Date columns [Date modified ☐, Date created ✓]", "Working Drives Only ⟨Ctrl+Shift+B⟩ ✓",
          "Larger Text ⟨Ctrl+Shift+L⟩ ☐"}},
        // A value that is no choice checks none (the tables still show modification dates).
        {"foo",
         false,
         true,
         {"Date columns [Date modified ☐, Date created ☐]", "Working Drives Only ⟨Ctrl+Shift+B⟩ ☐",
          "Larger Text ⟨Ctrl+Shift+L⟩ ✓"}},
    };
    for (const Case& c : cases) {
        Inputs in = idle();
        in.dateMode = c.dateMode;
        in.hideBackups = c.hideBackups;
        in.comfortable = c.comfortable;
        // mid(13) skips the toolbar submenu, two toggles, three separators and seven views,
        // leaving only the date submenu and the two toggles.
        EXPECT_EQ(describe(MenuModel::build(in), "view").mid(13), c.tail) << c.dateMode.toStdString();
    }
}

// The window's own commands come first, as the toolbar group of a View menu does: the toolbar's
// items checked as the stored settings show them, and the sidebar and inspector as the window
// shows them.
TEST(MenuModelTest, viewMenuShowsTheToolbarItemsAndTheWindowsColumns) {
    Inputs in = idle();
    // Hidden items are named by toolbar id: "datePicker" and "scanControls" uncheck Date Picker
    // and Pause and Stop. The unknown "gone" changes nothing.
    in.hiddenToolbarItems = {QStringLiteral("datePicker"), QStringLiteral("scanControls"),
                             QStringLiteral("gone")}; // an id no item has checks nothing off
    in.sidebarShown = false;
    in.inspectorShown = true;
    // mid(0, 4) covers the toolbar submenu, its separator and the sidebar and inspector toggles,
    // which follow the window inputs rather than the settings.
    EXPECT_EQ(
        describe(MenuModel::build(in), "view").mid(0, 4),
        (QStringList{"Customize Toolbar [View Picker ✓, Date Picker ☐, Working Drives Only ✓, Scan Menu ✓, "
                     "Pause and Stop ☐]",
                     "—", "Show Sidebar ⟨F9⟩ ☐", "Show Inspector ⟨Ctrl+Alt+I⟩ ✓"}));
    // A toolbar item's id is "view.toolbar:" followed by its toolbar id, and that toolbar id is
    // also the argument handed to toggleToolbarItem.
    const auto datePicker = MenuModel::find(MenuModel::build(in), QStringLiteral("view.toolbar:datePicker"));
    ASSERT_TRUE(datePicker.has_value());
    EXPECT_EQ(datePicker->argument, QStringLiteral("datePicker"));
    EXPECT_EQ(datePicker->command, MenuModel::Command::toggleToolbarItem);
}

// With updatesOffered set, the updates item becomes the first line of the app menu, ahead of the
// separator.
TEST(MenuModelTest, checkForUpdatesOnlyWithAFeed) {
    Inputs in = idle();
    in.updatesOffered = true;
    EXPECT_EQ(describe(MenuModel::build(in), "app").first(), QStringLiteral("Check for Updates…"));
}

TEST(MenuModelTest, resumeTitleCountsFromOne) {
    // rootIndex is zero-based and shown plus one: index 1 of three roots reads "2 of 3".
    EXPECT_EQ(MenuModel::resumeTitle(pausedJob(1, {"/a", "/b", "/c"})),
              QStringLiteral("Resume Paused Scan (2 of 3 locations)"));
    // Twelve copies of one path at index 11 show that the count includes duplicate roots and that
    // two-digit numbers print in full.
    EXPECT_EQ(MenuModel::resumeTitle(pausedJob(11, QStringList(12, "/x"))),
              QStringLiteral("Resume Paused Scan (12 of 12 locations)"));
    // A damaged job file never makes the title claim a location the job does not have.
    EXPECT_EQ(MenuModel::resumeTitle(pausedJob(5, {"/a", "/b", "/c"})),
              QStringLiteral("Resume Paused Scan (3 of 3 locations)"));
    EXPECT_EQ(MenuModel::resumeTitle(pausedJob(3, {"/a", "/b", "/c"})),
              QStringLiteral("Resume Paused Scan (3 of 3 locations)"));
    EXPECT_EQ(MenuModel::resumeTitle(pausedJob(-3, {"/a", "/b"})),
              QStringLiteral("Resume Paused Scan (1 of 2 locations)"));
    // In the menu bar too.
    Inputs in = idle();
    in.pausedJob = pausedJob(5, {"/a", "/b", "/c"});
    // The menu uses the same clamped title as resumeTitle.
    EXPECT_EQ(MenuModel::find(MenuModel::build(in), QStringLiteral("scan.resume"))->title,
              QStringLiteral("Resume Paused Scan (3 of 3 locations)"));
}

// The inputs gathered from a real catalogue, its data folder and the program's files.
class MenuInputsTest : public ::testing::Test {
protected:
    // Members start in declaration order: the environment, then a fresh volumes folder, then
    // TOVLIN_VOLUMES_ROOT set to that folder. volumesRoot depends on volumes already existing.
    test::CatalogTestEnv env{QStringLiteral("menu-inputs")};
    const QString volumes = TestEnv::freshDir(QStringLiteral("menu-volumes"));
    test::ScopedEnvironment volumesRoot{"TOVLIN_VOLUMES_ROOT", volumes};

    // Removes the parked record and clears the check hook, so neither one carries into the next
    // test.
    void TearDown() override {
        QFile::remove(FinalCutFacts::deroomRecordFile());
        FinalCutFacts::setSavedPreferencesCheck({});
    }
};

// Writes a paused job, one volume folder and three settings before the catalogue is built, then
// checks that currentInputs reads each of them.
TEST_F(MenuInputsTest, pausedJobWatchedFoldersDrivesAndSettings) {
    const ScanJob job = pausedJob(1, {"/a", "/b", "/c"});
    QDir().mkpath(env.dataDir);
    QFile file(QDir(env.dataDir).filePath("scanjob.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The job is encoded with dates in Since2001 form. value() is taken unchecked, so encoding
    // must succeed.
    file.write(RecordJson::encodeRecordBytes(job, RecordJson::DateForm::Since2001).value());
    file.close();
    QDir().mkpath(QDir(volumes).filePath("Media"));
    env.settings->setText("dateMode", "created");
    env.settings->setFlag("hideBackupDrives", true);
    env.settings->setText("hiddenToolbarItems", "scanMenu,datePicker");

    auto catalog = env.makeCatalog();
    // The two seeded roots give watchedFolders 2. The paused job's three roots are counted
    // separately, only in the resume title.
    catalog->seed({.roots = QList<ScanRoot>{ScanRoot{"/x", std::nullopt}, ScanRoot{"/y", std::nullopt}}});
    const Inputs in = MenuModel::currentInputs(*catalog);
    EXPECT_FALSE(in.scanning);
    ASSERT_TRUE(in.pausedJob.has_value());
    EXPECT_EQ(MenuModel::resumeTitle(*in.pausedJob), QStringLiteral("Resume Paused Scan (2 of 3 locations)"));
    EXPECT_EQ(in.watchedFolders, 2);
    // drives lists each folder under TOVLIN_VOLUMES_ROOT by its full path.
    EXPECT_EQ(in.drives, QStringList{QDir(volumes).filePath("Media")});
    EXPECT_EQ(in.dateMode, QStringLiteral("created"));
    EXPECT_TRUE(in.hideBackups);
    EXPECT_FALSE(in.comfortable);
    EXPECT_FALSE(in.updatesOffered);
    // The comma-separated setting is split in its stored order.
    EXPECT_EQ(in.hiddenToolbarItems, (QStringList{"scanMenu", "datePicker"}));

    // With the window: its columns as it shows them.
    WindowState window;
    // detailOnly makes sidebarShown false, and the inspector is switched on, so both panel inputs
    // differ from the defaults without a window.
    window.columnVisibility = WindowState::ColumnVisibility::detailOnly;
    window.changeShowInspector(true);
    const Inputs withWindow = MenuModel::currentInputs(*catalog, window);
    EXPECT_FALSE(withWindow.sidebarShown);
    EXPECT_TRUE(withWindow.inspectorShown);
    EXPECT_EQ(withWindow.watchedFolders, 2);
    // The inputs gathered without a window keep the defaults: sidebar shown, inspector hidden.
    EXPECT_TRUE(in.sidebarShown);
    EXPECT_FALSE(in.inspectorShown);
}

// Both values are read again on every currentInputs call: the same catalogue reports false, then
// true once the file exists and the hook is set.
TEST_F(MenuInputsTest, finalCutFilesAreLookedAtEachTime) {
    auto catalog = env.makeCatalog();
    EXPECT_EQ(FinalCutFacts::deroomRecordFile(),
              Paths::programSupportFolder() + QStringLiteral("/Parked Audio Units/parked-deroom.json"));
    EXPECT_FALSE(MenuModel::currentInputs(*catalog).deroomParked);
    EXPECT_FALSE(MenuModel::currentInputs(*catalog).savedPreferences);

    // An empty record file is enough to make deroomParked true.
    QDir().mkpath(QFileInfo(FinalCutFacts::deroomRecordFile()).absolutePath());
    QFile record(FinalCutFacts::deroomRecordFile());
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.close();
    // The hook stands in for the saved-preferences check, and TearDown resets it.
    FinalCutFacts::setSavedPreferencesCheck([] { return true; });
    const Inputs in = MenuModel::currentInputs(*catalog);
    EXPECT_TRUE(in.deroomParked);
    EXPECT_TRUE(in.savedPreferences);
    EXPECT_EQ(
        describe(MenuModel::build(in), "finalCut"),
        (QStringList{"Save Final Cut Settings", "Put Final Cut Settings Back", "—", "Put DeRoom Back"}));
}

} // namespace
