/*
 * Tests for window-level state. WindowSettings::read turns stored values into typed settings,
 * WindowState::initial builds a new window's state, SidebarFilter reads a sidebar selection, and
 * WindowState reacts to tab, selection, inspector and menu actions. Settings tests run inside a
 * test::ScopedSettings and write its store before reading, so each test reads only what it set.
 * WindowState tests call the change methods and receive() in sequence, then check how one change
 * clears or sets others: a tab switch drops the selection, and closing the inspector clears it.
 */
#include "Shell/WindowState.h"

#include "App/AppAction.h"
#include "Shell/WindowSettings.h"
#include "Sidebar/SidebarFilter.h"
#include "Tests/Harness/QtPrinters.h"
#include "Tests/Harness/Scopes.h"

#include <QDir>
#include <QSet>
#include <QString>
#include <gtest/gtest.h>
#include <optional>

using namespace pellimor;

TEST(WindowSettingsRead, AFreshStoreReadsTheDefaults) {
    // The scoped store starts empty for this test, so every field read below is a default.
    test::ScopedSettings settings;
    const WindowSettings s = WindowSettings::read();
    EXPECT_FALSE(s.fullRescan);
    EXPECT_TRUE(s.makePosters);
    EXPECT_EQ(s.scanThreads, 2);
    EXPECT_TRUE(s.autoRefresh);
    EXPECT_EQ(s.folderDepth, 5);
    EXPECT_TRUE(s.skipSafetyNet);
    EXPECT_TRUE(s.skipFCPBackups);
    EXPECT_FALSE(s.hideBackups);
    EXPECT_EQ(s.dateMode, QStringLiteral("modified"));
    // showsCreated is false because the default dateMode is "modified".
    EXPECT_FALSE(s.showsCreated());
}

TEST(WindowSettingsRead, StoredValuesAndTheDateRule) {
    test::ScopedSettings settings;
    settings.store->setFlag(QStringLiteral("hideBackupDrives"), true);
    settings.store->setInteger(QStringLiteral("scanThreads"), 4);
    settings.store->setInteger(QStringLiteral("folderDepth"), 8);
    settings.store->setFlag(QStringLiteral("autoRefresh"), false);
    // A value of another type reads as the default.
    settings.store->setText(QStringLiteral("makePosters"), QStringLiteral("yes"));
    const WindowSettings s = WindowSettings::read();
    EXPECT_TRUE(s.hideBackups);
    EXPECT_EQ(s.scanThreads, 4);
    // concurrency() equals scanThreads while the value fits in an int.
    EXPECT_EQ(s.concurrency(), 4);
    EXPECT_EQ(s.folderDepth, 8);
    EXPECT_FALSE(s.autoRefresh);
    // Still true, so the text value was ignored rather than parsed as a flag.
    EXPECT_TRUE(s.makePosters);

    // Only the exact lower-case "created" counts; "Created", an unknown word and the empty string
    // do not.
    for (const auto& [stored, created] : QList<std::pair<QString, bool>>{
             {"created", true}, {"modified", false}, {"foo", false}, {"Created", false}, {"", false}}) {
        settings.store->setText(QStringLiteral("dateMode"), stored);
        EXPECT_EQ(WindowSettings::read().showsCreated(), created) << stored.toStdString();
    }

    // 2^40 does not fit in an int, and concurrency() clamps it to the int maximum instead of
    // wrapping.
    settings.store->setInteger(QStringLiteral("scanThreads"), qint64(1) << 40);
    EXPECT_EQ(WindowSettings::read().concurrency(), std::numeric_limits<int>::max());
}

TEST(WindowStateInitial, ANewWindowStartsOnTheBrowserWithEverythingSelected) {
    test::ScopedSettings settings;
    // The value is stored as false so the scope check below shows it was read from the store.
    settings.store->setFlag(QStringLiteral("searchAllFields"), false);
    const WindowState state = WindowState::initial();
    EXPECT_EQ(state.mode, Mode::browser);
    EXPECT_EQ(state.columnVisibility, WindowState::ColumnVisibility::all);
    EXPECT_EQ(state.sidebar, (SidebarSelection{SidebarItem::Kind::all}));
    EXPECT_EQ(state.search, QString());
    EXPECT_EQ(state.appliedSearch, QString());
    EXPECT_EQ(state.selection, std::nullopt);
    EXPECT_FALSE(state.scope.all); // loaded from the store
    EXPECT_EQ(state.searchResult, SearchResult::empty());
    EXPECT_EQ(state.winWidth, 1400);
    EXPECT_FALSE(state.showInspector);
    EXPECT_EQ(state.pendingDrive, std::nullopt);
    EXPECT_FALSE(state.cleanupLib.has_value());
    EXPECT_FALSE(state.updateRequest.has_value());
    EXPECT_FALSE(state.missingRequest.has_value());
    EXPECT_FALSE(state.askRefresh);
    // Projects start sorted by modification date and the other three tables by size. Each sort
    // holds one key, with false as the flag in all four.
    EXPECT_EQ(state.projectSort, (SortOrder<ProjectField>{{ProjectField::modified, false}}));
    EXPECT_EQ(state.librarySort, (SortOrder<LibraryField>{{LibraryField::size, false}}));
    EXPECT_EQ(state.eventSort, (SortOrder<EventField>{{EventField::size, false}}));
    EXPECT_EQ(state.mediaSort, (SortOrder<MediaField>{{MediaField::size, false}}));
}

// What a sidebar selection filters by: a drive picked twice is one drive, drive names are told
// apart by case as the disks tell them, a drive and a favourite of the same text are two
// entries, and only the payload-free kinds are smart filters (two of them filter nothing).
TEST(SidebarSelectionFilters, DrivesFavouritesAndTheSmartFilterItHolds) {
    using Kind = SidebarItem::Kind;
    struct Case {
        const char* what;
        SidebarSelection selection;
        QSet<QString> drives;
        QSet<QString> favorites;
        std::optional<Kind> smart;
    };
    const Case cases[] = {
        {"a drive picked twice",
         {SidebarItem::drive("Archive"), SidebarItem::drive("Archive")},
         {"Archive"},
         {},
         std::nullopt},
        {"two drives named alike but for case",
         {SidebarItem::drive("Archive"), SidebarItem::drive("archive")},
         {"Archive", "archive"},
         {},
         std::nullopt},
        {"a drive and a favourite of one text",
         {SidebarItem::drive("Archive"), SidebarItem::favorite("Archive"), Kind::all},
         {"Archive"},
         {"Archive"},
         Kind::all},
        {"one smart filter beside a favourite",
         {SidebarItem::favorite("/a"), Kind::damaged},
         {},
         {"/a"},
         Kind::damaged},
        {"two smart filters", {Kind::all, Kind::duplicates}, {}, {}, std::nullopt},
        {"every kind without a payload is smart",
         {Kind::missingPlugins, Kind::missingPlugins},
         {},
         {},
         Kind::missingPlugins},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SidebarFilter::selectedDrives(c.selection), c.drives);
        EXPECT_EQ(SidebarFilter::selectedFavorites(c.selection), c.favorites);
        // smartItem is empty when no smart kind is selected and when two different kinds are. Two
        // picks of the same kind count as one.
        EXPECT_EQ(SidebarFilter::smartItem(c.selection), c.smart);
    }
    // Each payload-free kind is returned even next to a drive and a favourite, so items with a
    // payload never count against the single-kind rule.
    for (const Kind kind : {Kind::all, Kind::duplicates, Kind::offline, Kind::reclaimable, Kind::broken,
                            Kind::needsUpdate, Kind::missingPlugins, Kind::damaged})
        EXPECT_EQ(SidebarFilter::smartItem({kind, SidebarItem::drive("A"), SidebarItem::favorite("/a")}),
                  kind)
            << int(kind);
}

TEST(WindowStateReactions, TabSelectionAndDetailsColumnFollowEachOther) {
    WindowState state;
    // Selecting a row opens the inspector.
    state.changeSelection(QStringLiteral("/Volumes/A/Lib.fcpbundle|Day 1"));
    EXPECT_TRUE(state.showInspector);

    // changeMode returns whether the tab actually changed, and an unchanged tab keeps the
    // selection.
    EXPECT_FALSE(state.changeMode(Mode::browser)); // the same tab changes nothing
    EXPECT_TRUE(state.selection.has_value());

    // A real tab switch clears the selection and, with it, closes the inspector.
    EXPECT_TRUE(state.changeMode(Mode::events));
    EXPECT_EQ(state.selection, std::nullopt);
    EXPECT_FALSE(state.showInspector);

    state.changeSelection(QStringLiteral("/a|e"));
    // Opening the inspector keeps the selection, while closing it clears the selection.
    state.changeShowInspector(true);
    EXPECT_EQ(state.selection, QStringLiteral("/a|e"));
    state.changeShowInspector(false);
    EXPECT_EQ(state.selection, std::nullopt);

    state.changeSelection(QStringLiteral("/a|e"));
    // Clearing the selection closes the inspector.
    state.changeSelection(std::nullopt);
    EXPECT_FALSE(state.showInspector);
}

// The View menu's column toggles: each flips its column and leaves the other alone; closing
// the inspector clears the selection, as closing it always does.
TEST(WindowStateReactions, SidebarAndInspectorTogglesFlipTheirColumns) {
    using Visibility = WindowState::ColumnVisibility;
    WindowState state;
    state.changeSelection(QStringLiteral("/a|e"));
    // The sidebar toggle reports no menu effect and switches between detailOnly and all, leaving
    // the inspector and selection as they were.
    EXPECT_EQ(state.receive(AppAction::toggleSidebar(), std::nullopt), WindowState::MenuEffect::none);
    EXPECT_EQ(state.columnVisibility, Visibility::detailOnly);
    EXPECT_TRUE(state.showInspector);
    state.receive(AppAction::toggleSidebar(), std::nullopt);
    EXPECT_EQ(state.columnVisibility, Visibility::all);

    // The inspector toggle closes the inspector and clears the selection, but leaves the column
    // visibility alone.
    state.receive(AppAction::toggleInspector(), std::nullopt);
    EXPECT_FALSE(state.showInspector);
    EXPECT_EQ(state.selection, std::nullopt);
    EXPECT_EQ(state.columnVisibility, Visibility::all);
    // Opened with nothing selected, it shows that nothing is.
    state.receive(AppAction::toggleInspector(), std::nullopt);
    EXPECT_TRUE(state.showInspector);
    EXPECT_EQ(state.selection, std::nullopt);
}

TEST(WindowStateReactions, ReplacedMediaClearsOnlyAMediaRowSelection) {
    WindowState state;
    state.changeMode(Mode::media);
    state.changeSelection(QStringLiteral("12"));
    // In the media tab the selection is a media row id, so replaced media clears it and closes the
    // inspector.
    state.mediaReplaced();
    EXPECT_EQ(state.selection, std::nullopt);
    EXPECT_FALSE(state.showInspector);

    state.changeMode(Mode::libraries);
    state.changeSelection(QStringLiteral("/Volumes/A/Lib.fcpbundle"));
    // In any other tab the selection is not a media row, so it survives replaced media.
    state.mediaReplaced();
    EXPECT_EQ(state.selection, QStringLiteral("/Volumes/A/Lib.fcpbundle"));
}

TEST(WindowStateReactions, MenuNotifications) {
    using Effect = WindowState::MenuEffect;
    struct Case {
        QString name;
        std::optional<QString> object;
        Effect effect;
        Mode mode;
    };
    // setMode switches only on exact tab titles: "Plug-ins" and "Media Files" switch and report
    // refreshTrace, while "Plugins", "Media" and a missing object change nothing. Choosing the
    // current tab reports no effect. An unknown action name does nothing, even with an object.
    const QList<Case> cases = {
        {AppAction::setMode(), QStringLiteral("Plug-ins"), Effect::refreshTrace, Mode::plugins},
        {AppAction::setMode(), QStringLiteral("Plugins"), Effect::none, Mode::browser},
        {AppAction::setMode(), QStringLiteral("Media Files"), Effect::refreshTrace, Mode::media},
        {AppAction::setMode(), QStringLiteral("Media"), Effect::none, Mode::browser},
        {AppAction::setMode(), std::nullopt, Effect::none, Mode::browser},
        {AppAction::setMode(), QStringLiteral("Browser"), Effect::none, Mode::browser}, // already there
        {AppAction::exportCSV(), std::nullopt, Effect::exportCSV, Mode::browser},
        {AppAction::addWatchFolder(), std::nullopt, Effect::chooseFolder, Mode::browser},
        {AppAction::saveFCPSettings(), std::nullopt, Effect::saveFCPSettings, Mode::browser},
        {AppAction::restoreFCPSettings(), std::nullopt, Effect::restoreFCPSettings, Mode::browser},
        {AppAction::putDeRoomBack(), std::nullopt, Effect::putDeRoomBack, Mode::browser},
        {AppAction::focusSearch(), std::nullopt, Effect::none, Mode::browser},
        {QStringLiteral("fcp.Unknown"), QStringLiteral("Libraries"), Effect::none, Mode::browser},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh state with a selection, so a tab switch shows up as the
        // selection being cleared.
        WindowState state;
        state.changeSelection(QStringLiteral("/a"));
        EXPECT_EQ(state.receive(c.name, c.object), c.effect) << c.name.toStdString();
        EXPECT_EQ(state.mode, c.mode) << c.name.toStdString();
        // Switching tabs clears the selection; anything else leaves it.
        EXPECT_EQ(state.selection.has_value(), c.mode == Mode::browser) << c.name.toStdString();
    }
}

TEST(WindowStateReactions, ScanEntireDriveSetsThePendingDriveOnlyWithAPath) {
    WindowState state;
    // With no object, receive leaves pendingDrive unset and reports no effect. An empty string
    // leaves it unset too.
    EXPECT_EQ(state.receive(AppAction::scanEntireDrive(), std::nullopt), WindowState::MenuEffect::none);
    EXPECT_EQ(state.pendingDrive, std::nullopt);
    state.receive(AppAction::scanEntireDrive(), QString());
    EXPECT_EQ(state.pendingDrive, std::nullopt);

    // The trailing slash is dropped. A relative path is made absolute against the current
    // directory.
    state.receive(AppAction::scanEntireDrive(), QStringLiteral("/Volumes/Media/"));
    EXPECT_EQ(state.pendingDrive, QStringLiteral("/Volumes/Media"));
    state.receive(AppAction::scanEntireDrive(), QStringLiteral("relative/Drive"));
    EXPECT_EQ(state.pendingDrive, QDir::current().absoluteFilePath(QStringLiteral("relative/Drive")));
}
