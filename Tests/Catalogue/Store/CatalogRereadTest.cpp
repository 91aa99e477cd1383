/*
 * Checks three ways the catalogue reacts to a changed library: marking an entry as changed,
 * lowering its sizes after space is freed, and re-reading one library in the background. Each test
 * builds a Catalog from its own CatalogTestEnv and seeds it with entries. It then acts, and either
 * waits for the status text to change or drains pending work before checking the entries, the
 * media list file and a reopened catalogue. Real libraries come from LibraryBuilder and are read
 * directly with LibraryReader to give the expected result. Placeholder entries stand for libraries
 * that need not exist on disk.
 */
#include "Catalogue/Reader/LibraryReader.h"
#include "Catalogue/Records/RecordJson.h"
#include "Catalogue/Store/Catalog.h"
#include "Support/Numbers.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/FileGates.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace pellimor;
using fixtures::LibraryBuilder;
using test::CatalogTestEnv;
using test::TestEnv;

namespace {

// Decimal gigabyte, so the cases can write sizes such as GB / 4 for a quarter and 3 * GB / 2 for
// one and a half.
constexpr qint64 GB = 1'000'000'000;

// A small library with one event of original and proxy media.
QString writeLibrary(const QString& name, const QString& hint) {
    // Day 1 gets an original of 300'000 and a proxy of 40'000, and Day 2 only an original of
    // 100'000. That gives two events and two media entries.
    LibraryBuilder lib(name);
    lib.event(QStringLiteral("Day 1"))
        .media(QStringLiteral("A001.mov"), 300'000)
        .proxy(QStringLiteral("A001.mov"), 40'000);
    lib.event(QStringLiteral("Day 2")).media(QStringLiteral("B001.mov"), 100'000);
    // The path that write returns is the bundle path the tests pass to the reader and the
    // catalogue.
    return lib.write(TestEnv::freshDir(hint));
}

// The library as a scan would catalogue it now.
LibraryInfo readNow(const QString& bundle, QList<MediaEntry>* media = nullptr) {
    QList<MediaEntry> entries;
    // Reading with the bundle's current signature gives the signature, events and media that a
    // finished re-read is expected to store.
    LibraryInfo info = LibraryReader::read(bundle, LibraryReader::signature(bundle), entries);
    // The media list is copied out only when the caller passes a pointer for it.
    if (media)
        *media = entries;
    return info;
}

// The fixed signature "catalogued" lets a test see when the catalogue marks an entry with "0.0" or
// stores a fresh signature. The fixed scan time makes two placeholders built with the same
// arguments compare equal.
LibraryInfo placeholder(const QString& path, const QString& name) {
    LibraryInfo info;
    info.path = path;
    info.name = name;
    info.signature = QStringLiteral("catalogued");
    info.scannedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return info;
}

// originalSize is the same 7 GB in every event, and no expected case changes it, so the tests show
// that freeing space leaves originals alone.
EventInfo event(const QString& name, qint64 proxy, qint64 optimized, qint64 render) {
    EventInfo e;
    e.name = name;
    e.proxySize = proxy;
    e.optimizedSize = optimized;
    e.renderSize = render;
    e.originalSize = 7 * GB;
    return e;
}

// This is the status the catalogue shows while a re-read of the named library is pending. The
// tests wait until the status differs from it.
QString refreshing(const QString& name) {
    return QStringLiteral("Refreshing ") + name + QStringLiteral("…");
}

// Reads the media list file that the scan host keeps for the given path. A missing file and a
// failed decode both give an empty list, so a size of zero does not tell them apart.
QList<MediaEntry> mediaListOnDisk(Catalog& catalog, const QString& path) {
    QFile file(catalog.scanHost()->mediaFile(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Result<QList<MediaEntry>> list =
        RecordJson::decodeListBytes<MediaEntry>(file.readAll(), RecordJson::DateForm::Since1970);
    return list.ok() ? list.value() : QList<MediaEntry>{};
}

} // namespace

// ---- Marking a library as changed -----------------------------------------------------------

TEST(CatalogReread, InvalidateSignatureMarksTheFirstEntryOfThatPathOnly) {
    CatalogTestEnv env;
    auto catalog = env.makeCatalog();
    const QList<LibraryInfo> before = {
        placeholder(QStringLiteral("/L/A.fcpbundle"), QStringLiteral("A")),
        placeholder(QStringLiteral("/L/B.fcpbundle"), QStringLiteral("B")),
        placeholder(QStringLiteral("/L/A.fcpbundle"), QStringLiteral("A again"))};
    catalog->seed({.libraries = before});

    // An unknown path leaves every entry equal to what was seeded.
    catalog->invalidateSignature(QStringLiteral("/L/Unknown.fcpbundle"));
    EXPECT_EQ(catalog->libraries(), before);

    // Only the entry at index 0 gets the "0.0" marker. The later entry with the same path, at
    // index 2, keeps its signature.
    catalog->invalidateSignature(QStringLiteral("/L/A.fcpbundle"));
    EXPECT_EQ(catalog->libraries()[0].signature, QStringLiteral("0.0"));
    EXPECT_EQ(catalog->libraries()[1].signature, QStringLiteral("catalogued"));
    EXPECT_EQ(catalog->libraries()[2].signature, QStringLiteral("catalogued"));
}

// ---- Sizes right after freeing space ---------------------------------------------------------

TEST(CatalogReread, NoteFreedLowersTheCataloguedSizesByKind) {
    const QString path = QStringLiteral("/L/Wedding.fcpbundle");
    // Every target points into the Wedding bundle. The cases show that noteFreed matches a target
    // to an event by event name and lowers the size of the target's kind.
    const auto target = [](GeneratedKind kind, const QString& event, qint64 bytes) {
        return CleanupTarget{QStringLiteral("/L/Wedding.fcpbundle/") + event, kind, event, bytes};
    };
    const QString day1 = QStringLiteral("Day 1");
    const QString day2 = QStringLiteral("Day 2");
    struct Case {
        const char* name;
        QList<CleanupTarget> removed;
        EventInfo day1;
        EventInfo day2;
    };
    // Starting sizes are Day 1 proxy 3 GB, optimized 2 GB, render 1 GB, and Day 2 proxy 300,
    // optimized 200, render 100. Worked cases: 3 GB − 5 GB stops at 0. 3 GB − 1 GB − 0.5 GB = 1.5
    // GB. Day 2 optimized 200 − 50 = 150, Day 1 render 1 GB − 0.25 GB = 0.75 GB, and Day 2 proxy
    // 300 − 300 = 0. The Day 9 target is skipped and Day 2 render 100 − 40 = 60. Negative counts
    // leave every size unchanged.
    const std::vector<Case> cases = {
        {"more than there is stops at zero",
         {target(GeneratedKind::proxy, day1, 5 * GB)},
         event(day1, 0, 2 * GB, 1 * GB),
         event(day2, 300, 200, 100)},
        {"two targets of one event and kind add up",
         {target(GeneratedKind::proxy, day1, GB), target(GeneratedKind::proxy, day1, GB / 2)},
         event(day1, 3 * GB / 2, 2 * GB, 1 * GB),
         event(day2, 300, 200, 100)},
        {"each kind lowers its own size",
         {target(GeneratedKind::optimized, day2, 50), target(GeneratedKind::render, day1, GB / 4),
          target(GeneratedKind::proxy, day2, 300)},
         event(day1, 3 * GB, 2 * GB, 3 * GB / 4),
         event(day2, 0, 150, 100)},
        {"a target of an event not in the library is skipped",
         {target(GeneratedKind::render, QStringLiteral("Day 9"), 100),
          target(GeneratedKind::render, day2, 40)},
         event(day1, 3 * GB, 2 * GB, 1 * GB),
         event(day2, 300, 200, 60)},
        {"a negative count never raises a size",
         {target(GeneratedKind::proxy, day1, -GB), target(GeneratedKind::render, day2, -1)},
         event(day1, 3 * GB, 2 * GB, 1 * GB),
         event(day2, 300, 200, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own environment, so the check that catalog.json is absent does not
        // see files left by another case.
        CatalogTestEnv env;
        auto catalog = env.makeCatalog();
        LibraryInfo entry = placeholder(path, QStringLiteral("Wedding"));
        entry.events = {event(day1, 3 * GB, 2 * GB, 1 * GB), event(day2, 300, 200, 100)};
        // Other has the same events under the same names. It must stay equal, which shows that the
        // library is chosen by path before events are matched by name.
        LibraryInfo other = placeholder(QStringLiteral("/L/Other.fcpbundle"), QStringLiteral("Other"));
        other.events = entry.events;
        // The Wedding entry is seeded second, so the checks read it at index 1.
        catalog->seed({.libraries = QList<LibraryInfo>{other, entry}});
        // The caller's copy may be older than the catalogue: only its path counts.
        LibraryInfo callersCopy = placeholder(path, QStringLiteral("Wedding"));

        catalog->noteFreed(callersCopy, c.removed);

        ASSERT_EQ(catalog->libraries().size(), 2);
        EXPECT_EQ(catalog->libraries()[0], other);
        const LibraryInfo& after = catalog->libraries()[1];
        // noteFreed also marks the entry with "0.0", just as invalidateSignature does.
        EXPECT_EQ(after.signature, QStringLiteral("0.0"));
        ASSERT_EQ(after.events.size(), 2);
        EXPECT_EQ(after.events[0], c.day1);
        EXPECT_EQ(after.events[1], c.day2);
        // Nothing is saved until the re-read that follows.
        EXPECT_FALSE(QFileInfo::exists(QDir(env.dataDir).filePath(QStringLiteral("catalog.json"))));
    }
}

TEST(CatalogReread, NoteFreedChangesNothingWithoutTargetsOrEntry) {
    CatalogTestEnv env;
    auto catalog = env.makeCatalog();
    LibraryInfo entry = placeholder(QStringLiteral("/L/Wedding.fcpbundle"), QStringLiteral("Wedding"));
    entry.events = {event(QStringLiteral("Day 1"), GB, GB, GB)};
    catalog->seed({.libraries = QList<LibraryInfo>{entry}});

    // An empty target list leaves the entry fully equal, signature included, so nothing is marked.
    catalog->noteFreed(entry, {});
    EXPECT_EQ(catalog->libraries(), QList<LibraryInfo>{entry});

    const LibraryInfo stranger =
        placeholder(QStringLiteral("/L/Stranger.fcpbundle"), QStringLiteral("Stranger"));
    // A library that is not catalogued changes nothing, even with a target whose event name exists
    // in the catalogue.
    catalog->noteFreed(stranger,
                       {CleanupTarget{QString(), GeneratedKind::proxy, QStringLiteral("Day 1"), GB}});
    EXPECT_EQ(catalog->libraries(), QList<LibraryInfo>{entry});
}

// ---- Reading one library again ---------------------------------------------------------------

TEST(CatalogReread, RereadReplacesTheEntryInPlaceAndReportsTheSize) {
    const QString bundle = writeLibrary(QStringLiteral("Wedding"), QStringLiteral("reread"));
    QList<MediaEntry> freshMedia;
    const LibraryInfo fresh = readNow(bundle, &freshMedia);
    // now is the size the re-read should report. It must be positive for the size text in the
    // expected statuses to mean anything.
    const qint64 now = fresh.totalSize();
    ASSERT_GT(now, 0);
    ASSERT_EQ(freshMedia.size(), 2);
    const QString sizeNow = ByteCount::file(now);

    // inflated differs from the disk only by 3 GB more proxy in its first event, so its catalogued
    // total differs from now.
    LibraryInfo inflated = fresh;
    inflated.events[0].proxySize += 3 * GB;

    struct Case {
        const char* name;
        LibraryInfo catalogued;
        std::optional<qint64> previousSize;
        QString status;
    };
    // The status shows "old → new" only when the old size differs from now. When no previous size
    // is given, the old size is the catalogued entry's total. A given size takes precedence over
    // the catalogue: in the third case the given size equals now, so no arrow appears even though
    // the inflated entry's total is larger.
    const std::vector<Case> cases = {
        {"size unchanged, none given", fresh, std::nullopt,
         QStringLiteral("Wedding refreshed. Size ") + sizeNow + u'.'},
        {"size before given", fresh, 2 * GB,
         QStringLiteral("Wedding refreshed. Size 2 GB → ") + sizeNow + u'.'},
        {"size before given, equal to now", inflated, now,
         QStringLiteral("Wedding refreshed. Size ") + sizeNow + u'.'},
        {"size before from the catalogue", inflated, std::nullopt,
         QStringLiteral("Wedding refreshed. Size ") + ByteCount::file(inflated.totalSize()) +
             QStringLiteral(" → ") + sizeNow + u'.'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogTestEnv env;
        auto catalog = env.makeCatalog();
        // Entries on both sides of the re-read library check that it is replaced in place at index
        // 1 and that its neighbours stay equal.
        const LibraryInfo before =
            placeholder(QStringLiteral("/L/Before.fcpbundle"), QStringLiteral("Before"));
        const LibraryInfo after = placeholder(QStringLiteral("/L/After.fcpbundle"), QStringLiteral("After"));
        catalog->seed({.libraries = QList<LibraryInfo>{before, c.catalogued, after}});

        catalog->reread(c.catalogued, c.previousSize);

        // Right after the call, and before the background read ends, the status already says
        // refreshing and the entry is marked with "0.0".
        EXPECT_EQ(catalog->status(), refreshing(QStringLiteral("Wedding")));
        EXPECT_EQ(catalog->libraries()[1].signature, QStringLiteral("0.0"));
        ASSERT_TRUE(
            test::waitUntil([&] { return catalog->status() != refreshing(QStringLiteral("Wedding")); }));

        EXPECT_EQ(catalog->status(), c.status);
        ASSERT_EQ(catalog->libraries().size(), 3);
        EXPECT_EQ(catalog->libraries()[0], before);
        EXPECT_EQ(catalog->libraries()[2], after);
        const LibraryInfo& reread = catalog->libraries()[1];
        // After the re-read the path is the real bundle path rather than the seeded one.
        EXPECT_EQ(reread.path, bundle);
        EXPECT_EQ(reread.signature, fresh.signature);
        EXPECT_EQ(reread.events, fresh.events);
        EXPECT_EQ(reread.totalSize(), now);
        // The media list is written and published, and the catalogue saved.
        EXPECT_EQ(mediaListOnDisk(*catalog, bundle).size(), freshMedia.size());
        // The media file is already on disk here, but the published media list is waited for
        // separately before it is checked.
        ASSERT_TRUE(test::waitUntil([&] { return catalog->media().size() == freshMedia.size(); }));
        EXPECT_EQ(catalog->media()[0].libraryID, bundle);
        // A second catalogue built from the same environment loads what was saved, which shows the
        // fresh signature reached the saved catalogue.
        auto reopened = env.makeCatalog();
        ASSERT_EQ(reopened->libraries().size(), 3);
        EXPECT_EQ(reopened->libraries()[1].signature, fresh.signature);
        // Draining lets any leftover work of this case finish before the next case builds its
        // environment.
        test::drain();
    }
}

TEST(CatalogReread, RereadKeepsPostersWhoseFilesStillExist) {
    const QString bundle = writeLibrary(QStringLiteral("Posters"), QStringLiteral("reread-posters"));
    CatalogTestEnv env;
    auto catalog = env.makeCatalog();
    LibraryInfo catalogued = readNow(bundle);
    ASSERT_EQ(catalogued.events.size(), 2);
    catalogued.events[0].poster = QStringLiteral("kept.jpg");
    catalogued.events[1].poster = QStringLiteral("deleted.jpg");
    {
        // Only kept.jpg is written to the poster directory, so deleted.jpg names a file that does
        // not exist.
        QFile poster(QDir(catalog->posterDir()).filePath(QStringLiteral("kept.jpg")));
        ASSERT_TRUE(poster.open(QIODevice::WriteOnly));
        poster.write("jpeg");
    }
    catalog->seed({.libraries = QList<LibraryInfo>{catalogued}});

    catalog->reread(catalogued, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return catalog->status() != refreshing(QStringLiteral("Posters")); }));

    ASSERT_EQ(catalog->libraries().size(), 1);
    ASSERT_EQ(catalog->libraries()[0].events.size(), 2);
    // The poster whose file exists survives the re-read, and the missing one is cleared to
    // nullopt.
    EXPECT_EQ(catalog->libraries()[0].events[0].poster, std::optional<QString>(QStringLiteral("kept.jpg")));
    EXPECT_EQ(catalog->libraries()[0].events[1].poster, std::nullopt);
    test::drain();
}

TEST(CatalogReread, RereadOfALibraryNotCataloguedWhenItsReadEndsChangesNothing) {
    const QString bundle = writeLibrary(QStringLiteral("Wedding"), QStringLiteral("reread-forgotten"));
    const LibraryInfo catalogued = readNow(bundle);
    for (const bool wasCatalogued : {true, false}) {
        SCOPED_TRACE(wasCatalogued ? "forgotten before the read ended" : "never catalogued");
        CatalogTestEnv env;
        auto catalog = env.makeCatalog();
        const LibraryInfo other = placeholder(QStringLiteral("/L/Other.fcpbundle"), QStringLiteral("Other"));
        catalog->seed(
            {.libraries = wasCatalogued ? QList<LibraryInfo>{other, catalogued} : QList<LibraryInfo>{other}});

        catalog->reread(catalogued, std::nullopt);
        // No event has been processed yet, so the read cannot have been applied.
        if (wasCatalogued)
            catalog->forget(catalogued);
        test::drain();

        EXPECT_EQ(catalog->libraries(), QList<LibraryInfo>{other});
        // The read ended for a library that is no longer catalogued, so its result was dropped and
        // the status was never updated.
        EXPECT_EQ(catalog->status(), refreshing(QStringLiteral("Wedding")));
        // No media file is written for the dropped read.
        EXPECT_FALSE(QFileInfo::exists(catalog->scanHost()->mediaFile(bundle)));
        auto reopened = env.makeCatalog();
        // catalog.json stays absent after seeding and noteFreed, and only the forgotten case
        // reopens with an entry. The one saved list therefore comes from forget, and the dropped
        // read adds nothing to it.
        EXPECT_EQ(reopened->libraries().size(), wasCatalogued ? 1 : 0);
    }
}

TEST(CatalogReread, OverlappingRereadsEachReplaceTheirOwnEntryByPath) {
    const QString a = writeLibrary(QStringLiteral("Alpha"), QStringLiteral("overlap-a"));
    const QString b = writeLibrary(QStringLiteral("Beta"), QStringLiteral("overlap-b"));
    const LibraryInfo freshA = readNow(a);
    const LibraryInfo freshB = readNow(b);
    CatalogTestEnv env;
    auto catalog = env.makeCatalog();
    const LibraryInfo first = placeholder(QStringLiteral("/L/First.fcpbundle"), QStringLiteral("First"));
    const LibraryInfo oldA = placeholder(a, QStringLiteral("Alpha"));
    const LibraryInfo oldB = placeholder(b, QStringLiteral("Beta"));
    catalog->seed({.libraries = QList<LibraryInfo>{first, oldA, oldB}});

    catalog->reread(oldA, std::nullopt);
    catalog->reread(oldB, std::nullopt);
    // A second re-read of Alpha is queued while the first is pending. Both read the same disk, so
    // the expected result is one Alpha entry.
    catalog->reread(oldA, std::nullopt);
    // The positions move before any read ends.
    catalog->forget(first);
    test::drain();

    ASSERT_EQ(catalog->libraries().size(), 2);
    EXPECT_EQ(catalog->libraries()[0].path, a);
    EXPECT_EQ(catalog->libraries()[0].signature, freshA.signature);
    EXPECT_EQ(catalog->libraries()[0].events, freshA.events);
    EXPECT_EQ(catalog->libraries()[1].path, b);
    EXPECT_EQ(catalog->libraries()[1].signature, freshB.signature);
    EXPECT_EQ(catalog->libraries()[1].events, freshB.events);
}

TEST(CatalogReread, RereadOfAnUnreachableLibraryKeepsWhatTheCatalogueKnows) {
    CatalogTestEnv env;
    auto catalog = env.makeCatalog();
    // The Unplugged volume directory is never created, so the library cannot be reached.
    const QString unplugged =
        QDir(TestEnv::volumesRoot()).filePath(QStringLiteral("Unplugged/Lost.fcpbundle"));
    LibraryInfo catalogued = placeholder(unplugged, QStringLiteral("Lost"));
    catalogued.events = {event(QStringLiteral("Day 1"), GB, 0, 0)};
    catalog->seed({.libraries = QList<LibraryInfo>{catalogued}});
    const QList<MediaEntry> media = {MediaEntry{QStringLiteral("A001.mov"), 300, QStringLiteral("Day 1")}};
    // A media list is saved first so the test can check that the skipped re-read keeps it.
    catalog->scanHost()->saveMedia(media, unplugged);

    catalog->reread(catalogued, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return catalog->status() != refreshing(QStringLiteral("Lost")); }));

    EXPECT_EQ(catalog->status(), QStringLiteral("Lost isn't reachable — skipped."));
    ASSERT_EQ(catalog->libraries().size(), 1);
    EXPECT_EQ(catalog->libraries()[0].events, catalogued.events);
    // Still marked, so the next scan that reaches it reads it in full.
    EXPECT_EQ(catalog->libraries()[0].signature, QStringLiteral("0.0"));
    // The one saved media entry is still on disk.
    EXPECT_EQ(mediaListOnDisk(*catalog, unplugged).size(), 1);
    test::drain();
}

// A library database that is no file (a pipe in its place) never opens, however often it is
// tried: the re-read takes the library in without it, as a scan does and as it does a database
// that holds garbage, and never waits on the pipe.
TEST(CatalogReread, RereadOfALibraryWhoseDatabaseIsNoFileReadsItWithoutTheDatabase) {
    CatalogTestEnv env;
    auto catalog = env.makeCatalog();
    const QString bundle = writeLibrary(QStringLiteral("Held"), QStringLiteral("reread-held"));
    const LibraryInfo catalogued = readNow(bundle);
    // The library identifier comes from the read, so its absence afterwards shows the database was
    // not read.
    ASSERT_TRUE(catalogued.libraryIdentifier.has_value());
    catalog->seed({.libraries = QList<LibraryInfo>{catalogued}});
    const QString database = QDir(bundle).filePath(QStringLiteral("CurrentVersion.flexolibrary"));
    // The database file is removed so that a named pipe can take its place at the same path.
    ASSERT_TRUE(QFile::remove(database));
    const test::NamedPipe pipe(database);

    // The pipe is passed to returnsUnaided, which holds for this test only if the re-read and
    // drain come back without any help on that pipe.
    EXPECT_TRUE(test::returnsUnaided({&pipe}, [&] {
        catalog->reread(catalogued, std::nullopt);
        test::drain();
    }));
    EXPECT_TRUE(catalog->status().startsWith(QStringLiteral("Held refreshed. Size ")))
        << catalog->status().toStdString();
    ASSERT_EQ(catalog->libraries().size(), 1);
    EXPECT_EQ(catalog->libraries()[0].libraryIdentifier, std::nullopt);
    EXPECT_EQ(catalog->libraries()[0].events.size(), catalogued.events.size());
    // Unlike the unreachable case, the re-read completed and stored a signature in place of the
    // "0.0" marker.
    EXPECT_NE(catalog->libraries()[0].signature, QStringLiteral("0.0"));
}
