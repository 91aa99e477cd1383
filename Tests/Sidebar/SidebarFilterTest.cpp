/*
 * Checks the static queries of SidebarFilter against the fixture catalogue of six libraries, Alpha
 * to Zeta. The queries cover which libraries a sidebar selection shows, how copies are counted,
 * when the hidden-backup notice appears, when the filtered empty state and its title are used, and
 * what updating a drive asks for. Tests change the fixture with setLibraries, setDriveRoles and
 * hideBackups, then query it again through catalog(), so each change carries into the later checks
 * of the same test.
 */
#include "Sidebar/SidebarFilter.h"

#include "Tests/Harness/SmartFilterCatalog.h"

#include <gtest/gtest.h>

using namespace pellimor;
using test::eventNamed;
using test::libraryAt;
using test::namesOf;
using test::shown;
using Kind = SidebarItem::Kind;

namespace {

// An empty subclass gives these tests their own suite name while reusing the fixture catalogue and
// its helpers unchanged.
class SidebarFilterTest : public test::SmartFilterCatalog {};

} // namespace

TEST_F(SidebarFilterTest, DrivesAndOneSmartFilterPickTheVisibleLibraries) {
    // Gamma's own path is used so the favourite cases name a library that really is in the
    // catalogue, yet they still expect it to filter nothing.
    const QString favoriteGamma = gamma.path;
    struct Case {
        SidebarSelection sidebar;
        QStringList names;
    };
    // Every expected list keeps this order, and EXPECT_EQ on QStringList compares order as well as
    // content.
    const QStringList everything{"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"};
    // Rules the cases pin down: an empty selection acts like Everything; one smart item filters by
    // its kind; two smart items cancel smart filtering; drives add their libraries and are then
    // narrowed by a single smart item (Media has Alpha, Gamma, Epsilon and Zeta, and with
    // Duplicates only Alpha is left); an unknown drive yields nothing.
    const QList<Case> cases = {
        {{Kind::all}, everything},
        {{}, everything},
        {{Kind::duplicates}, {"Alpha", "Beta"}},
        {{Kind::offline}, {"Beta"}},
        {{Kind::reclaimable}, {"Alpha"}}, // 1,000,000,001 passes, exactly 1,000,000,000 does not
        {{Kind::broken}, {"Gamma"}},
        {{Kind::needsUpdate}, {"Delta"}},
        {{Kind::missingPlugins}, {"Epsilon", "Zeta"}},
        {{Kind::damaged}, {"Gamma"}},
        // Two smart items: no smart filter at all.
        {{Kind::all, Kind::duplicates}, everything},
        {{Kind::offline, Kind::damaged}, everything},
        {{SidebarItem::drive("Media")}, {"Alpha", "Gamma", "Epsilon", "Zeta"}},
        {{SidebarItem::drive("Media"), Kind::duplicates}, {"Alpha"}},
        {{SidebarItem::drive("Media"), SidebarItem::drive("Archive"), Kind::offline}, {"Beta"}},
        {{SidebarItem::drive("Nowhere")}, {}},
        // Favourites never filter.
        {{SidebarItem::favorite(favoriteGamma)}, everything},
        {{SidebarItem::favorite(favoriteGamma), Kind::needsUpdate}, {"Delta"}},
    };
    // shown() prints the selection beside a failure, so the failing case can be told apart within
    // the loop.
    for (const Case& c : cases)
        EXPECT_EQ(namesOf(SidebarFilter::visibleLibraries(catalog(), c.sidebar)), c.names)
            << shown(c.sidebar);
}

TEST_F(SidebarFilterTest, CopiesAreCountedAmongShownLibrariesOnly) {
    // Counts are keyed by a shared identifier: ID-1 is held by two shown libraries and ID-2 by
    // one.
    EXPECT_EQ(SidebarFilter::copyCounts(catalog()), (QHash<QString, qint64>{{"ID-1", 2}, {"ID-2", 1}}));

    // Archive becomes a backup drive and "Working drives only" hides it: Beta's twin Alpha is
    // no longer a duplicate.
    w.setDriveRoles({{"Archive", "backup"}});
    hideBackups(true);
    // Once the backup drive is hidden, ID-1 drops from 2 to 1 and ID-2 disappears, so the later
    // checks see Beta gone from Everything and Duplicates left empty.
    EXPECT_EQ(SidebarFilter::copyCounts(catalog()), (QHash<QString, qint64>{{"ID-1", 1}}));
    EXPECT_EQ(namesOf(SidebarFilter::visibleLibraries(catalog(), {Kind::duplicates})), QStringList{});
    EXPECT_EQ(namesOf(SidebarFilter::visibleLibraries(catalog(), {Kind::all})),
              (QStringList{"Alpha", "Gamma", "Epsilon", "Zeta"}));
}

TEST_F(SidebarFilterTest, HiddenBackupNoticeNeedsEverySelectedLibraryOnABackupDrive) {
    LibraryInfo vault = libraryAt("/Volumes/Vault/Old.fcpbundle", "Vault");
    vault.volumeUUID = QStringLiteral("UUID-V");
    LibraryInfo vaultTwin = libraryAt("/Volumes/Vault/Older.fcpbundle", "Vault");
    vaultTwin.volumeUUID = QStringLiteral("UUID-V");
    // Two Vault libraries share UUID-V, so Vault takes its role only through that UUID, while
    // Archive takes its role through its drive name.
    w.setLibraries({alpha, beta, gamma, delta, epsilon, zeta, vault, vaultTwin});
    // Archive is a backup drive by name, Vault by its UUID.
    w.setDriveRoles({{"Archive", "backup"}, {"UUID-V", "backup"}});

    struct Case {
        bool hide;
        SidebarSelection sidebar;
        std::optional<QString> notice;
    };
    // A notice appears only while backups are hidden and every selected drive is a backup: one
    // drive is named, even with a smart item beside it. Two drives get the plural text. A working
    // drive in the mix, Everything, or a drive with no libraries gives none.
    const QList<Case> cases = {
        {false, {SidebarItem::drive("Archive")}, std::nullopt},
        {true, {Kind::all}, std::nullopt},
        {true, {SidebarItem::drive("Archive")}, QStringLiteral("“Archive” is a backup drive")},
        {true, {SidebarItem::drive("Vault"), Kind::duplicates}, QStringLiteral("“Vault” is a backup drive")},
        {true,
         {SidebarItem::drive("Archive"), SidebarItem::drive("Vault")},
         QStringLiteral("The selected drives are backup drives")},
        {true, {SidebarItem::drive("Archive"), SidebarItem::drive("Media")}, std::nullopt},
        {true, {SidebarItem::drive("Nowhere")}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Set on every pass, because the setting persists from one case to the next.
        hideBackups(c.hide);
        EXPECT_EQ(SidebarFilter::hiddenBackupDrive(catalog(), c.sidebar), c.notice) << shown(c.sidebar);
    }

    // One library on a drive without a role among them: no notice.
    LibraryInfo working = libraryAt("/Volumes/Archive/New.fcpbundle", "Archive");
    working.volumeUUID = QStringLiteral("UUID-W"); // its UUID has no role, but its name has
    LibraryInfo stray = libraryAt("/Volumes/Vault/Stray.fcpbundle", "Vault");
    // Here Vault holds vault (UUID-V, a backup) and stray, which is given no UUID. That mix gives
    // Vault no notice, while Archive keeps its notice through its name alone.
    w.setLibraries({vault, stray, working});
    hideBackups(true);
    EXPECT_EQ(SidebarFilter::hiddenBackupDrive(catalog(), {SidebarItem::drive("Archive")}),
              QStringLiteral("“Archive” is a backup drive"));
    EXPECT_EQ(SidebarFilter::hiddenBackupDrive(catalog(), {SidebarItem::drive("Vault")}), std::nullopt);
}

TEST_F(SidebarFilterTest, FilteredEmptyStateAndItsTitle) {
    const QList<LibraryInfo> none;
    const QList<LibraryInfo> some{alpha};
    // With libraries in the catalogue but none shown, every mode except media and compare uses the
    // filtered empty state. A single shown library rules it out, and an empty catalogue never
    // shows it.
    for (const Mode mode : allModes()) {
        const bool listsLibraries = mode != Mode::media && mode != Mode::compare;
        EXPECT_EQ(SidebarFilter::showsFilteredEmpty(catalog(), mode, none), listsLibraries) << int(mode);
        EXPECT_FALSE(SidebarFilter::showsFilteredEmpty(catalog(), mode, some));
    }
    w.setLibraries({});
    for (const Mode mode : allModes())
        EXPECT_FALSE(SidebarFilter::showsFilteredEmpty(catalog(), mode, none));

    struct Case {
        QString search;
        SidebarSelection sidebar;
        QString title;
    };
    // A non-blank search always gives No matches, but a whitespace-only search counts as none. A
    // single smart item picks its own title even beside a drive. Everything or two smart items
    // together with a drive give the drive title. With no drive, Everything or a favourite alone
    // gives the generic title.
    const QList<Case> cases = {
        {"interview", {Kind::duplicates}, "No matches"},
        {"  ", {Kind::duplicates}, "No duplicates"},
        {"", {Kind::offline}, "Every drive is connected"},
        {"", {Kind::reclaimable}, "Nothing over 1 GB reclaimable"},
        {"", {Kind::broken}, "No missing files"},
        {"", {Kind::needsUpdate}, "Nothing needs a Final Cut update"},
        {"", {Kind::missingPlugins}, "No missing plug-ins"},
        {"", {Kind::damaged, SidebarItem::drive("Media")}, "No damaged libraries"},
        {"", {Kind::all, SidebarItem::drive("Media")}, "Nothing on the selected drives"},
        {"", {Kind::broken, Kind::damaged, SidebarItem::drive("Media")}, "Nothing on the selected drives"},
        {"", {Kind::all}, "Nothing to show"},
        {"", {SidebarItem::favorite("/a")}, "Nothing to show"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SidebarFilter::filterEmptyTitle(c.search, c.sidebar), c.title) << shown(c.sidebar);
}

TEST_F(SidebarFilterTest, UpdatingADriveAsksForTheOnlineUndamagedLibrariesThatNeedIt) {
    LibraryInfo oldBeta = beta; // offline
    oldBeta.fcpVersion = QStringLiteral("10.0");
    LibraryInfo damaged = libraryAt(w.folderOnDrive("Damaged.fcpbundle"), "Archive");
    damaged.fcpVersion = QStringLiteral("10.6");
    damaged.problem = QStringLiteral("unreadable");
    LibraryInfo newer = libraryAt(w.folderOnDrive("Newer.fcpbundle"), "Archive");
    newer.fcpVersion = QStringLiteral("12.0");
    // Each added library misses the update for one reason: oldBeta is offline, damaged has a
    // problem set, and newer already has a later version, which leaves only Delta in the Archive
    // request.
    w.setLibraries({alpha, oldBeta, gamma, delta, damaged, newer, epsilon});

    const SidebarFilter::DriveUpdate archive =
        SidebarFilter::driveUpdate(catalog(), QStringLiteral("Archive"));
    ASSERT_TRUE(archive.request.has_value());
    EXPECT_EQ(namesOf(archive.request->libraries), QStringList{"Delta"});
    // A request carries a non-null id and comes with no status beside it.
    EXPECT_FALSE(archive.request->id.isNull());
    EXPECT_EQ(archive.status, std::nullopt);
}
