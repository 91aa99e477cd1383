/*
 * Checks how the catalogue decides which libraries are online, which drives count as mounted, and
 * which volumes' free space it reads and publishes. Each test plugs drives by creating folders
 * under a volumes root of its own, seeds libraries, then sets or records the mounted set.
 * Capacities come from env.volumes, which can also hold requests and count reads. Free-space
 * refreshes finish in the background, so tests wait on the activity log's "volume-space" lines (a
 * "start" line naming the mounts asked, then an "ok" line with a count) before checking figures.
 * Held requests let a test finish an older read after a newer refresh, or after the catalogue is
 * destroyed.
 */
#include "Catalogue/Logs/ActivityLog.h"
#include "Catalogue/Records/LibrarySums.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Services.h"
#include "Platform/VolumeFacts.h"
#include "Support/Numbers.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/FakeVolumeFacts.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

using namespace pellimor;
using test::CatalogTestEnv;
using Space = Catalog::VolumeSpace;
using Capacity = platform::VolumeFacts::Capacity;

namespace {

// Fills in only the path and a name taken from the file name minus its last suffix, e.g.
// "/x/Films.fcpbundle" gives "Films".
LibraryInfo libraryAt(const QString& path) {
    LibraryInfo library;
    library.path = path;
    library.name = QFileInfo(path).completeBaseName();
    return library;
}

// Keeps the order of the paths given, which the list comparisons in the tests depend on.
QList<LibraryInfo> librariesAt(const QStringList& paths) {
    QList<LibraryInfo> libraries;
    for (const QString& path : paths)
        libraries.append(libraryAt(path));
    return libraries;
}

using CatalogSeeding::pathsOf;

// ASSERT_TRUE in a void helper only leaves this helper, so a failed mkpath marks the test failed
// but the calling test body keeps running.
void makeFolder(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

// The messages of the activity log's "volume-space" lines, in order.
QStringList volumeSpaceMessages() {
    // The log is read afresh on every call, so waitUntil can poll it; a log that does not exist
    // yet reads as no lines.
    QFile file(ActivityLog::url());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // Fields are split on two spaces, and the second names the topic; the rest is joined back
        // so a message that holds two spaces keeps them, e.g. "t  volume-space  ok 2" gives "ok
        // 2".
        const QStringList parts = line.split(QStringLiteral("  "));
        if (parts.size() >= 3 && parts.at(1) == u"volume-space")
            messages.append(parts.mid(2).join(QStringLiteral("  ")));
    }
    return messages;
}

// Each test plugs drives into a volumes root of its own and logs into an Application
// Support folder of its own.
class CatalogVolumesTest : public ::testing::Test {
protected:
    // The two variables are saved before being overridden so TearDown can put them back; the
    // catalogue then sees only drives under this test's fresh root.
    void SetUp() override {
        m_savedRoot = qgetenv("TOVLIN_VOLUMES_ROOT");
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        // cleanPath keeps drive paths free of doubled or trailing slashes, so they compare equal
        // to the mount strings the catalogue stores.
        m_root = QDir::cleanPath(test::TestEnv::freshDir(QStringLiteral("volumes")));
        qputenv("TOVLIN_VOLUMES_ROOT", m_root.toUtf8());
        qputenv("XDG_DATA_HOME", test::TestEnv::freshDir(QStringLiteral("share")).toUtf8());
        // Lies outside the volumes root, so libraries here belong to the "/" mount.
        m_startup = QDir::cleanPath(test::TestEnv::freshDir(QStringLiteral("movies")));
    }
    void TearDown() override {
        qputenv("TOVLIN_VOLUMES_ROOT", m_savedRoot);
        qputenv("XDG_DATA_HOME", m_savedDataHome);
    }

    // A drive's mount path (the folder is not created).
    QString drive(const QString& name) const { return m_root + u'/' + name; }
    // Creates the drive's folder, which plugs it in under this volumes root.
    QString plug(const QString& name) const {
        // Creates the folder first, so a drive is plugged in as soon as plug returns.
        makeFolder(drive(name));
        return drive(name);
    }

    // Every drive path is built from this, so no two tests share drives.
    QString m_root;
    QString m_startup; // a folder on the start-up volume

private:
    QByteArray m_savedRoot;
    QByteArray m_savedDataHome;
};

} // namespace

// A library is online only when its drive is in the mounted set and its bundle exists; mounted
// alone or present alone is not enough.
TEST_F(CatalogVolumesTest, OnlineMeansOnAMountedDriveAndPresent) {
    const QString archive = plug(QStringLiteral("Archive"));
    const QString media = plug(QStringLiteral("Media"));
    const QString media2 = plug(QStringLiteral("Media2"));
    makeFolder(archive + "/Films.fcpbundle");
    makeFolder(media + "/Cut.fcpbundle");
    makeFolder(media2 + "/Other.fcpbundle");
    makeFolder(m_startup + "/A.fcpbundle");

    CatalogTestEnv env;
    const auto catalog = env.makeCatalog();
    // Archive and Media2 were unplugged; their folders stayed behind.
    catalog->setMounted({QStringLiteral("/"), media});

    struct Case {
        QString path;
        bool online;
    };
    // Gone.fcpbundle and Missing.fcpbundle were never created, so they stay offline although their
    // mounts are listed.
    const Case cases[] = {
        {archive + "/Films.fcpbundle", false}, // a stale folder does not bring a drive back
        {media2 + "/Other.fcpbundle", false},  // Media2 is not Media
        {media + "/Cut.fcpbundle", true},      {media + "/Gone.fcpbundle", false},
        {m_startup + "/A.fcpbundle", true},    {m_startup + "/Missing.fcpbundle", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(catalog->isOnline(libraryAt(c.path)), c.online);
    }
}

// recordMounted takes "/" plus every folder under the volumes root, or the platform's list once
// env.volumes has one.
TEST_F(CatalogVolumesTest, RecordingTheMountedSetTakesTheStartupDiskAndEveryPluggedDrive) {
    const QString a = plug(QStringLiteral("A"));
    const QString b = plug(QStringLiteral("B"));
    CatalogTestEnv env;
    // Set before the catalogue is made, so the first read after recordMounted already finds A's
    // figures.
    env.volumes->setCapacity(a, Capacity{1000, 300});
    const auto catalog = env.makeCatalog();
    catalog->seed({.libraries = librariesAt({a + "/Lib.fcpbundle"})});

    catalog->recordMounted();
    EXPECT_EQ(catalog->mounted(), (QSet<QString>{QStringLiteral("/"), a, b}));
    // Free space follows at once.
    ASSERT_TRUE(test::waitUntil([&] { return catalog->volumeSpace().contains(a); }));
    EXPECT_EQ(catalog->volumeSpace().value(a), (Space{1000, 300}));

    // Unplugging B removes its folder.
    ASSERT_TRUE(QDir(b).removeRecursively());
    catalog->recordMounted();
    EXPECT_EQ(catalog->mounted(), (QSet<QString>{QStringLiteral("/"), a}));

    // What the platform lists, written the way a library's mount is written.
    env.volumes->setMountedVolumes(QStringList{drive(QStringLiteral("C")) + u'/'});
    // Once the platform lists volumes, that list wins: A's folder still exists yet is dropped, and
    // C's trailing slash is removed so it matches drive("C").
    catalog->recordMounted();
    EXPECT_EQ(catalog->mounted(), (QSet<QString>{QStringLiteral("/"), drive(QStringLiteral("C"))}));
    // A's library went offline, so its figures go.
    EXPECT_TRUE(catalog->volumeSpace().isEmpty());
}

// Safety net copies are matched on any folder name holding "safetynet" in any case, while backups
// match only "Final Cut Backups" exactly, with or without ".localized": lower case and "Backups
// Old" stay in.
TEST_F(CatalogVolumesTest, ComparableLibrariesLeaveOutTheCopiesTheSettingsSkip) {
    const QString plain = QStringLiteral("/Users/me/Movies/Plain.fcpbundle");
    const QString safetyNet = QStringLiteral("/Users/me/SafetyNet/A.fcpbundle");
    const QString safetyNetLower = QStringLiteral("/Users/me/old safetynet copies/B.fcpbundle");
    const QString backups = QStringLiteral("/Users/me/Movies/Final Cut Backups/C.fcpbundle");
    const QString backupsLocalized =
        QStringLiteral("/Users/me/Movies/Final Cut Backups.localized/D.fcpbundle");
    const QString backupsLower = QStringLiteral("/Users/me/Movies/final cut backups/E.fcpbundle");
    const QString backupsLike = QStringLiteral("/Users/me/Movies/Final Cut Backups Old/F.fcpbundle");
    const QStringList all{plain,        safetyNet,  backups, safetyNetLower, backupsLocalized,
                          backupsLower, backupsLike};

    CatalogTestEnv env;
    const auto catalog = env.makeCatalog();
    catalog->seed({.libraries = librariesAt(all)});

    using Store = platform::SettingsStore;
    // Each setter writes one key in a given form, so a case can mix forms across the two settings.
    const auto absent = [](Store& s, const QString& key) { s.remove(key); };
    const auto on = [](Store& s, const QString& key) { s.setFlag(key, true); };
    const auto off = [](Store& s, const QString& key) { s.setFlag(key, false); };
    // A text "false" or an integer 0 is not a flag off, so both count as on and still skip, as the
    // third case shows.
    const auto text = [](Store& s, const QString& key) { s.setText(key, QStringLiteral("false")); };
    const auto zero = [](Store& s, const QString& key) { s.setInteger(key, 0); };
    using Setter = std::function<void(Store&, const QString&)>;

    // With both skips in force, e.g. A, B, C and D are left out and the three paths here remain,
    // in seeding order.
    const QStringList withoutEither{plain, backupsLower, backupsLike};
    struct Case {
        const char* what;
        Setter safetyNetSetting;
        Setter backupsSetting;
        QStringList expected;
        // Follows the safety-net setting alone; the backups setting never changes it.
        bool ignoresSafetyNet;
    };
    const Case cases[] = {
        {"both absent", absent, absent, withoutEither, true},
        {"both on", on, on, withoutEither, true},
        {"values of another type count as on", text, zero, withoutEither, true},
        {"safety net off, backups absent",
         off,
         absent,
         {plain, safetyNet, safetyNetLower, backupsLower, backupsLike},
         false},
        {"safety net on, backups off",
         on,
         off,
         {plain, backups, backupsLocalized, backupsLower, backupsLike},
         true},
        {"both off", off, off, all, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both keys are written in every case, so nothing carries over from the case before.
        c.safetyNetSetting(*env.settings, QStringLiteral("skipSafetyNet"));
        c.backupsSetting(*env.settings, QStringLiteral("skipFCPBackups"));
        // The settings are read at each call, so changing them needs no refresh of the catalogue.
        EXPECT_EQ(pathsOf(catalog->comparableLibraries()), c.expected);
        EXPECT_EQ(catalog->ignoreSafetyNet(), c.ignoresSafetyNet);
    }
}

// The result lists each mount at most once and only when it is mounted and holds a comparable
// library; no folder is looked at.
TEST_F(CatalogVolumesTest, OnlineMountsAreTheMountedDrivesOfComparableLibraries) {
    const QString a = drive(QStringLiteral("A"));
    const QString b = drive(QStringLiteral("B"));
    const QString c = drive(QStringLiteral("C"));
    CatalogTestEnv env;
    const auto catalog = env.makeCatalog();
    // None of these exists: only the mounted set is looked at.
    catalog->seed({.libraries = librariesAt({
                       b + "/One.fcpbundle",
                       a + "/Two.fcpbundle",
                       m_startup + "/Three.fcpbundle",
                       a + "/Four.fcpbundle",
                       drive(QStringLiteral("Gone")) + "/Five.fcpbundle",
                       c + "/SafetyNet/Six.fcpbundle",
                   })});
    catalog->setMounted({QStringLiteral("/"), a, b, c});

    // A holds two libraries but appears once, the order is string order rather than seeding order,
    // Gone is not mounted, and C holds only a SafetyNet library.
    EXPECT_EQ(catalog->onlineLibraryMounts(), (QStringList{QStringLiteral("/"), a, b}));
    // Turning the skip off brings C in at the next call, with no reseed.
    env.settings->setFlag(QStringLiteral("skipSafetyNet"), false);
    EXPECT_EQ(catalog->onlineLibraryMounts(), (QStringList{QStringLiteral("/"), a, b, c}));
}

// readVolumeSpace turns one capacity read into figures, or nothing when it cannot vouch for a
// total.
TEST_F(CatalogVolumesTest, ReadingAVolumeNeedsATotalAboveZero) {
    test::ScopedFakeVolumes volumes;
    volumes->setCapacity(QStringLiteral("/v/ok"), Capacity{1000, 250});
    volumes->setCapacity(QStringLiteral("/v/nofree"), Capacity{300, std::nullopt});
    volumes->setCapacity(QStringLiteral("/v/zero"), Capacity{0, 5});
    volumes->setCapacity(QStringLiteral("/v/negative"), Capacity{-1, 5});
    volumes->setCapacity(QStringLiteral("/v/nototal"), Capacity{std::nullopt, 5});
    volumes->setCapacity(QStringLiteral("/v/failed"), std::nullopt);

    using Read = std::optional<std::pair<QString, Space>>;
    struct Case {
        QString mount;
        Read expected;
    };
    const Case cases[] = {
        {QStringLiteral("/v/ok"), std::make_pair(QStringLiteral("/v/ok"), Space{1000, 250})},
        {QStringLiteral("/v/nofree"), std::make_pair(QStringLiteral("/v/nofree"), Space{300, 0})},
        {QStringLiteral("/v/zero"), std::nullopt},
        {QStringLiteral("/v/negative"), std::nullopt},
        {QStringLiteral("/v/nototal"), std::nullopt},
        {QStringLiteral("/v/failed"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mount.toStdString());
        // A missing free figure becomes 0, e.g. {300, none} gives {300, 0}, but a total of 0,
        // below 0, missing, or a failed read gives nothing.
        EXPECT_EQ(Catalog::readVolumeSpace(c.mount), c.expected);
    }
}

TEST_F(CatalogVolumesTest, RefreshPublishesWhatTheDrivesReportAndLogsIt) {
    const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                            QStringLiteral("D")};
    // Unplugged is never mounted, so its library must not make the refresh ask about it.
    QStringList libraries{m_startup + "/Home.fcpbundle", drive(QStringLiteral("Unplugged")) + "/X.fcpbundle"};
    for (const QString& name : names)
        libraries.append(drive(name) + "/Lib.fcpbundle");

    CatalogTestEnv env;
    env.volumes->setCapacity(QStringLiteral("/"), Capacity{1000, 400});
    // A reports total 0, C fails and D has no total, so of the drives only B ends up published.
    env.volumes->setCapacity(drive(QStringLiteral("A")), Capacity{0, 0});
    env.volumes->setCapacity(drive(QStringLiteral("B")), Capacity{500, std::nullopt});
    env.volumes->setCapacity(drive(QStringLiteral("C")), std::nullopt);
    env.volumes->setCapacity(drive(QStringLiteral("D")), Capacity{std::nullopt, 5});
    const auto catalog = env.makeCatalog();
    catalog->seed({.libraries = librariesAt(libraries)});
    QSet<QString> mounted{QStringLiteral("/")};
    for (const QString& name : names)
        mounted.insert(drive(name));
    catalog->setMounted(mounted);
    // Earlier lines may be in the log, so only the lines after this snapshot are compared.
    const QStringList before = volumeSpaceMessages();

    catalog->refreshVolumeSpace();
    // Exactly two lines are expected: one start and one ok.
    ASSERT_TRUE(test::waitUntil([&] { return volumeSpaceMessages().size() == before.size() + 2; }));

    // B's missing free figure is published as 0; A, C and D leave no entry at all.
    EXPECT_EQ(catalog->volumeSpace(), (QMap<QString, Space>{{QStringLiteral("/"), Space{1000, 400}},
                                                            {drive(QStringLiteral("B")), Space{500, 0}}}));
    EXPECT_EQ(volumeSpaceMessages().mid(before.size()),
              (QStringList{QStringLiteral("start / ") + drive(QStringLiteral("A")) + u' ' +
                               drive(QStringLiteral("B")) + u' ' + drive(QStringLiteral("C")) + u' ' +
                               drive(QStringLiteral("D")),
                           QStringLiteral("ok 2")}));
}

// Figures for drives no longer mounted go at once, while a drive whose read now fails keeps its
// last figures.
TEST_F(CatalogVolumesTest, RefreshDropsGoneDrivesAndKeepsFiguresItCouldNotRenew) {
    const QString a = drive(QStringLiteral("A"));
    const QString b = drive(QStringLiteral("B"));
    CatalogTestEnv env;
    env.volumes->setCapacity(a, Capacity{100, 50});
    env.volumes->setCapacity(b, Capacity{200, 20});
    const auto catalog = env.makeCatalog();
    catalog->seed({.libraries = librariesAt({a + "/One.fcpbundle", b + "/Two.fcpbundle"})});
    catalog->setMounted({QStringLiteral("/"), a, b});
    catalog->refreshVolumeSpace();
    ASSERT_TRUE(test::waitUntil([&] { return volumeSpaceMessages().contains(QStringLiteral("ok 2")); }));

    // B is unplugged and A can no longer be asked.
    catalog->setMounted({QStringLiteral("/"), a});
    // A read of A now fails; the mounted set alone already drops B.
    env.volumes->setCapacity(a, std::nullopt);
    catalog->refreshVolumeSpace();
    EXPECT_EQ(catalog->volumeSpace(),
              (QMap<QString, Space>{{a, Space{100, 50}}})); // at once, before any read
    // A is still asked and fails, yet the ok line is written and the old figures stay.
    ASSERT_TRUE(test::waitUntil([&] { return volumeSpaceMessages().contains(QStringLiteral("ok 1")); }));
    EXPECT_EQ(catalog->volumeSpace(), (QMap<QString, Space>{{a, Space{100, 50}}}));

    // With nothing online a refresh empties the figures, reads nothing and logs nothing.
    const QStringList logged = volumeSpaceMessages();
    // Snapshots of the log, the read count and the generation, to prove the next refresh touches
    // none but the generation.
    const int reads = env.volumes->capacityCalls();
    const qint64 generation = catalog->volumeSpaceGeneration();
    catalog->setMounted({QStringLiteral("/")});
    catalog->refreshVolumeSpace();
    EXPECT_TRUE(catalog->volumeSpace().isEmpty());
    // The generation goes up even though nothing was read, because the figures did change.
    EXPECT_EQ(catalog->volumeSpaceGeneration(), generation + 1);
    // Lets any queued work finish, so an unchanged log and read count mean nothing ran rather than
    // nothing ran yet.
    test::drain();
    EXPECT_EQ(volumeSpaceMessages(), logged);
    EXPECT_EQ(env.volumes->capacityCalls(), reads);
}

TEST_F(CatalogVolumesTest, OnlyTheLatestOfTwoQuickRefreshesPublishes) {
    const QString a = drive(QStringLiteral("A"));
    CatalogTestEnv env;
    // A held request answers what was told when it came, so the figures tell which refresh
    // read them: 100 for a held request, 200 for one after.
    env.volumes->setMountedVolumes(QStringList{});
    env.volumes->setCapacity(a, Capacity{100, 10});
    // Opens the way for held requests on env.volumes for this test.
    const test::VolumeGateGuard gate(env.volumes);

    const auto catalog = env.makeCatalog();
    catalog->seed({.libraries = librariesAt({a + "/One.fcpbundle"})});
    catalog->setMounted({QStringLiteral("/"), a});
    QList<QMap<QString, Space>> published;
    // Records the figures at each emission, to show which refreshes published and in what order.
    QObject::connect(catalog.get(), &Catalog::volumeSpaceChanged,
                     [&] { published.append(catalog->volumeSpace()); });
    const QStringList before = volumeSpaceMessages();

    // The first refresh's read is under way and held.
    env.volumes->holdCapacity(true);
    catalog->refreshVolumeSpace();
    // Waits until the first read is actually held, so the second refresh surely starts while it is
    // pending.
    ASSERT_TRUE(test::waitUntil([&] { return env.volumes->heldRequests() == 1; }));

    // The second starts, then the first's figures arrive: too late to count.
    env.volumes->holdCapacity(false);
    // Changed after holding stops, so the second read answers 200 while the held one still answers
    // 100.
    env.volumes->setCapacity(a, Capacity{200, 20});
    catalog->refreshVolumeSpace();
    // Lets the stale read of 100 finish after the second refresh has begun.
    env.volumes->release();
    // Three lines: both refreshes log a start, but only the latest logs ok.
    ASSERT_TRUE(test::waitUntil([&] { return volumeSpaceMessages().size() == before.size() + 3; }));
    test::drain();

    EXPECT_EQ(catalog->volumeSpace(), (QMap<QString, Space>{{a, Space{200, 20}}}));
    // Exactly one emission, with the 200 figures; the stale read never reaches the published map.
    EXPECT_EQ(published, (QList<QMap<QString, Space>>{{{a, Space{200, 20}}}}));
    const QString start = QStringLiteral("start ") + a;
    EXPECT_EQ(volumeSpaceMessages().mid(before.size()), (QStringList{start, start, QStringLiteral("ok 1")}));
}

TEST_F(CatalogVolumesTest, ReadsFinishingAfterTheCatalogueIsGoneChangeNothing) {
    const QString a = drive(QStringLiteral("A"));
    CatalogTestEnv env;
    // A held request answers what was told when it came, so the figures tell which refresh
    // read them: 100 for a held request, 200 for one after.
    env.volumes->setMountedVolumes(QStringList{});
    env.volumes->setCapacity(a, Capacity{100, 10});
    const test::VolumeGateGuard gate(env.volumes);

    auto catalog = env.makeCatalog();
    catalog->seed({.libraries = librariesAt({a + "/One.fcpbundle"})});
    catalog->setMounted({QStringLiteral("/"), a});
    const QStringList before = volumeSpaceMessages();
    env.volumes->holdCapacity(true);
    catalog->refreshVolumeSpace();
    ASSERT_TRUE(test::waitUntil([&] { return env.volumes->heldRequests() == 1; }));

    // Destroys the catalogue while its read is still held in env.volumes.
    catalog.reset();
    env.volumes->release();
    test::drain();
    // Only the start line remains: the finished read after the catalogue is gone logs no ok.
    EXPECT_EQ(volumeSpaceMessages().mid(before.size()), QStringList{QStringLiteral("start ") + a});
}

TEST_F(CatalogVolumesTest, ADriveWhoseFirstLibrariesAScanFindsGetsItsFreeSpaceOnce) {
    // Media and the share hold no library when the catalogue starts, so nothing is read for
    // them; the scan brings in two libraries on each.
    const QString media = plug(QStringLiteral("Media"));
    const QString share = plug(QStringLiteral("Share"));
    const QString empty = plug(QStringLiteral("Empty"));
    for (const QString& drive : {media, share})
        for (const QString& name : {QStringLiteral("One"), QStringLiteral("Two")}) {
            // Each drive gets two libraries under "Libraries", each with one event holding one
            // media file.
            fixtures::LibraryBuilder lib(name);
            lib.event(QStringLiteral("Day")).media(QStringLiteral("a.mov"), 4096);
            lib.write(drive + "/Libraries");
        }
    CatalogTestEnv env;
    env.volumes->setCapacity(media, Capacity{1000, 400});
    // Share's read fails, so it ends with no figures even though it is asked.
    env.volumes->setCapacity(share, std::nullopt); // a share that cannot tell its capacity
    // Empty has figures on offer but no library, so it must never be read.
    env.volumes->setCapacity(empty, Capacity{300, 30});
    const auto catalog = env.makeCatalog();
    // Nothing is read at start-up: no plugged drive holds a known library yet.
    test::drain();
    ASSERT_TRUE(catalog->volumeSpace().isEmpty());
    const QStringList before = volumeSpaceMessages();

    ScanJob job;
    job.roots = {media, share};
    job.maxDepth = 5;
    // One worker, so the libraries are added one at a time.
    job.concurrency = 1;
    job.updatedAt = QDateTime::currentDateTimeUtc();
    catalog->run(job);
    ASSERT_TRUE(test::waitUntil([&] { return !catalog->isScanning(); }));
    ASSERT_EQ(catalog->libraries().size(), 4);
    test::drain();

    // Without a mount event or a restart; the drive without libraries stays unread.
    EXPECT_EQ(catalog->volumeSpace(), (QMap<QString, Space>{{media, Space{1000, 400}}}));
    // One refresh for each drive's first library, not one per library.
    const QStringList logged = volumeSpaceMessages().mid(before.size());
    QStringList starts;
    for (const QString& message : logged)
        if (message.startsWith(QStringLiteral("start ")))
            starts.append(message);
    // A refresh starts when a drive gets its first library and asks every online library mount at
    // that moment, so the second start names Media again along with Share.
    EXPECT_EQ(starts, (QStringList{QStringLiteral("start ") + media,
                                   QStringLiteral("start ") + media + u' ' + share}))
        << logged.join(u'\n').toStdString();

    // A later run over libraries the catalogue already holds asks nothing again.
    const QStringList settled = volumeSpaceMessages();
    // The same libraries again: no drive gains its first library, so no line is logged.
    catalog->run(job);
    ASSERT_TRUE(test::waitUntil([&] { return !catalog->isScanning(); }));
    test::drain();
    EXPECT_EQ(volumeSpaceMessages(), settled);
}
