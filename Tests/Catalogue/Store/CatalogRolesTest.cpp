/*
 * Exercises the catalogue's drive roles, favourites and plug-in statistics, each case in a fresh
 * CatalogTestEnv. Cases seed state with seed(), call one catalogue method, and check the answer in
 * memory and what was written to catalog.json in the environment's data directory. Drive roles are
 * keyed both by volume UUID and by volume name. Favourites map a library path to the time it was
 * marked, and FavoriteBook::trimmed cuts them down to live libraries and the five latest. Plug-in
 * statistics are cached under a key of path and scan time, and recheckPlugins clears that cache.
 */
#include "Catalogue/Store/Catalog.h"
#include "Catalogue/Store/FavoriteBook.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/CatalogTestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;

namespace {

// Fixed base time for every library and favourite, so cases compare exact times and never depend
// on the clock.
const QDateTime kBase(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC);

// Builds a LibraryInfo from the given path, name, volume name and optional volume UUID. The scan
// time and signature are fixed, so two libraries differ only in what a case passes. The default
// volume name "Archive" is the name the role cases mark.
LibraryInfo library(const QString& path, const QString& name,
                    const QString& volumeName = QStringLiteral("Archive"),
                    const std::optional<QString>& uuid = std::nullopt) {
    LibraryInfo l;
    l.path = path;
    l.name = name;
    l.volumeName = volumeName;
    l.volumeUUID = uuid;
    l.scannedAt = kBase;
    l.signature = QStringLiteral("1|@size|2");
    return l;
}

using CatalogSeeding::pathsOf;

// Reads catalog.json back from the environment's data directory. A file that cannot be opened
// gives an empty object, so the readers below then report no roles and no favourites instead of
// failing.
QJsonObject savedObject(const CatalogTestEnv& env) {
    QFile file(QDir(env.dataDir).filePath(QStringLiteral("catalog.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Copies the saved "driveRoles" object into a key-to-role map so it compares directly with
// Catalog::driveRoles(). A missing object gives an empty map.
QMap<QString, QString> savedRoles(const CatalogTestEnv& env) {
    QMap<QString, QString> roles;
    const QJsonObject object = savedObject(env).value(QStringLiteral("driveRoles")).toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        roles.insert(it.key(), it.value().toString());
    return roles;
}

// Keys of the saved "favorites" object. A QJsonObject lists its keys in sorted order, which is why
// callers sort their expected lists before comparing.
QStringList savedFavorites(const CatalogTestEnv& env) {
    return savedObject(env).value(QStringLiteral("favorites")).toObject().keys();
}

// ---- Drive roles --------------------------------------------------------------------------------

TEST(CatalogRolesTest, MarkingADriveWritesBothKeysAndSaves) {
    const QString uuid = QStringLiteral("6F1C0A2E-1111-2222-3333-444455556666");
    const QString backup = QStringLiteral("backup");
    // before is the seeded role map, on chooses marking or unmarking, uuid is the volume UUID
    // passed in, and after is what must be in memory and on disk afterwards.
    struct Case {
        const char* name;
        QMap<QString, QString> before;
        bool on;
        std::optional<QString> uuid;
        QMap<QString, QString> after;
    };
    // Marking writes "backup" under the UUID when there is one and always under the name,
    // overwriting any other role. Unmarking removes both keys and leaves unrelated keys such as
    // "B" alone.
    const QList<Case> cases = {
        {"with a UUID", {}, true, uuid, {{uuid, backup}, {QStringLiteral("Archive"), backup}}},
        {"without a UUID", {}, true, std::nullopt, {{QStringLiteral("Archive"), backup}}},
        {"replacing another role",
         {{QStringLiteral("Archive"), QStringLiteral("work")}},
         true,
         std::nullopt,
         {{QStringLiteral("Archive"), backup}}},
        {"unmarking removes both",
         {{uuid, backup}, {QStringLiteral("Archive"), backup}, {QStringLiteral("B"), backup}},
         false,
         uuid,
         {{QStringLiteral("B"), backup}}},
        {"unmarking what was never marked", {}, false, uuid, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogTestEnv env;
        auto catalog = env.makeCatalog();
        catalog->seed({.driveRoles = c.before});
        // The volume name is always "Archive", so only the presence of the UUID changes which keys
        // are written.
        catalog->setBackup(c.on, c.uuid, QStringLiteral("Archive"));
        EXPECT_EQ(catalog->driveRoles(), c.after);
        // Checked even in the last case, where the roles stay empty, so setBackup must write the
        // file when nothing changed.
        EXPECT_EQ(savedRoles(env), c.after) << "saved, also when nothing changed";
    }
}

TEST(CatalogRolesTest, BackupDriveIsRecognisedByUuidOrName) {
    const QString uuid = QStringLiteral("UUID-1");
    struct Case {
        const char* name;
        QMap<QString, QString> roles;
        std::optional<QString> libraryUuid;
        bool backup;
    };
    // A library counts as a backup when either its UUID key or its volume name key maps to exactly
    // "backup". Both keys and role text are case sensitive, so "Backup" or "archive" do not match.
    // A UUID role is ignored when the library itself has no UUID.
    const QList<Case> cases = {
        {"marked under its UUID", {{uuid, QStringLiteral("backup")}}, uuid, true},
        {"marked only under its name, though it has a UUID",
         {{QStringLiteral("Archive"), QStringLiteral("backup")}},
         uuid,
         true},
        {"UUID with another role, name marked",
         {{uuid, QStringLiteral("work")}, {QStringLiteral("Archive"), QStringLiteral("backup")}},
         uuid,
         true},
        {"marked under a UUID the library lacks", {{uuid, QStringLiteral("backup")}}, std::nullopt, false},
        {"role text differs in case", {{QStringLiteral("Archive"), QStringLiteral("Backup")}}, uuid, false},
        {"name differs in case",
         {{QStringLiteral("archive"), QStringLiteral("backup")}},
         std::nullopt,
         false},
        {"no roles", {}, uuid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogTestEnv env;
        auto catalog = env.makeCatalog();
        catalog->seed({.driveRoles = c.roles});
        // Every library asked about sits on volume "Archive" and differs only in its UUID.
        EXPECT_EQ(
            catalog->isBackupDrive(library(QStringLiteral("/Volumes/Archive/A.fcpbundle"),
                                           QStringLiteral("A"), QStringLiteral("Archive"), c.libraryUuid)),
            c.backup);
    }
}

TEST(CatalogRolesTest, ShownLibrariesLeaveOutBackupDrivesOnlyWhenAskedByAFlag) {
    // Four libraries on the volumes Work, Archive and Safe, plus E inside a backups folder on
    // Work. Only D has a UUID.
    const QList<LibraryInfo> libraries = {
        library(QStringLiteral("/Volumes/Work/A.fcpbundle"), QStringLiteral("A"), QStringLiteral("Work")),
        library(QStringLiteral("/Volumes/Archive/B.fcpbundle"), QStringLiteral("B"),
                QStringLiteral("Archive")),
        library(QStringLiteral("/Volumes/Work/C.fcpbundle"), QStringLiteral("C"), QStringLiteral("Work")),
        library(QStringLiteral("/Volumes/Safe/D.fcpbundle"), QStringLiteral("D"), QStringLiteral("Safe"),
                QStringLiteral("UUID-SAFE")),
        // Never shown while copies of that kind are skipped (the default), backup or not.
        library(QStringLiteral("/Volumes/Work/Final Cut Backups/E.fcpbundle"), QStringLiteral("E"),
                QStringLiteral("Work")),
    };
    // all leaves out E, which is never shown by default. withoutBackups also drops B, whose volume
    // name "Archive" is marked, and D, whose UUID is marked.
    const QStringList all = {libraries[0].path, libraries[1].path, libraries[2].path, libraries[3].path};
    const QStringList withoutBackups = {libraries[0].path, libraries[2].path};
    struct Case {
        const char* name;
        std::function<void(platform::SettingsStore&)> set;
        QStringList shown;
    };
    // Only a boolean true under "hideBackupDrives" hides backup drives. An integer 1 or the text
    // "true" under the same key behaves as if the setting were absent.
    const QList<Case> cases = {
        {"setting absent", [](platform::SettingsStore&) {}, all},
        {"setting off",
         [](platform::SettingsStore& s) { s.setFlag(QStringLiteral("hideBackupDrives"), false); }, all},
        {"setting on",
         [](platform::SettingsStore& s) { s.setFlag(QStringLiteral("hideBackupDrives"), true); },
         withoutBackups},
        {"setting holds a number, not a flag",
         [](platform::SettingsStore& s) { s.setInteger(QStringLiteral("hideBackupDrives"), 1); }, all},
        {"setting holds text",
         [](platform::SettingsStore& s) {
             s.setText(QStringLiteral("hideBackupDrives"), QStringLiteral("true"));
         },
         all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogTestEnv env;
        // Settings are written before the catalogue is made. Libraries and roles then come in two
        // separate seed calls, and the second call leaves the seeded libraries in place.
        c.set(*env.settings);
        auto catalog = env.makeCatalog();
        catalog->seed({.libraries = libraries});
        catalog->seed(
            {.driveRoles = QMap<QString, QString>{{QStringLiteral("Archive"), QStringLiteral("backup")},
                                                  {QStringLiteral("UUID-SAFE"), QStringLiteral("backup")}}});
        // Expected lists follow seeding order, so shownLibraries must keep the libraries in the
        // order they were seeded.
        EXPECT_EQ(pathsOf(catalog->shownLibraries()), c.shown);
    }
}

// ---- Favourites ---------------------------------------------------------------------------------

TEST(CatalogFavoritesTest, TogglingMarksUnmarksAndSaves) {
    CatalogTestEnv env;
    auto catalog = env.makeCatalog();
    const LibraryInfo a = library(QStringLiteral("/Volumes/Archive/A.fcpbundle"), QStringLiteral("A"));
    catalog->seed({.libraries = QList<LibraryInfo>{a}});
    // Counts favoritesChanged emissions; each toggle must emit exactly once.
    QSignalSpy favoritesChanged(catalog.get(), &Catalog::favoritesChanged);

    // Taken before the toggle; the recorded mark time must be no earlier than this, allowing one
    // millisecond below it.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    catalog->toggleFavorite(a.path);
    EXPECT_TRUE(catalog->isFavorite(a.path));
    EXPECT_GE(catalog->favorites().value(a.path), before.addMSecs(-1)) << "marked at the current time";
    EXPECT_EQ(savedFavorites(env), QStringList{a.path});
    EXPECT_EQ(favoritesChanged.count(), 1);

    catalog->toggleFavorite(a.path);
    EXPECT_FALSE(catalog->isFavorite(a.path));
    // Once the last favourite is gone, the saved file has no "favorites" key at all rather than an
    // empty object.
    EXPECT_FALSE(savedObject(env).contains(QStringLiteral("favorites")));
    EXPECT_EQ(favoritesChanged.count(), 2);
}

TEST(CatalogFavoritesTest, MarkingKeepsTheFiveMarkedLatest) {
    const auto path = [](int i) { return QStringLiteral("/Volumes/Archive/L%1.fcpbundle").arg(i); };
    struct Case {
        const char* name;
        QMap<QString, QDateTime> before; // all in the past
        QString toggled;
        QStringList after;
    };
    // L1 to L5 are marked at base+1s to base+5s, so L1 is the oldest.
    QMap<QString, QDateTime> five;
    for (int i = 1; i <= 5; ++i)
        five.insert(path(i), kBase.addSecs(i));
    // L2 gets the same time as L1, so the two oldest tie at base+1s.
    QMap<QString, QDateTime> tiedOldest = five;
    tiedOldest.insert(path(2), kBase.addSecs(1)); // L1 and L2 marked at the same earliest time
    // X is not among the seeded libraries, yet it is the newest mark, at base+100s.
    QMap<QString, QDateTime> withStray = five;
    withStray.insert(QStringLiteral("/Volumes/Gone/X.fcpbundle"), kBase.addSecs(100)); // left the catalogue
    // With five marked, adding L6 (marked now, later than all) makes six, so L1 at base+1s goes.
    // When L1 and L2 tie, the smaller path L1 goes. X is dropped for not being live even though it
    // is newest. Toggling L3 off keeps X, so trimming happens only when marking.
    const QList<Case> cases = {
        {"a sixth pushes out the oldest", five, path(6), {path(2), path(3), path(4), path(5), path(6)}},
        {"the smaller path goes among equal times",
         tiedOldest,
         path(6),
         {path(2), path(3), path(4), path(5), path(6)}},
        {"a path not in the catalogue is trimmed away at once",
         {},
         QStringLiteral("/Volumes/Gone/Y.fcpbundle"),
         {}},
        {"marking trims favourites of libraries that left",
         withStray,
         path(6),
         {path(2), path(3), path(4), path(5), path(6)}},
        {"removing never trims the others",
         withStray,
         path(3),
         {path(1), path(2), path(4), path(5), QStringLiteral("/Volumes/Gone/X.fcpbundle")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogTestEnv env;
        auto catalog = env.makeCatalog();
        QList<LibraryInfo> libraries;
        // Only L1 to L6 are seeded as libraries; the /Volumes/Gone paths never are.
        for (int i = 1; i <= 6; ++i)
            libraries.append(library(path(i), QStringLiteral("L%1").arg(i)));
        catalog->seed({.libraries = libraries});
        catalog->seed({.favorites = c.before});
        catalog->toggleFavorite(c.toggled);
        // Sorted because favorites() is keyed by path and the saved keys are sorted, so both come
        // back in key order.
        QStringList after = c.after;
        after.sort();
        EXPECT_EQ(catalog->favorites().keys(), after);
        EXPECT_EQ(savedFavorites(env), after);
    }
}

TEST(CatalogFavoritesTest, FavoriteLibrariesAreListedLatestFirstThenByName) {
    CatalogTestEnv env;
    auto catalog = env.makeCatalog();
    const LibraryInfo ten =
        library(QStringLiteral("/Volumes/Archive/a.fcpbundle"), QStringLiteral("Library 10"));
    const LibraryInfo two =
        library(QStringLiteral("/Volumes/Archive/b.fcpbundle"), QStringLiteral("Library 2"));
    const LibraryInfo latest =
        library(QStringLiteral("/Volumes/Archive/c.fcpbundle"), QStringLiteral("Zulu"));
    const LibraryInfo oldest =
        library(QStringLiteral("/Volumes/Archive/d.fcpbundle"), QStringLiteral("Alpha"));
    const LibraryInfo notFavorite =
        library(QStringLiteral("/Volumes/Archive/e.fcpbundle"), QStringLiteral("Beta"));
    const LibraryInfo skipped =
        library(QStringLiteral("/Volumes/Archive/SafetyNet/f.fcpbundle"), QStringLiteral("Safety"));
    // skipped lies inside a SafetyNet folder. It is marked latest among live libraries but must
    // still not be listed.
    catalog->seed({.libraries = QList<LibraryInfo>{ten, two, latest, oldest, notFavorite, skipped}});
    // ten and two tie at base+10s. latest is at base+20s and oldest at base. The /Volumes/Gone
    // path is marked but absent from the catalogue.
    catalog->seed({.favorites = QMap<QString, QDateTime>{
                       {ten.path, kBase.addSecs(10)},
                       {two.path, kBase.addSecs(10)},
                       {latest.path, kBase.addSecs(20)},
                       {oldest.path, kBase},
                       {skipped.path, kBase.addSecs(30)},
                       {QStringLiteral("/Volumes/Gone/g.fcpbundle"), kBase.addSecs(40)},
                   }});
    // Latest mark first. In the tie, "Library 2" comes before "Library 10", so names compare with
    // embedded numbers by value rather than as plain text.
    EXPECT_EQ(pathsOf(catalog->favoriteLibraries()),
              (QStringList{latest.path, two.path, ten.path, oldest.path}));
}

TEST(CatalogFavoritesTest, FavoriteBookTrimsToLiveLibrariesAndFiveLatest) {
    const auto p = [](const char* name) { return QString::fromLatin1(name); };
    struct Case {
        const char* name;
        QMap<QString, QDateTime> favorites;
        QSet<QString> live;
        QStringList kept;
    };
    // Seven paths, /a to /g, all marked at the same time.
    QMap<QString, QDateTime> sevenTied;
    for (const char* name : {"/a", "/b", "/c", "/d", "/e", "/f", "/g"})
        sevenTied.insert(p(name), kBase);
    // /old is at base, /z-same and /a-same tie at base+1s, and /n1 to /n4 are later, at base+2s to
    // base+5s.
    QMap<QString, QDateTime> mixed = {
        {p("/old"), kBase},           {p("/z-same"), kBase.addSecs(1)}, {p("/a-same"), kBase.addSecs(1)},
        {p("/n1"), kBase.addSecs(2)}, {p("/n2"), kBase.addSecs(3)},     {p("/n3"), kBase.addSecs(4)},
        {p("/n4"), kBase.addSecs(5)}};
    QSet<QString> mixedLive;
    for (auto it = mixed.begin(); it != mixed.end(); ++it)
        mixedLive.insert(it.key());
    // trimmed keeps only live paths, at most five, dropping the oldest first and, among equal
    // times, the smaller path. In sevenTied, /a and /b go. In mixed, /old goes first, then
    // /a-same, so /z-same stays.
    const QList<Case> cases = {
        {"empty", {}, {}, {}},
        {"only live ones stay", {{p("/a"), kBase}, {p("/gone"), kBase}}, {p("/a")}, {p("/a")}},
        {"five stay whole",
         {{p("/a"), kBase}, {p("/b"), kBase}, {p("/c"), kBase}, {p("/d"), kBase}, {p("/e"), kBase}},
         {p("/a"), p("/b"), p("/c"), p("/d"), p("/e")},
         {p("/a"), p("/b"), p("/c"), p("/d"), p("/e")}},
        {"all tied: the greater paths stay",
         sevenTied,
         {p("/a"), p("/b"), p("/c"), p("/d"), p("/e"), p("/f"), p("/g")},
         {p("/c"), p("/d"), p("/e"), p("/f"), p("/g")}},
        {"oldest first, then the smaller path",
         mixed,
         mixedLive,
         {p("/n1"), p("/n2"), p("/n3"), p("/n4"), p("/z-same")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, QDateTime> kept = FavoriteBook::trimmed(c.favorites, c.live);
        QStringList expected = c.kept;
        expected.sort();
        EXPECT_EQ(kept.keys(), expected);
        // Each kept time must equal its input time, so trimming never re-marks an entry.
        for (auto it = kept.begin(); it != kept.end(); ++it)
            EXPECT_EQ(it.value(), c.favorites.value(it.key())) << "times are kept as marked";
    }
}

// ---- Plug-in statistics ---------------------------------------------------------------------

TEST(CatalogPluginStatsTest, AnswersZerosCachedPerScanUntilARecheck) {
    CatalogTestEnv env;
    auto catalog = env.makeCatalog();
    LibraryInfo a = library(QStringLiteral("/Volumes/Archive/A.fcpbundle"), QStringLiteral("A"));
    // a and b differ only by 250 ms of scan time, which gives them separate cache keys.
    a.scannedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    LibraryInfo b = a;
    b.scannedAt = QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC);

    // With no counter set, every answer is the default, all-zero PluginStats.
    EXPECT_EQ(catalog->pluginStats(a), Catalog::PluginStats{});
    EXPECT_EQ(catalog->pluginStats(b), Catalog::PluginStats{});
    EXPECT_EQ(catalog->pluginStats(a), Catalog::PluginStats{});
    // Three reads leave two keys, so the second read of a reused its entry. A key is the path,
    // "|", then the scan time in seconds with a fraction: 1700000000 s gives "1700000000.0" and
    // 1700000000250 ms gives "1700000000.25".
    QStringList keys = catalog->pluginStatsCache().keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("/Volumes/Archive/A.fcpbundle|1700000000.0"),
                                 QStringLiteral("/Volumes/Archive/A.fcpbundle|1700000000.25")}));

    // An answer already in the cache is given as it stands.
    catalog->pluginStatsCache().insert(keys.at(0), Catalog::PluginStats{3, 1, 1, 0});
    // The planted value comes back as it stands, so a cached answer is never recounted.
    EXPECT_EQ(catalog->pluginStats(a), (Catalog::PluginStats{3, 1, 1, 0}));

    QSignalSpy changed(catalog.get(), &Catalog::changed);
    // recheckPlugins empties the cache and emits changed once; the next read of a counts again and
    // gets zeros.
    catalog->recheckPlugins();
    EXPECT_TRUE(catalog->pluginStatsCache().isEmpty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(catalog->pluginStats(a), Catalog::PluginStats{});
}

TEST(CatalogPluginStatsTest, AsksItsCounterOncePerReadAndForgetsItsAnswersFirstOnARecheck) {
    CatalogTestEnv env;
    auto catalog = env.makeCatalog();
    LibraryInfo a = library(QStringLiteral("/Volumes/Archive/A.fcpbundle"), QStringLiteral("A"));
    a.scannedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // A stale value is planted for a before any counter is set.
    catalog->pluginStatsCache().insert(QStringLiteral("/Volumes/Archive/A.fcpbundle|1700000000.0"),
                                       Catalog::PluginStats{9, 9, 9, 9});

    // What the catalogue does, in order, as the counter and the signal see it.
    QStringList steps;
    // count and forget only record what the catalogue asks of them, so the order of calls can be
    // checked at the end.
    Catalog::PluginCounter counter;
    counter.count = [&](const LibraryInfo& library) {
        steps.append(QStringLiteral("count ") + library.name);
        return Catalog::PluginStats{2, 1, 0, 1};
    };
    counter.forget = [&] {
        steps.append(QStringLiteral("forget, %1 cached").arg(catalog->pluginStatsCache().size()));
    };
    QObject::connect(catalog.get(), &Catalog::changed, [&] {
        steps.append(QStringLiteral("changed, %1 cached").arg(catalog->pluginStatsCache().size()));
    });

    // A new counter's answers replace whatever was counted before it.
    catalog->setPluginCounter(counter);
    // The first read counts A even though a value was planted, so setting a counter discarded the
    // cached answers. The second read is served from the cache with no new count.
    EXPECT_EQ(catalog->pluginStats(a), (Catalog::PluginStats{2, 1, 0, 1}));
    EXPECT_EQ(catalog->pluginStats(a), (Catalog::PluginStats{2, 1, 0, 1}));
    // A new name and a scan time one minute later give a new cache key, so this read counts again
    // as "A again".
    LibraryInfo rescanned = a;
    rescanned.name = QStringLiteral("A again");
    rescanned.scannedAt = a.scannedAt.addSecs(60);
    EXPECT_EQ(catalog->pluginStats(rescanned), (Catalog::PluginStats{2, 1, 0, 1}));
    catalog->recheckPlugins();
    EXPECT_EQ(catalog->pluginStats(a), (Catalog::PluginStats{2, 1, 0, 1}));
    // forget runs while both entries are still cached. The cache is then emptied before changed
    // fires, and the next read counts afresh.
    EXPECT_EQ(steps,
              (QStringList{"count A", "count A again", "forget, 2 cached", "changed, 0 cached", "count A"}));
}

} // namespace
