/*
 * Tests for ToolbarModel::build, which turns an Inputs value into a Toolbar description, and for
 * customizableItems and driveEntries. Each test sets only the Inputs fields it cares about,
 * builds, and checks the labels, icons, sizes and scan-menu entries that come out. Two local
 * helpers support the scan-menu cases: one makes a paused ScanJob and the other flattens scan
 * entries into strings that compare in one step. The last test seeds mounted volumes through a
 * WindowCatalog harness, so driveEntries can read them back through AppAction::mountedVolumes.
 */
#include "Shell/ToolbarModel.h"

#include "App/AppAction.h"
#include "Shell/MenuModel.h"
#include "Tests/Harness/WindowCatalog.h"

#include <gtest/gtest.h>

using namespace pellimor;
using ToolbarModel::Inputs;
using ToolbarModel::ScanEntry;
using Kind = ToolbarModel::ScanEntry::Kind;

namespace {

// Only roots and rootIndex are set. The cases pass rootIndex values outside the roots on purpose,
// to check how the resume title clamps them.
ScanJob pausedJob(qint64 rootIndex, QStringList roots) {
    ScanJob job;
    job.roots = std::move(roots);
    job.rootIndex = rootIndex;
    return job;
}

// Gives one string per entry and adds " (off)" to disabled ones, so a single list comparison
// checks both the title and the enabled state. For example, a disabled "Refresh Watched Folders"
// becomes "Refresh Watched Folders (off)".
QStringList titles(const QList<ScanEntry>& entries) {
    QStringList out;
    for (const ScanEntry& entry : entries)
        out.append(entry.title + (entry.enabled ? QString() : QStringLiteral(" (off)")));
    return out;
}

} // namespace

TEST(ToolbarModelTest, LabelsAndControlSizesFollowTheWindowWidth) {
    struct Case {
        double width;
        bool wide;
        bool large;
        std::optional<double> pickerMin;
        double pickerPad, datePad, workingPadH, workingPadV;
    };
    // The rows test both thresholds from each side: 1249.5 is still small and 1250 is large, while
    // wide begins somewhere between 1300 and 1550. The large picker minimums 525 and 546 are 0.42
    // times 1250 and 1300. The two widest rows both give 600, which is below 0.42 of either width.
    const Case cases[] = {
        {800, false, false, std::nullopt, 4, 2, 6, 3},  // narrower than both thresholds
        {1200, false, false, std::nullopt, 4, 2, 6, 3}, //
        {1249.5, false, false, std::nullopt, 4, 2, 6, 3},
        {1250, false, true, 525, 14, 6, 9, 4},
        {1300, false, true, 546, 14, 6, 9, 4},
        {1550, true, true, 600, 14, 6, 9, 4},
        {1600, true, true, 600, 14, 6, 9, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Inputs in;
        in.winWidth = c.width;
        const ToolbarModel::Toolbar bar = ToolbarModel::build(in);
        EXPECT_EQ(bar.wide, c.wide);
        EXPECT_EQ(bar.large, c.large);
        // Presence is compared first, so a missing minimum where one is expected fails here. The
        // value is compared only when both sides hold one, so an empty optional is never
        // dereferenced.
        EXPECT_EQ(bar.pickerMinWidth.has_value(), c.pickerMin.has_value());
        if (c.pickerMin && bar.pickerMinWidth) {
            // A double comparison is used because the expected minimums are fractions of the
            // width, not table constants.
            EXPECT_DOUBLE_EQ(*bar.pickerMinWidth, *c.pickerMin);
        }
        EXPECT_EQ(bar.pickerTrailingPadding, c.pickerPad);
        EXPECT_EQ(bar.datePadding, c.datePad);
        EXPECT_EQ(bar.workingPadH, c.workingPadH);
        EXPECT_EQ(bar.workingPadV, c.workingPadV);
    }
}

TEST(ToolbarModelTest, DateLabelWorkingDrivesAndPromptFollowTheSettingsAndTab) {
    Inputs in;
    in.dateMode = QStringLiteral("created");
    in.hideBackups = true;
    in.mode = Mode::media;
    // The media tab with backups hidden and the created date mode: the filled drive icon, its tip
    // and the media search prompt are checked together.
    ToolbarModel::Toolbar bar = ToolbarModel::build(in);
    EXPECT_EQ(bar.dateLabel, QStringLiteral("Created"));
    EXPECT_TRUE(bar.workingFilled);
    EXPECT_EQ(bar.workingIcon, QStringLiteral("externaldrive.fill.badge.checkmark"));
    EXPECT_EQ(bar.workingTip, QStringLiteral("Backup drives hidden. Click to show them"));
    EXPECT_EQ(bar.searchPrompt, QStringLiteral("File name, e.g. C0006"));

    // Anything but "created" reads as modified, as the date columns do.
    for (const QString& stored : {QStringLiteral("modified"), QStringLiteral("bogus"), QString()}) {
        in.dateMode = stored;
        EXPECT_EQ(ToolbarModel::build(in).dateLabel, QStringLiteral("Modified")) << stored.toStdString();
    }
    // When backups are shown, the icon is the unfilled one and the tip offers to hide them.
    in.hideBackups = false;
    bar = ToolbarModel::build(in);
    EXPECT_FALSE(bar.workingFilled);
    EXPECT_EQ(bar.workingIcon, QStringLiteral("externaldrive.badge.checkmark"));
    EXPECT_EQ(bar.workingTip, QStringLiteral("Hide backup drives"));

    // Every mode except media gets the plain "Search" prompt. rawValue names the mode in the
    // failure message.
    for (const Mode mode : allModes()) {
        in.mode = mode;
        EXPECT_EQ(ToolbarModel::build(in).searchPrompt,
                  mode == Mode::media ? QStringLiteral("File name, e.g. C0006") : QStringLiteral("Search"))
            << rawValue(mode).toStdString();
    }
}

TEST(ToolbarModelTest, ScanMenuEntriesAndScanControls) {
    struct Case {
        const char* name;
        bool scanning;
        std::optional<ScanJob> paused;
        qsizetype watched;
        QStringList entries;
        bool menuEnabled;
    };
    // The resume entry appears only when a paused job exists, and always second. Its position is
    // rootIndex plus one, clamped into 1..roots.size(): index 1 gives 2 of 3, index 5 clamps to 3
    // of 3, and index -4 clamps to 1 of 2. Refresh is disabled when no folders are watched, and
    // the whole menu is disabled while scanning.
    const Case cases[] = {
        {"no watched folders",
         false,
         std::nullopt,
         0,
         {"Add Folder to Watch…", "Refresh Watched Folders (off)", "Scan Entire Drive (slow)…"},
         true},
        {"watched folders",
         false,
         std::nullopt,
         2,
         {"Add Folder to Watch…", "Refresh Watched Folders", "Scan Entire Drive (slow)…"},
         true},
        {"paused in the second of three",
         false,
         pausedJob(1, {"/a", "/b", "/c"}),
         1,
         {"Add Folder to Watch…", "Resume Paused Scan (2 of 3 locations)", "Refresh Watched Folders",
          "Scan Entire Drive (slow)…"},
         true},
        {"index past the roots",
         false,
         pausedJob(5, {"/a", "/b", "/c"}),
         1,
         {"Add Folder to Watch…", "Resume Paused Scan (3 of 3 locations)", "Refresh Watched Folders",
          "Scan Entire Drive (slow)…"},
         true},
        {"index below the roots",
         false,
         pausedJob(-4, {"/a", "/b"}),
         1,
         {"Add Folder to Watch…", "Resume Paused Scan (1 of 2 locations)", "Refresh Watched Folders",
          "Scan Entire Drive (slow)…"},
         true},
        {"scanning", true, std::nullopt, 1,
         QStringList{"Add Folder to Watch…", "Refresh Watched Folders", "Scan Entire Drive (slow)…"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inputs in;
        in.scanning = c.scanning;
        in.pausedJob = c.paused;
        in.watchedFolders = c.watched;
        const ToolbarModel::Toolbar bar = ToolbarModel::build(in);
        EXPECT_EQ(titles(bar.scanEntries), c.entries);
        EXPECT_EQ(bar.scanEnabled, c.menuEnabled);
        // scanControls follows scanning alone here because Inputs hides no items.
        EXPECT_EQ(bar.scanControls, c.scanning);
        // The menu bar titles its entry the same way.
        if (c.paused) {
            // at(1) depends on the resume entry sitting right after "Add Folder to Watch…", as
            // every paused case lists it.
            EXPECT_EQ(bar.scanEntries.at(1).title, MenuModel::resumeTitle(*c.paused));
        }
    }
}

TEST(ToolbarModelTest, HiddenItemsAreCarriedAndPauseAndStopStayHiddenWhileScanning) {
    Inputs in;
    in.scanning = true;
    in.hiddenItems = {QStringLiteral("scanControls"), QStringLiteral("datePicker")};
    // While a scan runs, the hidden "scanControls" id still suppresses the pause and stop
    // controls. The hidden list is passed through unchanged.
    ToolbarModel::Toolbar bar = ToolbarModel::build(in);
    EXPECT_FALSE(bar.scanControls);
    EXPECT_EQ(bar.hiddenItems, in.hiddenItems);
    in.hiddenItems.removeAll(QStringLiteral("scanControls"));
    bar = ToolbarModel::build(in);
    // Once the id is removed, the controls show again because a scan is still running.
    EXPECT_TRUE(bar.scanControls);
    // Every item the user may hide is one the toolbar has, once; the search field is not one.
    QStringList ids;
    for (const ToolbarModel::ItemChoice& item : ToolbarModel::customizableItems())
        ids.append(item.id);
    // The comparison is element by element, so the order of customizable items is part of what is
    // checked.
    EXPECT_EQ(ids, (QStringList{"viewPicker", "datePicker", "workingDrives", "scanMenu", "scanControls"}));
}

TEST(ToolbarModelTest, EntireDriveEntriesAreTheMountedDrivesInPlainOrderTitledAsWritten) {
    // The harness provides env.volumes. The test sets the mounted list there and reads it back
    // through AppAction::mountedVolumes.
    test::WindowCatalog w;
    const QString root = VolumesRoot::root();
    QStringList mounts;
    for (const char* name : {"backup", "Tom & Jerry", "Archive", "Ärger", "Zeta"})
        mounts.append(QDir(root).filePath(QString::fromUtf8(name)));
    // The root filesystem and a dot-named folder are added next to the five drives. Neither
    // appears in the expected result below.
    mounts.append(QStringLiteral("/"));
    mounts.append(QDir(root).filePath(QStringLiteral(".hidden")));
    w.env.volumes->setMountedVolumes(mounts);

    QStringList shown;
    for (const ToolbarModel::DriveEntry& entry : ToolbarModel::driveEntries(AppAction::mountedVolumes())) {
        shown.append(entry.title);
        // Each entry's path is the volumes root joined with its title, so the title is the folder
        // name exactly as written, "&" included.
        EXPECT_EQ(entry.path, QDir(root).filePath(entry.title));
    }
    // The order is plain code-point order: capitalised names first, then "backup", and the
    // accented name last.
    EXPECT_EQ(shown, (QStringList{"Archive", "Tom & Jerry", "Zeta", "backup", "Ärger"}));

    w.env.volumes->setMountedVolumes(QStringList{});
    // With no mounted volumes, driveEntries returns an empty list.
    EXPECT_TRUE(ToolbarModel::driveEntries(AppAction::mountedVolumes()).isEmpty());
}
