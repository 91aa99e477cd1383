// What the sidebar lists, without a window: its sections and their presence rules, the rows
// of the filters, favourites and watched folders, "Select all", the short names of watched
// folders and the stored open states of the sections.

#include "Sidebar/SidebarSections.h"

#include "Catalogue/Records/Fmt.h"
#include "Sidebar/SidebarSettings.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace pellimor;
using Kind = SidebarSection::Kind;

namespace {

// Members are built in declaration order, so root exists before it is exported as
// TOVLIN_VOLUMES_ROOT for the test's lifetime, and the settings environment exists before the
// catalogue is made from it.
class SidebarSectionsTest : public ::testing::Test {
protected:
    // Only builds the record at root/volume/name.fcpbundle and creates nothing on disk; tests that
    // need the path to exist create it themselves.
    LibraryInfo library(const QString& volume, const QString& name) const {
        LibraryInfo info;
        info.path = QDir(root).filePath(volume + u'/' + name + QStringLiteral(".fcpbundle"));
        info.name = name;
        info.volumeName = volume;
        return info;
    }
    // Makes the drive's mount folder under root and returns its path. A failed mkpath marks the
    // test failed but does not stop it.
    QString plug(const QString& volume) const {
        const QString mount = QDir(root).filePath(volume);
        EXPECT_TRUE(QDir().mkpath(mount));
        return mount;
    }
    // Builds the sections afresh on each call, so the titles always reflect the catalogue's
    // current state.
    QStringList titles() const {
        QStringList list;
        for (const SidebarSection& section : SidebarSections::build(*catalog))
            list.append(section.title);
        return list;
    }
    // The pointer points into the caller's list, so it stays valid only while that list lives. It
    // is null when no section of the kind was built.
    const SidebarSection* find(const QList<SidebarSection>& sections, Kind kind) const {
        for (const SidebarSection& section : sections) {
            if (section.kind == kind)
                return &section;
        }
        return nullptr;
    }

    const QString root = test::TestEnv::freshDir(QStringLiteral("sections-volumes"));
    test::ScopedEnvironment volumesRoot{"TOVLIN_VOLUMES_ROOT", root};
    test::CatalogTestEnv env{QStringLiteral("sidebar-sections")};
    std::unique_ptr<Catalog> catalog = env.makeCatalog();
};

TEST_F(SidebarSectionsTest, shortRootUnderTheVolumesRootWhateverItsLength) {
    struct Case {
        QString path;
        QString underVolumes;  // with the root "/Volumes"
        QString underMediaAnn; // with the root "/media/ann"
    };
    // A path directly under the root gives its last component. A deeper path gives its first and
    // last components around an ellipsis. A path outside the root, or the root itself, gives its
    // last component, and "/" stays as it is. Matching goes by whole components, so /media/anne is
    // not under /media/ann.
    const Case cases[] = {
        {QStringLiteral("/Volumes/Media"), QStringLiteral("Media"), QStringLiteral("Media")},
        {QStringLiteral("/Volumes/Media/Clients/2024"), QStringLiteral("Media … 2024"),
         QStringLiteral("2024")},
        {QStringLiteral("/media/ann/Media"), QStringLiteral("Media"), QStringLiteral("Media")},
        {QStringLiteral("/media/ann/Media/Clients/2024"), QStringLiteral("2024"),
         QStringLiteral("Media … 2024")},
        {QStringLiteral("/media/ann/Media/2024"), QStringLiteral("2024"), QStringLiteral("Media … 2024")},
        {QStringLiteral("/Users/ann/Movies"), QStringLiteral("Movies"), QStringLiteral("Movies")},
        {QStringLiteral("/Volumes"), QStringLiteral("Volumes"), QStringLiteral("Volumes")},
        {QStringLiteral("/media/ann"), QStringLiteral("ann"), QStringLiteral("ann")},
        {QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("/media/anne/Media"), QStringLiteral("Media"),
         QStringLiteral("Media")}, // whole components
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(SidebarSections::shortRoot(c.path, QStringLiteral("/Volumes")), c.underVolumes);
        EXPECT_EQ(SidebarSections::shortRoot(c.path, QStringLiteral("/media/ann")), c.underMediaAnn);
    }
    // The one-argument form asks VolumesRoot.
    EXPECT_EQ(SidebarSections::shortRoot(QDir(root).filePath(QStringLiteral("Media/Clients/2024"))),
              QStringLiteral("Media … 2024"));
}

TEST_F(SidebarSectionsTest, anEmptyCatalogueListsTheSevenFiltersAndNoWorkingDrive) {
    const QList<SidebarSection> sections = SidebarSections::build(*catalog);
    // With nothing seeded, only Library and an empty Working drives section (count 0) are built.
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].kind, Kind::library);
    EXPECT_EQ(sections[0].title, QStringLiteral("Library"));
    EXPECT_EQ(sections[1].kind, Kind::working);
    EXPECT_EQ(sections[1].title, QStringLiteral("Working drives (0)"));
    EXPECT_TRUE(sections[1].rows.isEmpty());

    using K = SidebarItem::Kind;
    // Seven filter rows in a fixed order, each with its symbol and the smart item it selects.
    // Damaged has no row among them.
    const QList<std::tuple<QString, QString, K>> expected = {
        {"Everything", "tray.full", K::all},
        {"Duplicates", "square.on.square", K::duplicates},
        {"Drive not connected", "eject", K::offline},
        {"Over 1 GB reclaimable", "arrow.3.trianglepath", K::reclaimable},
        {"Needs FCP update", "arrow.up.circle", K::needsUpdate},
        {"Missing plug-ins", "puzzlepiece.extension", K::missingPlugins},
        {"Missing files", "questionmark.folder", K::broken},
    };
    QList<std::tuple<QString, QString, K>> rows;
    for (const SidebarRow& row : sections[0].rows) {
        EXPECT_EQ(row.kind, SidebarRow::Kind::filter);
        // value_or avoids dereferencing an empty item: a row without one shows up as a kind
        // mismatch instead.
        rows.append({row.title, row.symbol, row.item.value_or(SidebarItem()).kind});
    }
    EXPECT_EQ(rows, expected);
}

TEST_F(SidebarSectionsTest, eachSectionIsThereByItsOwnRuleInItsPlace) {
    const LibraryInfo studio = library(QStringLiteral("Studio"), QStringLiteral("Alpha"));
    const LibraryInfo archive = library(QStringLiteral("Archive"), QStringLiteral("Old"));
    catalog->seed({.libraries = QList<LibraryInfo>{studio, archive}});
    // Two drives with one library each count as two working drives.
    EXPECT_EQ(titles(), (QStringList{"Library", "Working drives (2)"}));

    catalog->setBackup(true, std::nullopt, QStringLiteral("Archive"));
    // Marking Archive as a backup moves it from Working drives to a new Backup drives section,
    // which is placed after Working drives.
    EXPECT_EQ(titles(), (QStringList{"Library", "Working drives (1)", "Backup drives (1)"}));

    catalog->toggleFavorite(studio.path);
    // Seeding only the roots keeps the earlier libraries, roles and favourite, as the counts below
    // show. Favorites slots in after Library, and Watched folders comes last.
    catalog->seed(
        {.roots = QList<ScanRoot>{ScanRoot{QDir(root).filePath(QStringLiteral("Studio")), std::nullopt},
                                  ScanRoot{QStringLiteral("/Users/ann/Movies"), std::nullopt}}});
    EXPECT_EQ(titles(), (QStringList{"Library", "Favorites", "Working drives (1)", "Backup drives (1)",
                                     "Watched folders (2)"}));

    // The role pill's road moves the drive; the last favourite unmarked takes its section away.
    catalog->setBackup(false, std::nullopt, QStringLiteral("Archive"));
    // Unmarking the only favourite removes the Favorites section. Clearing the role puts Archive
    // back among the working drives.
    catalog->toggleFavorite(studio.path);
    EXPECT_EQ(titles(), (QStringList{"Library", "Working drives (2)", "Watched folders (2)"}));
}

TEST_F(SidebarSectionsTest, aFavouriteShowsWhetherItsDriveIsConnected) {
    plug(QStringLiteral("Studio"));
    const LibraryInfo here = library(QStringLiteral("Studio"), QStringLiteral("Here"));
    QDir().mkpath(here.path);
    const LibraryInfo away = library(QStringLiteral("Away"), QStringLiteral("Gone"));
    catalog->seed({.libraries = QList<LibraryInfo>{here, away}});
    // Only Studio's mount and Here's bundle exist on disk. Away's drive is never created, so Gone
    // is expected to show as not connected.
    catalog->recordMounted();
    // Newest first.
    catalog->seed({.favorites = QMap<QString, QDateTime>{
                       {away.path, QDateTime(QDate(2025, 3, 2), QTime(9, 0), Qt::UTC)},
                       {here.path, QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC)}}});

    const QList<SidebarSection> sections = SidebarSections::build(*catalog);
    const SidebarSection* favorites = find(sections, Kind::favorites);
    ASSERT_NE(favorites, nullptr);
    ASSERT_EQ(favorites->rows.size(), 2);
    struct Expected {
        QString title;
        bool online;
        QString detail;
    };
    // The detail is the volume name, with " · not connected" added for an offline drive.
    const Expected expected[] = {{QStringLiteral("Gone"), false, QStringLiteral("Away · not connected")},
                                 {QStringLiteral("Here"), true, QStringLiteral("Studio")}};
    for (qsizetype i = 0; i < 2; ++i) {
        const SidebarRow& row = favorites->rows[i];
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(row.title, expected[i].title);
        EXPECT_EQ(row.online, expected[i].online);
        EXPECT_EQ(row.detail, expected[i].detail);
        EXPECT_EQ(row.symbol, QStringLiteral("star.fill"));
        // Each favourite row selects the favourite item for its own path.
        EXPECT_EQ(row.item, std::optional(SidebarItem::favorite(row.path)));
        EXPECT_EQ(row.help,
                  QStringLiteral(
                      "Click to go to this library in the list. Double-click to open it in Final Cut Pro."));
    }
}

TEST_F(SidebarSectionsTest, watchedFoldersSayWhenTheyWereScannedAndRefreshOnlyWhenTheyCan) {
    const QString there = plug(QStringLiteral("Studio"));
    const QString gone = QDir(root).filePath(QStringLiteral("Gone"));
    const QDateTime march = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    catalog->seed({.roots = QList<ScanRoot>{
                       ScanRoot{there, march}, ScanRoot{gone, std::nullopt},
                       ScanRoot{QStringLiteral("/Users/ann/Old"), QDateTime::fromSecsSinceEpoch(0)},
                       ScanRoot{QStringLiteral("/Users/ann/Older"), QDateTime::fromSecsSinceEpoch(-60)}}});
    struct Expected {
        QString title;
        QString help;
        bool refresh;
        bool refreshWhileScanning;
    };
    // Titles are the last path component, in seeding order. A recorded scan shows its formatted
    // date, and no record shows "not finished". The epoch and a time before it both show a dash.
    // Only the existing folder with a real date can be refreshed, and no folder can while a scan
    // runs.
    const Expected expected[] = {
        {QStringLiteral("Studio"), there + QStringLiteral(" — scanned ") + Fmt::date(march), true, false},
        {QStringLiteral("Gone"), gone + QStringLiteral(" — not finished"), false, false},
        {QStringLiteral("Old"), QStringLiteral("/Users/ann/Old — scanned —"), false, false},
        {QStringLiteral("Older"), QStringLiteral("/Users/ann/Older — scanned —"), false, false},
    };
    for (const bool scanning : {false, true}) {
        catalog->seed({.scanning = scanning});
        const QList<SidebarSection> sections = SidebarSections::build(*catalog);
        const SidebarSection* watched = find(sections, Kind::watched);
        ASSERT_NE(watched, nullptr);
        EXPECT_EQ(watched->title, QStringLiteral("Watched folders (4)"));
        ASSERT_EQ(watched->rows.size(), 4);
        for (qsizetype i = 0; i < 4; ++i) {
            const SidebarRow& row = watched->rows[i];
            SCOPED_TRACE(row.title.toStdString() + (scanning ? " while scanning" : ""));
            EXPECT_EQ(row.title, expected[i].title);
            EXPECT_EQ(row.help, expected[i].help);
            // The expected refresh state switches with the scanning flag set by seed on each pass.
            EXPECT_EQ(row.actionEnabled, scanning ? expected[i].refreshWhileScanning : expected[i].refresh);
            EXPECT_EQ(row.actionTip, QStringLiteral("Refresh just this folder"));
            EXPECT_FALSE(row.item.has_value()) << "a watched folder selects nothing";
        }
    }
    catalog->seed({.scanning = false});
}

TEST_F(SidebarSectionsTest, refreshingAWatchedFolderMakesPostersWithTwoReadsWhateverTheSettings) {
    ScanOptions settings;
    settings.posters = false;
    settings.concurrency = 8;
    settings.fullRescan = true;
    settings.depth = 3;
    // Refreshing always turns posters on and uses a concurrency of 2, whatever the settings say,
    // while fullRescan and depth pass through unchanged.
    const ScanOptions options = SidebarSections::refreshOptions(settings);
    EXPECT_TRUE(options.posters);
    EXPECT_EQ(options.concurrency, 2);
    EXPECT_TRUE(options.fullRescan);
    EXPECT_EQ(options.depth, std::optional<qint64>(3));
}

TEST_F(SidebarSectionsTest, selectAllTakesEveryDriveOfItsSectionAndNothingElse) {
    catalog->seed({.libraries = QList<LibraryInfo>{library(QStringLiteral("Studio"), QStringLiteral("A")),
                                                   library(QStringLiteral("Field"), QStringLiteral("B")),
                                                   library(QStringLiteral("Archive"), QStringLiteral("C")),
                                                   library(QStringLiteral("Vault"), QStringLiteral("D"))}});
    catalog->setBackup(true, std::nullopt, QStringLiteral("Archive"));
    catalog->setBackup(true, std::nullopt, QStringLiteral("Vault"));
    const QList<SidebarSection> sections = SidebarSections::build(*catalog);
    // Each section yields only its own drives, as drive items.
    EXPECT_EQ(SidebarSections::selectAll(sections, Kind::backup),
              (SidebarSelection{SidebarItem::drive(QStringLiteral("Archive")),
                                SidebarItem::drive(QStringLiteral("Vault"))}));
    EXPECT_EQ(SidebarSections::selectAll(sections, Kind::working),
              (SidebarSelection{SidebarItem::drive(QStringLiteral("Studio")),
                                SidebarItem::drive(QStringLiteral("Field"))}));
    EXPECT_EQ(find(sections, Kind::backup)->selectAllTip(),
              QStringLiteral("Select every backup drive at once"));
    EXPECT_EQ(find(sections, Kind::working)->selectAllTip(),
              QStringLiteral("Select every working drive at once"));
}

TEST_F(SidebarSectionsTest, backupDrivesAreDimmedOnlyWhileWorkingDrivesOnlyIsOn) {
    catalog->seed({.libraries = QList<LibraryInfo>{library(QStringLiteral("Studio"), QStringLiteral("A")),
                                                   library(QStringLiteral("Archive"), QStringLiteral("B"))}});
    catalog->setBackup(true, std::nullopt, QStringLiteral("Archive"));
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        env.settings->setFlag(QStringLiteral("hideBackupDrives"), hide);
        const QList<SidebarSection> sections = SidebarSections::build(*catalog);
        // rows.value(0) gives a default row instead of going out of range if the section has no
        // rows. The backup row is dimmed exactly when hideBackupDrives is set, yet it stays
        // selectable.
        EXPECT_EQ(find(sections, Kind::backup)->rows.value(0).dimmed, hide);
        EXPECT_TRUE(find(sections, Kind::backup)->rows.value(0).item.has_value()) << "still selectable";
        EXPECT_FALSE(find(sections, Kind::working)->rows.value(0).dimmed);
    }
}

TEST_F(SidebarSectionsTest, openStatesDefaultToOpenButWatchedFoldersAndIgnoreOtherTypes) {
    struct Case {
        Kind section;
        const char* key;
        bool byDefault;
    };
    // Library, Working and Backup default to open and Watched defaults to closed, each under its
    // own stored key.
    const Case cases[] = {
        {Kind::library, "sidebarLibraryOpen", true},
        {Kind::working, "sidebarWorkingOpen", true},
        {Kind::backup, "sidebarBackupOpen", true},
        {Kind::watched, "sidebarWatchedOpen", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(SidebarSettings::isOpen(c.section), c.byDefault) << "a fresh store";
        env.settings->setText(key, QStringLiteral("no"));
        // A stored text or integer under the key is ignored and the default still holds. Only a
        // flag counts.
        EXPECT_EQ(SidebarSettings::isOpen(c.section), c.byDefault) << "a text";
        env.settings->setInteger(key, 0);
        EXPECT_EQ(SidebarSettings::isOpen(c.section), c.byDefault) << "an integer";
        // setOpen stores a flag, which isOpen then honours over the default.
        SidebarSettings::setOpen(c.section, !c.byDefault);
        EXPECT_TRUE(env.settings->holds(key, platform::SettingsStore::Type::Flag));
        EXPECT_EQ(SidebarSettings::isOpen(c.section), !c.byDefault);
    }
    // "Favorites" has no key and is always open.
    SidebarSettings::setOpen(Kind::favorites, false);
    EXPECT_TRUE(SidebarSettings::isOpen(Kind::favorites));
    EXPECT_FALSE(SidebarSettings::openKey(Kind::favorites).has_value());
}

} // namespace
