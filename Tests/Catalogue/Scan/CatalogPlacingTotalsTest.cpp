// Placing a scan's batches through the catalogue's ScanHost keeps the list, its counted sums and
// the totals by volume as a walk over the libraries would find them, changing the list once.

#include "Catalogue/Records/LibrarySums.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Catalogue/Store/Catalog.h"
#include "Support/Numbers.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

using namespace pellimor;
using test::CatalogTestEnv;

namespace {

// A record with only a path and a name, the name being the file name without its last suffix:
// "/Users/me/Movies/One.fcpbundle" gives "One". Every other field keeps its default, so two calls
// with the same path give equal records.
LibraryInfo libraryAt(const QString& path) {
    LibraryInfo library;
    library.path = path;
    library.name = QFileInfo(path).completeBaseName();
    return library;
}

// One record per path, in the order given.
QList<LibraryInfo> librariesAt(const QStringList& paths) {
    QList<LibraryInfo> libraries;
    for (const QString& path : paths)
        libraries.append(libraryAt(path));
    return libraries;
}

using CatalogSeeding::pathsOf;

// Each test has a volumes root and an Application Support folder of its own.
class CatalogPlacingTotalsTest : public ::testing::Test {
protected:
    // A drive's mount path (the folder is not created).
    QString drive(const QString& name) const { return m_root + u'/' + name; }

    // A fresh folder for each test, with its path cleaned so that drive() joins names to it with a
    // single slash.
    const QString m_root = QDir::cleanPath(test::TestEnv::freshDir(QStringLiteral("volumes")));

private:
    // Declared after m_root, and members are initialised in declaration order, so m_root already
    // holds its path when this sets TOVLIN_VOLUMES_ROOT to it.
    test::ScopedEnvironment m_volumesRoot{"TOVLIN_VOLUMES_ROOT", m_root};
    // XDG_DATA_HOME points at a fresh "share" folder of this test's own.
    test::ScopedEnvironment m_dataHome{"XDG_DATA_HOME", test::TestEnv::freshDir(QStringLiteral("share"))};
};

} // namespace

// The cases run in order against one catalogue, each starting from the list the previous case left
// behind.
TEST_F(CatalogPlacingTotalsTest, PlacingLibrariesChangesTheListOnceAndWorksOutOnlyWhatChanged) {
    const QString one = QStringLiteral("/Users/me/Movies/One.fcpbundle");
    const QString two = QStringLiteral("/Users/me/Movies/Two.fcpbundle");
    const QString three = QStringLiteral("/Users/me/Movies/Three.fcpbundle");
    const QString copy = QStringLiteral("/Users/me/SafetyNet/One.fcpbundle");
    CatalogTestEnv env;
    const auto catalog = env.makeCatalog();
    catalog->seed({.libraries = librariesAt({one, two, three})});
    const std::unique_ptr<ScanHost> host = catalog->scanHost();
    // Counts librariesChanged signals. It is reset before each case, so a placement must signal
    // exactly once when it changes anything and not at all otherwise.
    int changes = 0;
    QObject::connect(catalog.get(), &Catalog::librariesChanged, [&] { ++changes; });
    // Gives a record one event named "Day" whose originalSize is `bytes`, so the catalogue's sums
    // of that library show the new value.
    const auto withOriginals = [](LibraryInfo library, qint64 bytes) {
        EventInfo event;
        event.name = QStringLiteral("Day");
        event.originalSize = bytes;
        library.events = {event};
        return library;
    };

    struct Case {
        const char* what;
        QList<LibraryInfo> records;
        QSet<QString> removed;
        QStringList expected;
        int changes;
    };
    // Case 1 replaces two in its own slot and appends copy, in one signal. Case 2's records equal
    // those held, since libraryAt builds them from the same paths. Case 3 removes one and replaces
    // three, again in one signal. Case 4's path is unknown, so it neither removes nor signals.
    const Case cases[] = {
        {"a record in place of its library, a new one after the others",
         {withOriginals(libraryAt(two), 700), libraryAt(copy)},
         {},
         {one, two, three, copy},
         1},
        {"records equal to those held change nothing",
         {libraryAt(one), libraryAt(copy)},
         {},
         {one, two, three, copy},
         0},
        {"a removal and a record in one change",
         {withOriginals(libraryAt(three), 50)},
         {one},
         {two, three, copy},
         1},
        {"a path the catalogue lacks removes nothing",
         {},
         {QStringLiteral("/nowhere.fcpbundle")},
         {two, three, copy},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        changes = 0;
        // Records whose path is already held replace that entry; any other record is added after
        // the rest. Paths in the removed set are taken out.
        host->placeLibraries(c.records, c.removed);
        EXPECT_EQ(pathsOf(catalog->libraries()), c.expected);
        EXPECT_EQ(changes, c.changes);
        // The lookup and the sums follow the list.
        for (qsizetype i = 0; i < catalog->libraries().size(); ++i) {
            const LibraryInfo& library = catalog->libraries().at(i);
            ASSERT_NE(host->library(library.path), nullptr);
            EXPECT_EQ(host->library(library.path)->path, library.path);
            EXPECT_EQ(catalog->sums(library), LibrarySums::of(library));
        }
        // A removed path is no longer found. For "/nowhere.fcpbundle" it never was.
        for (const QString& path : c.removed)
            EXPECT_EQ(host->library(path), nullptr);
    }
    // 700 comes from the record placed in case 1 and 50 from case 3. Each record replaced the
    // library's earlier event-free record.
    EXPECT_EQ(catalog->sums(*host->library(two)).originalSize, 700);
    EXPECT_EQ(catalog->sums(*host->library(three)).originalSize, 50);
    // The copy the settings leave out came in by a placement, and is counted as such.
    EXPECT_EQ(pathsOf(catalog->comparableLibraries()), (QStringList{two, three}));
}

namespace pellimor {
// Google Test finds this printer by argument-dependent lookup in the type's namespace and uses it
// in messages from failed EXPECT_EQs on VolumeTotals. A missing UUID is shown as "-".
inline void PrintTo(const Catalog::VolumeTotals& volume, std::ostream* out) {
    *out << volume.volumeName.toStdString() << '/'
         << volume.volumeUUID.value_or(QStringLiteral("-")).toStdString() << ": " << volume.count
         << " libraries, " << volume.totalSize << " bytes, " << volume.projectCount << " projects, first at "
         << volume.first;
}
} // namespace pellimor

namespace {

// The totals by volume as a walk over the comparable libraries counts them.
QList<Catalog::VolumeTotals> walkedVolumes(const Catalog& catalog) {
    // Maps each path to its index in the full list, not in the comparable one. A volume's `first`
    // is therefore a position in libraries().
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < catalog.libraries().size(); ++i)
        at.insert(catalog.libraries().at(i).path, i);
    QList<Catalog::VolumeTotals> volumes;
    // Walks the comparable libraries in list order. A volume is a name and a UUID together, so
    // "Studio" without a UUID and "Studio" with "U-1" are two volumes.
    const QList<LibraryInfo> comparable = catalog.comparableLibraries();
    for (const LibraryInfo& library : comparable) {
        auto volume = std::find_if(volumes.begin(), volumes.end(), [&](const Catalog::VolumeTotals& each) {
            return each.volumeName == library.volumeName && each.volumeUUID == library.volumeUUID;
        });
        // Volumes are listed in the order their first comparable library appears. Each starts with
        // zero count and sums, and takes that library's index in the full list as `first`.
        if (volume == volumes.end()) {
            volumes.append({library.volumeName, library.volumeUUID, 0, 0, 0, at.value(library.path)});
            volume = volumes.end() - 1;
        }
        ++volume->count;
        // The walk sums sizes and project counts with ByteSum::saturatingAdd, so the kept totals
        // are held to that same addition.
        volume->totalSize = ByteSum::saturatingAdd(volume->totalSize, library.totalSize());
        volume->projectCount = ByteSum::saturatingAdd(volume->projectCount, library.projectCount());
    }
    return volumes;
}

} // namespace

// The totals are kept as records come and go, never walked for: after every kind of change a
// scan or a tool makes, under every setting of the copies to leave out, they are what a walk
// over the libraries would count.
TEST_F(CatalogPlacingTotalsTest, VolumeTotalsFollowEveryChangeAsAWalkWouldCountThem) {
    // A library at `path` on the drive named `volume`. Its size is `bytes` of extraSize, plus one
    // event holding `projects` default projects.
    const auto record = [&](const QString& path, const QString& volume, std::optional<QString> uuid,
                            qint64 bytes, int projects) {
        LibraryInfo library = libraryAt(drive(volume) + path);
        // What a record needs to be read back from the file.
        library.scannedAt = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
        library.signature = QStringLiteral("1.5|@size|2.5");
        library.volumeName = volume;
        library.volumeUUID = std::move(uuid);
        library.extraSize = bytes;
        EventInfo event;
        event.name = QStringLiteral("Day");
        // The event gets `projects` default-built projects, which the library's projectCount()
        // then counts.
        event.projects.resize(projects);
        library.events = {event};
        return library;
    };
    // The same library, as read when its volume answers to another name or UUID.
    const auto onVolume = [](LibraryInfo library, const QString& volume, std::optional<QString> uuid) {
        library.volumeName = volume;
        library.volumeUUID = std::move(uuid);
        return library;
    };
    const QString studio = QStringLiteral("Studio");
    const QString archive = QStringLiteral("Archive");
    const QString field = QStringLiteral("Field");
    const QString u1 = QStringLiteral("U-1");
    const QString u2 = QStringLiteral("U-2");
    const QString a = QStringLiteral("/A.fcpbundle");
    const QString b = QStringLiteral("/B.fcpbundle");
    const QString copy = QStringLiteral("/SafetyNet/C.fcpbundle");
    const QString d = QStringLiteral("/D.fcpbundle");
    const QString backup = QStringLiteral("/Final Cut Backups/G.fcpbundle");

    CatalogTestEnv env;
    const auto catalog = env.makeCatalog();
    catalog->seed({.libraries = QList<LibraryInfo>{record(a, studio, std::nullopt, 100, 1),
                                                   record(b, studio, u1, 200, 2),
                                                   record(copy, studio, std::nullopt, 400, 4),
                                                   record(d, archive, std::nullopt, 800, 8)}});
    const std::unique_ptr<ScanHost> host = catalog->scanHost();

    // A step places its records and removes its paths in one call. Steps build on each other,
    // since they share one catalogue.
    struct Step {
        const char* what;
        QList<LibraryInfo> records;
        QSet<QString> removed;
    };
    const Step steps[] = {
        {"as loaded", {}, {}},
        {"new libraries after the others, on a new drive too, a backup copy among them",
         {record(QStringLiteral("/E.fcpbundle"), archive, std::nullopt, 16, 0),
          record(QStringLiteral("/F.fcpbundle"), field, std::nullopt, 32, 3),
          record(backup, field, u2, 64, 1)},
         {}},
        {"records read again in their place, the first of a volume among them",
         {record(a, studio, std::nullopt, 1000, 5), record(b, studio, u1, 7, 0)},
         {}},
        {"the first library of a volume takes a UUID and so moves to another volume",
         {record(d, archive, u2, 800, 8), record(a, studio, u1, 1000, 5)},
         {}},
        {"a library goes and another comes in one change",
         {record(QStringLiteral("/H.fcpbundle"), studio, std::nullopt, 5, 5)},
         {drive(studio) + b}},
        {"a library moves to a volume whose other libraries all come after it",
         {onVolume(record(a, studio, u1, 1000, 5), archive, std::nullopt)},
         {}},
        {"libraries taken out until a volume is empty",
         {},
         {drive(archive) + d, drive(archive) + QStringLiteral("/E.fcpbundle"), drive(field) + backup}},
    };
    // `check` under every setting of the copies to leave out.
    const auto underEverySkip = [&](const std::function<void()>& check) {
        // All four pairs of the two skip flags. After each flip the check runs again against the
        // same list, so the kept totals must follow settings changed between placements.
        const std::pair<bool, bool> skips[] = {{true, true}, {false, false}, {false, true}, {true, false}};
        for (const auto& [safetyNet, backups] : skips) {
            SCOPED_TRACE(QStringLiteral("skip safety net %1, skip backups %2")
                             .arg(safetyNet)
                             .arg(backups)
                             .toStdString());
            // The same keys ScanSettings reads, written to the store the catalogue was made with.
            env.settings->setFlag(QStringLiteral("skipSafetyNet"), safetyNet);
            env.settings->setFlag(QStringLiteral("skipFCPBackups"), backups);
            check();
        }
    };
    // Each step is placed once, then compared with a fresh walk under every skip setting.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        host->placeLibraries(step.records, step.removed);
        underEverySkip([&] { EXPECT_EQ(catalog->comparableVolumes(), walkedVolumes(*catalog)); });
    }
    // The walk's answer was not trivially empty along the way.
    env.settings->setFlag(QStringLiteral("skipSafetyNet"), false);
    // After the steps the list is a, copy, F, H. a moved to "Archive" with no UUID (1000 bytes).
    // copy and H stay on "Studio" with no UUID. F is on "Field". d, E and the backup went, so
    // "Archive" with U-2 and "Field" with U-2 are gone.
    const QList<Catalog::VolumeTotals> last = catalog->comparableVolumes();
    ASSERT_EQ(last.size(), 3);
    EXPECT_EQ(last.at(0).volumeName, archive);
    EXPECT_EQ(last.at(0).totalSize, 1000);
    // Two because copy counts here. With skipSafetyNet on, "Studio" would hold H alone.
    EXPECT_EQ(last.at(1).count, 2);

    // Read back from its file, the catalogue comes with totals counted as it was loaded.
    catalog->save();
    // The writes must finish first, or the second catalogue could read a file that is not yet
    // complete.
    catalog->finishWrites();
    // A second catalogue made by the same env reads the file the first one saved.
    const auto reread = env.makeCatalog();
    ASSERT_EQ(reread->libraries().size(), catalog->libraries().size());
    SCOPED_TRACE("read back");
    // The reread totals must match a walk, and must also match the totals the first catalogue kept
    // across all its placements.
    underEverySkip([&] {
        EXPECT_EQ(reread->comparableVolumes(), walkedVolumes(*reread));
        EXPECT_EQ(reread->comparableVolumes(), catalog->comparableVolumes());
    });
}
