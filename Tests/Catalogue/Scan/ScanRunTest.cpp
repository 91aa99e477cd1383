// A scan run driven over libraries written by the fixture builder with a recording host in
// place of the catalogue: what the run asks of its host, in which order and when.

#include "Catalogue/Scan/ScanRun.h"

#include "Catalogue/Records/ScanJob.h"
#include "Catalogue/Records/ScanProgress.h"
#include "Catalogue/Records/ScanRoot.h"
#include "Platform/VolumesRoot.h"
#include "Tests/Fakes/RecordingScanHost.h"
#include "Tests/Fakes/VirtualClock.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

using namespace pellimor;
using namespace std::chrono_literals;
using fixtures::LibraryBuilder;
namespace Files = fixtures::FixtureFiles;

namespace {

class ScanRunTest : public ::testing::Test {
protected:
    // A folder of `count` small libraries.
    QString rootOf(int count) {
        const QString root = test::TestEnv::freshDir(QStringLiteral("scanrun"));
        for (int i = 0; i < count; ++i) {
            LibraryBuilder lib(QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0')));
            lib.event(QStringLiteral("Day 1")).media(QStringLiteral("A001.mov"), 4096);
            lib.write(root);
        }
        return root;
    }

    // Runs a first scan of `root`, one read at a time, through `host` to its end.
    void run(std::unique_ptr<test::RecordingScanHost> owned, const QString& root) {
        host = owned.get();
        host->mediaDir = test::TestEnv::freshDir(QStringLiteral("media"));
        host->currentJob.roots = {root};
        host->currentJob.maxDepth = 3;
        host->currentJob.concurrency = 1;
        startedFrom.clear();
        m_run = std::make_shared<ScanRun>(std::move(owned), ScanHost::Contents{});
        m_run->start();
        ASSERT_TRUE(test::waitUntil([&] { return host->hasEnded; }));
    }

    // Runs a first scan of `root`, one read at a time, each read taking `perLibrary` on
    // `clock`, to its end. Held writes reach the disk once the run has closed.
    // `writesTake`, when given, is how long each write takes to reach the disk on `clock`.
    void runTimed(const QString& root, test::ScopedVirtualClock& clock, std::chrono::milliseconds perLibrary,
                  bool holdWrites = false,
                  std::optional<std::chrono::milliseconds> writesTake = std::nullopt) {
        auto owned = std::make_unique<test::RecordingScanHost>();
        owned->holdWrites = holdWrites;
        owned->writesTake = writesTake;
        runTimed(std::move(owned), {root}, clock, perLibrary);
    }

    // Runs `job`'s roots through `owned`, which holds the catalogue the run starts from (saved
    // as it is), one read at a time, each taking `perLibrary` on `clock`.
    void runTimed(std::unique_ptr<test::RecordingScanHost> owned, const QStringList& roots,
                  test::ScopedVirtualClock& clock, std::chrono::milliseconds perLibrary) {
        owned->onProgress = [&clock, perLibrary] { clock->advance(perLibrary); };
        host = owned.get();
        host->mediaDir = test::TestEnv::freshDir(QStringLiteral("media"));
        host->currentJob.roots = roots;
        host->currentJob.concurrency = 1;
        const ScanHost::Contents savedNow = host->contents();
        startedFrom = savedNow.libraries;
        m_run = std::make_shared<ScanRun>(std::move(owned), savedNow);
        m_run->start();
        ASSERT_TRUE(test::waitUntil([&] {
            // The reads move the clock on; once the run closes, the time its last writes take.
            if (!host->stepsOf(QStringLiteral("clearJob")).isEmpty()) {
                host->releaseWrites();
                if (host->writesTake)
                    clock->advance(*host->writesTake);
            }
            return host->hasEnded;
        }));
    }

    // No "scanjob.json" written along the way may count as done a library that the last
    // "catalog.json" asked for before it lacks, so a resumed run never skips a library the
    // catalogue does not hold. A job counts as done its `done` list and every library under
    // the roots before its current one.
    void expectJobNeverAheadOfCatalogue() const {
        QSet<QString> saved;
        for (const LibraryInfo& library : startedFrom)
            saved.insert(library.path);
        for (const test::RecordingScanHost::Step& step : host->steps) {
            if (step.what == QStringLiteral("save")) {
                saved.clear();
                for (const LibraryInfo& library : step.catalogue)
                    saved.insert(library.path);
            } else if (step.what == QStringLiteral("persistJob")) {
                QStringList counted = step.job.done;
                for (const LibraryInfo& library : host->libraryList)
                    for (qsizetype r = 0; r < step.job.rootIndex && r < step.job.roots.size(); ++r)
                        if (library.path.startsWith(step.job.roots.at(r) + QLatin1Char('/')))
                            counted.append(library.path);
                for (const QString& path : std::as_const(counted))
                    EXPECT_TRUE(saved.contains(path))
                        << "the job counts " << path.toStdString() << " as done before a save holds it";
            }
        }
    }

    // Runs `job` through a fresh recording host to its end; the host, then, is `host`. `setUp`
    // gives the host the catalogue the run starts from; with `onStep`, the test sees each step as
    // the run takes it (and may pause the run there).
    void runJob(const ScanJob& job, const std::function<void(test::RecordingScanHost&)>& setUp = {},
                const std::function<void(const test::RecordingScanHost::Step&)>& onStep = {}) {
        auto owned = std::make_unique<test::RecordingScanHost>();
        host = owned.get();
        host->mediaDir = test::TestEnv::freshDir(QStringLiteral("media"));
        host->currentJob = job;
        if (setUp)
            setUp(*host);
        host->onStep = onStep;
        const ScanHost::Contents savedNow = host->contents();
        startedFrom = savedNow.libraries;
        m_run = std::make_shared<ScanRun>(std::move(owned), savedNow);
        m_run->start();
        ASSERT_TRUE(test::waitUntil([&] { return host->hasEnded; }, "the run's end"));
    }
    // A pause, as the catalogue pauses a run: the run is cancelled, and the host keeps the job.
    void pause() {
        host->discardsResume = false;
        m_run->cancel();
    }

    // The steps other than status lines, in order.
    QStringList stepNames() const {
        QStringList names;
        for (const auto& step : host->steps)
            if (step.what != QStringLiteral("status"))
                names.append(step.what);
        return names;
    }
    QStringList statuses() const {
        QStringList texts;
        for (const auto& step : host->stepsOf(QStringLiteral("status")))
            texts.append(step.text);
        return texts;
    }

    test::RecordingScanHost* host = nullptr;
    QList<LibraryInfo> startedFrom; // the catalogue as saved when the run began

private:
    std::shared_ptr<ScanRun> m_run;
};

TEST_F(ScanRunTest, AFirstScanCataloguesEveryLibraryAndEndsWithItsRecordOnTheDisk) {
    const QString root = rootOf(4);
    run(std::make_unique<test::RecordingScanHost>(), root);

    EXPECT_EQ(host->libraryList.size(), 4);
    EXPECT_EQ(host->mediaLists.size() + host->placedLists.size(), 4);
    ASSERT_FALSE(host->stepsOf(QStringLiteral("save")).isEmpty());
    EXPECT_EQ(host->stepsOf(QStringLiteral("save")).last().libraries, 4);
    // A finished job leaves no job file.
    QStringList tail;
    for (const auto& step : host->steps)
        if (step.what != QStringLiteral("status"))
            tail.append(step.what);
    ASSERT_GE(tail.size(), 2);
    EXPECT_EQ(tail.mid(tail.size() - 2), (QStringList{QStringLiteral("clearJob"), QStringLiteral("ended")}));
    EXPECT_EQ(host->stepsOf(QStringLiteral("status")).last().text,
              QStringLiteral("Done: 4 new, 0 updated, 0 unchanged, 0 removed."));
    expectJobNeverAheadOfCatalogue();
}

TEST_F(ScanRunTest, TheRunEndsWithItsLastWritesQueuedInOrderWithoutWaitingForTheDisk) {
    const QString root = rootOf(2);
    auto owned = std::make_unique<test::RecordingScanHost>();
    owned->holdWrites = true;
    host = owned.get();
    host->mediaDir = test::TestEnv::freshDir(QStringLiteral("media"));
    host->currentJob.roots = {root};
    host->currentJob.concurrency = 1;
    const auto scan = std::make_shared<ScanRun>(std::move(owned), ScanHost::Contents{});
    scan->start();
    // No write has reached the disk, and the run has ended all the same.
    ASSERT_TRUE(test::waitUntil([&] { return host->hasEnded; }));
    QStringList tail;
    for (const auto& step : host->steps)
        if (step.what != QStringLiteral("status"))
            tail.append(step.what);
    EXPECT_EQ(tail.mid(tail.size() - 3),
              (QStringList{QStringLiteral("save"), QStringLiteral("clearJob"), QStringLiteral("ended")}));
    EXPECT_EQ(host->stepsOf(QStringLiteral("save")).last().libraries, 2);
    EXPECT_EQ(host->stepsOf(QStringLiteral("status")).last().text,
              QStringLiteral("Done: 2 new, 0 updated, 0 unchanged, 0 removed."));
    // Writes that reach the disk after the run has gone touch nothing of it.
    host->releaseWrites();
    test::runQueued();
    expectJobNeverAheadOfCatalogue();
}

// How many saves the run asked for while it read, and the libraries catalogued at each: the
// save at the end of the root is not one of them.
std::vector<qsizetype> savesDuringReads(const test::RecordingScanHost& host, qsizetype libraries) {
    std::vector<qsizetype> counts;
    for (const test::RecordingScanHost::Step& step : host.steps)
        if (step.what == QStringLiteral("save"))
            counts.push_back(step.libraries);
    // The last save is the end of the root's, whatever the reads did.
    EXPECT_FALSE(counts.empty());
    if (!counts.empty()) {
        EXPECT_EQ(counts.back(), libraries);
        counts.pop_back();
    }
    return counts;
}

TEST_F(ScanRunTest, SavesDuringTheReadsAreSpacedByTheTimeSinceTheLastSaveReachedTheDisk) {
    const QString root = rootOf(9);
    struct Case {
        const char* name;
        std::chrono::seconds perLibrary; // how much time each library's read takes
        bool holdWrites;                 // no write reaches the disk until the run closes
        std::vector<qsizetype> saves;
    };
    const Case cases[] = {
        // Nine libraries within two seconds: the catalogue is saved once, when the root is done.
        {"quick reads", 0s, false, {}},
        // Every third library once the last save is two seconds old.
        {"slow reads", 3s, false, {3, 6}},
        // A save still on its way holds back the next one, however long ago it was asked for.
        {"slow disk", 3s, true, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedVirtualClock clock;
        // A write that reaches the disk does so at once on the program's clock, whenever the
        // reader's next outcome comes in on the main thread's queue.
        runTimed(root, clock, c.perLibrary, c.holdWrites, std::chrono::milliseconds(0));
        EXPECT_EQ(host->libraryList.size(), 9);
        EXPECT_EQ(savesDuringReads(*host, 9), c.saves);
        expectJobNeverAheadOfCatalogue();
    }
}

TEST_F(ScanRunTest, LibrariesReadArePutIntoTheCatalogueTogetherAtMostTwiceASecond) {
    const QString root = rootOf(9);
    struct Case {
        const char* name;
        std::chrono::milliseconds perLibrary;
        qsizetype mostPlacings; // while the reads go on, the end of the root's included
    };
    const Case cases[] = {
        // The first read at once; the others, quicker than the spacing, wait for the end of the
        // root.
        {"quick reads", 0ms, 2},
        // 1.8 s of reads: the first at once, then every half second, and the rest at the end.
        {"reads of 200 ms", 200ms, 5},
        // Reads slower than the spacing are placed one by one.
        {"reads of a second", 1000ms, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedVirtualClock clock;
        runTimed(root, clock, c.perLibrary);

        EXPECT_EQ(host->libraryList.size(), 9);
        const QList<test::RecordingScanHost::Step> placings = host->stepsOf(QStringLiteral("place"));
        ASSERT_FALSE(placings.isEmpty());
        EXPECT_LE(placings.size(), c.mostPlacings);
        EXPECT_EQ(placings.last().libraries, 9);
        // Every placing but the root's last came at least half a second after the one before.
        for (qsizetype i = 1; i + 1 < placings.size(); ++i)
            EXPECT_GE(placings.at(i).at - placings.at(i - 1).at, 500ms) << "placing " << i;
        expectJobNeverAheadOfCatalogue();
    }
}

// The libraries each save wrote, in order.
std::vector<qsizetype> savedCounts(const test::RecordingScanHost& host) {
    std::vector<qsizetype> counts;
    for (const test::RecordingScanHost::Step& step : host.stepsOf(QStringLiteral("save")))
        counts.push_back(step.libraries);
    return counts;
}

// The fault this guards: every save writes the whole catalogue, and a run saved at a fixed
// pace, and again at the end of every root, so a first scan wrote the square of what it left
// (37 times the data folder at 50,000 libraries).
TEST_F(ScanRunTest, AScansSavesGrowWithTheCatalogueSoTheyWriteNoMoreThanAFewTimesWhatItLeaves) {
    struct Case {
        const char* name;
        int roots;
        int librariesEach;
        std::chrono::milliseconds perLibrary;
        // On the program's clock. A write that takes no time reaches the disk at the next step
        // of the clock, whenever the reader's next outcome comes in on the main thread's queue.
        std::chrono::milliseconds writesTake;
    };
    const Case cases[] = {
        {"one root", 1, 48, 3s, 0ms},
        // Watched folders, each stamped when it is done.
        {"four watched roots", 4, 12, 3s, 0ms},
        {"a disk that takes five seconds a save", 1, 48, 1s, 5s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList roots;
        auto owned = std::make_unique<test::RecordingScanHost>();
        owned->writesTake = c.writesTake;
        for (int r = 0; r < c.roots; ++r) {
            roots.append(rootOf(c.librariesEach));
            if (c.roots > 1)
                owned->rootList.append(ScanRoot{roots.last(), std::nullopt});
        }
        test::ScopedVirtualClock clock;
        runTimed(std::move(owned), roots, clock, c.perLibrary);

        const qsizetype total = qsizetype(c.roots) * c.librariesEach;
        ASSERT_EQ(host->libraryList.size(), total);
        const std::vector<qsizetype> saves = savedCounts(*host);
        ASSERT_FALSE(saves.empty());
        EXPECT_EQ(saves.back(), total);
        // All the saves together write a few times the catalogue they leave, not its square.
        qsizetype written = 0;
        for (const qsizetype count : saves)
            written += count;
        EXPECT_LE(written, 6 * total) << "saves of " << ::testing::PrintToString(saves);
        // And yet, on a disk that keeps up, a process killed at any moment leaves most of what
        // was read: no save leaves more than a quarter of the catalogue before it unsaved, give
        // or take the libraries read between two checks.
        for (std::size_t i = 1; i < saves.size() && c.writesTake == 0ms; ++i)
            EXPECT_LE(saves[i] - saves[i - 1], saves[i - 1] / 4 + 3)
                << "saves of " << ::testing::PrintToString(saves);
        // The last save holds every watched folder's time stamp.
        for (const ScanRoot& watched : host->rootList)
            EXPECT_TRUE(watched.lastScan.has_value());
        EXPECT_EQ(host->stepsOf(QStringLiteral("save")).last().roots, host->rootList);
        // On a slow disk, a save is followed by a disk left alone at least twice as long as it
        // took, so that writing is at most a third of the run's time.
        const QList<test::RecordingScanHost::Step> asked = host->stepsOf(QStringLiteral("save"));
        const QList<test::RecordingScanHost::Step> reached = host->stepsOf(QStringLiteral("written"));
        EXPECT_FALSE(reached.isEmpty());
        for (qsizetype i = 1; i < asked.size() && i - 1 < reached.size(); ++i) {
            const auto took = reached.at(i - 1).at - asked.at(i - 1).at;
            EXPECT_GE(asked.at(i).at - reached.at(i - 1).at, 2 * took) << "save " << i;
        }
        expectJobNeverAheadOfCatalogue();
    }
}

// The fault this guards: a rescan that found every library unchanged still rewrote the whole
// catalogue at the end of every watched folder, for the folder's time stamp.
TEST_F(ScanRunTest, ARescanSavesTheCatalogueOnceAndOnlyWhatChangedMakesItSave) {
    struct Case {
        const char* name;
        bool changeOne; // a media file added to one library before the rescan
        qsizetype saves;
        qsizetype updated;
    };
    const Case cases[] = {
        {"nothing changed", false, 1, 0},
        {"one library changed", true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList roots;
        auto first = std::make_unique<test::RecordingScanHost>();
        for (int r = 0; r < 3; ++r) {
            roots.append(rootOf(3));
            first->rootList.append(ScanRoot{roots.last(), std::nullopt});
        }
        test::ScopedVirtualClock clock;
        runTimed(std::move(first), roots, clock, 1s);
        const QList<LibraryInfo> catalogued = host->libraryList;
        const QList<ScanRoot> watched = host->rootList;
        ASSERT_EQ(catalogued.size(), 9);

        const QString changed = roots.at(1) + QStringLiteral("/L01.fcpbundle");
        if (c.changeOne) {
            Files::writeRandom(changed + QStringLiteral("/Day 1/Original Media/A002.mov"), 2048);
            Files::setModified(changed + QStringLiteral("/Day 1/Original Media"),
                               QDateTime::currentDateTimeUtc().addDays(1));
        }
        auto again = std::make_unique<test::RecordingScanHost>();
        again->libraryList = catalogued;
        again->rootList = watched;
        clock->advance(1h);
        runTimed(std::move(again), roots, clock, 1s);

        const QList<test::RecordingScanHost::Step> saves = host->stepsOf(QStringLiteral("save"));
        ASSERT_EQ(saves.size(), c.saves);
        // The one save holds every folder's new time stamp, and the changed record.
        for (const ScanRoot& root : saves.last().roots)
            EXPECT_GT(root.lastScan, watched.first().lastScan.value().addSecs(3000))
                << root.path.toStdString();
        EXPECT_EQ(saves.last().catalogue, host->libraryList);
        qsizetype updated = 0;
        for (qsizetype i = 0; i < catalogued.size(); ++i)
            updated += host->libraryList.at(i) != catalogued.at(i) ? 1 : 0;
        EXPECT_EQ(updated, c.updated);
        expectJobNeverAheadOfCatalogue();
    }
}

// A job with nothing left to do ends at once, with its Done line, its root stamped, and no job
// left behind: roots that are all missing, a job past its last root, and a root whose walk and
// reads were all done before.
TEST_F(ScanRunTest, JobsWithNothingLeftToDoEndAtOnce) {
    const QString missing =
        test::TestEnv::freshDir(QStringLiteral("scanrun-missing")) + QStringLiteral("/Missing");
    const QString done = QStringLiteral("Done: 0 new, 0 updated, 0 unchanged, 0 removed.");
    const auto expectEndedWithoutAJob = [&] {
        const QStringList names = stepNames();
        ASSERT_GE(names.size(), 2);
        EXPECT_EQ(names.mid(names.size() - 2),
                  (QStringList{QStringLiteral("clearJob"), QStringLiteral("ended")}));
        EXPECT_EQ(statuses().value(statuses().size() - 1), done);
    };

    // Every root missing: each is skipped, and the Done line replaces the last message.
    ScanJob gone;
    gone.roots = {missing, missing + QStringLiteral("2")};
    runJob(gone);
    EXPECT_EQ(statuses(), (QStringList{missing + QStringLiteral(" isn't reachable — skipped."),
                                       missing + QStringLiteral("2 isn't reachable — skipped."), done}));
    expectEndedWithoutAJob();

    // Past its last root.
    const QString root = rootOf(1);
    const QString library = root + QStringLiteral("/L00.fcpbundle");
    ScanJob past;
    past.roots = {root};
    past.rootIndex = 1;
    runJob(past);
    expectEndedWithoutAJob();
    EXPECT_TRUE(host->libraryList.isEmpty());

    // Walk finished and every library read: straight to the end of the root, which is stamped.
    ScanJob read;
    read.roots = {root};
    read.remember = true;
    read.pending = QList<PendingDir>{};
    read.found = {library};
    read.done = {library};
    read.discoveryDone = true;
    runJob(read, [&](test::RecordingScanHost& watching) {
        watching.rootList = {ScanRoot{root, std::nullopt}};
    });
    expectEndedWithoutAJob();
    EXPECT_EQ(host->progressSeen, (QList<std::optional<ScanProgress>>{ScanProgress{1, 1}}));
    ASSERT_EQ(host->rootList.size(), 1);
    EXPECT_EQ(host->rootList.first().path, root);
    EXPECT_TRUE(host->rootList.first().lastScan.has_value());
}

// Once the libraries are all read, a pause while their poster frames are made comes too late
// to keep a job: the run ends as done, and the job goes.
TEST_F(ScanRunTest, APauseWhilePosterFramesAreMadeDoesNotTurnTheEndIntoAPause) {
    ScanJob job;
    job.roots = {rootOf(2)};
    job.posters = true;
    job.concurrency = 1;
    bool paused = false;
    runJob(job, {}, [&](const test::RecordingScanHost::Step& step) {
        if (!paused && step.what == QStringLiteral("posters")) {
            paused = true;
            pause();
        }
    });
    EXPECT_TRUE(paused);
    EXPECT_EQ(statuses().value(statuses().size() - 1),
              QStringLiteral("Done: 2 new, 0 updated, 0 unchanged, 0 removed."));
    EXPECT_FALSE(stepNames().contains(QStringLiteral("keepPausedJob")));
    const QStringList names = stepNames();
    EXPECT_EQ(names.mid(names.size() - 2),
              (QStringList{QStringLiteral("clearJob"), QStringLiteral("ended")}));
}

// A walk removes only the libraries it could have seen: not one deeper than it went, nor one
// beside its root, nor the root itself; a favourite goes with its library.
TEST_F(ScanRunTest, LibrariesDeeperThanTheWalkOrOutsideTheRootStay) {
    const QString base = test::TestEnv::freshDir(QStringLiteral("scanrun-depth"));
    const QString root = base + QStringLiteral("/Media");
    Files::makeFolder(root + QStringLiteral("/A/B"));
    Files::makeFolder(base + QStringLiteral("/Media2"));
    const QString deep = root + QStringLiteral("/A/B/Old.fcpbundle");
    const QString shallow = root + QStringLiteral("/A/Old.fcpbundle");
    const QString beside = base + QStringLiteral("/Media2/Old.fcpbundle");
    const QString atRoot = root;
    const QDateTime marked(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC);
    const auto placeholder = [&](const QString& path) {
        LibraryInfo library;
        library.path = path;
        library.name = QFileInfo(path).completeBaseName();
        library.volumeName = VolumesRoot::driveName(path);
        library.scannedAt = marked;
        library.signature = QStringLiteral("1.0|@size|1.0");
        return library;
    };

    ScanJob job;
    job.roots = {root};
    job.maxDepth = 2;
    runJob(job, [&](test::RecordingScanHost& catalogue) {
        catalogue.libraryList = {placeholder(deep), placeholder(shallow), placeholder(beside),
                                 placeholder(atRoot)};
        catalogue.favoriteMap = {{shallow, marked}, {deep, marked}};
    });
    EXPECT_EQ(statuses().value(statuses().size() - 1),
              QStringLiteral("Done: 0 new, 0 updated, 0 unchanged, 1 removed."));
    QStringList kept;
    for (const LibraryInfo& library : host->libraryList)
        kept.append(library.path);
    kept.sort();
    QStringList expected{deep, beside, atRoot};
    expected.sort();
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(host->favoriteMap.keys(), QStringList{deep});
}

} // namespace
