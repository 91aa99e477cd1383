// The search scheduler without a window: the typing pause on the program's clock, only the
// newest request applying even when an older one's engine work has finished, and the
// catalogue's changes that search again or build the index ahead only once it has started.

#include "Browser/SearchScheduler.h"

#include "Browser/SearchEngine.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/VirtualClock.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

using namespace pellimor;

namespace {

LibraryInfo record(const QString& name, const QString& signature = QStringLiteral("1.0|@size|2.0")) {
    LibraryInfo library;
    library.path = QStringLiteral("/Volumes/Media/%1.fcpbundle").arg(name);
    library.name = name;
    library.volumeName = QStringLiteral("Media");
    library.scannedAt = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    library.signature = signature;
    EventInfo event;
    event.name = QStringLiteral("Day 1");
    library.events.append(event);
    return library;
}

class SearchSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog->seed({.libraries = QList<LibraryInfo>{record(QStringLiteral("Alpha")),
                                                       record(QStringLiteral("Beta"))}});
        scheduler.setEngine(engine);
        QObject::connect(&scheduler, &SearchScheduler::applied,
                         [this](const QString& text, const SearchResult& result) {
                             applied.append(text);
                             lastResult = result;
                         });
    }

    // Lets the searches begun so far finish and their results arrive.
    static void drain() { test::drain(); }

    test::CatalogTestEnv env{QStringLiteral("search-scheduler")};
    test::ScopedVirtualClock clock;
    std::unique_ptr<Catalog> catalog = env.makeCatalog();
    std::shared_ptr<SearchEngine> engine = std::make_shared<SearchEngine>();
    SearchScheduler scheduler{*catalog};
    QStringList applied;
    SearchResult lastResult;
};

} // namespace

TEST_F(SearchSchedulerTest, OnlyTheLastTextTypedWithinThePauseRuns) {
    const SearchScope all;
    for (const QString& text : {QStringLiteral("A"), QStringLiteral("Al"), QStringLiteral("Alp")}) {
        scheduler.schedule(text, all, true);
        clock->advance(SearchScheduler::kPause / 2);
    }
    EXPECT_EQ(scheduler.generation(), 3);
    drain();
    // Half a pause after the last keystroke, nothing has begun.
    EXPECT_TRUE(applied.isEmpty());
    clock->advance(SearchScheduler::kPause / 2);
    drain();
    EXPECT_EQ(applied, QStringList{QStringLiteral("Alp")});
    EXPECT_EQ(lastResult.libraries.keys(), QStringList{record(QStringLiteral("Alpha")).path});
    // One run of the engine: the overtaken texts never reached it.
    EXPECT_EQ(engine->nextID(), 2);
}

TEST_F(SearchSchedulerTest, AFinishedResultOfAnOlderRequestIsDropped) {
    const SearchScope all;
    scheduler.schedule(QStringLiteral("Alpha"), all, false);
    test::runQueued();
    // The engine has answered "Alpha"; its result waits in the queue when the user types on.
    workPool()->waitForDone();
    scheduler.schedule(QStringLiteral("Beta"), all, false);
    drain();
    EXPECT_EQ(applied, QStringList{QStringLiteral("Beta")});
    EXPECT_EQ(lastResult.libraries.keys(), QStringList{record(QStringLiteral("Beta")).path});
}

TEST_F(SearchSchedulerTest, AChangedCatalogueSearchesAgainOrBuildsAheadOnceStarted) {
    const auto reread = [this](int round) {
        QList<LibraryInfo> libraries = catalog->libraries();
        libraries[1].signature = QStringLiteral("1.0|@size|%1").arg(round);
        catalog->seed({.libraries = libraries});
    };
    // Before the start nothing follows the catalogue.
    reread(1);
    EXPECT_EQ(scheduler.prebuilds(), 0);
    EXPECT_EQ(scheduler.generation(), 0);

    scheduler.start();
    EXPECT_TRUE(test::waitUntil([&] { return scheduler.prebuilds() == 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return engine->buildCount() == 1; }));

    // A search shown: the change runs the last text again at once, over the new catalogue.
    SearchScope names;
    names.all = false;
    names.areas = {SearchArea::libraryName};
    scheduler.schedule(QStringLiteral("Beta"), names, false);
    drain();
    ASSERT_EQ(applied, QStringList{QStringLiteral("Beta")});
    reread(2);
    EXPECT_TRUE(test::waitUntil([&] { return scheduler.generation() == 2; }));
    EXPECT_EQ(scheduler.prebuilds(), 1);
    drain();
    EXPECT_EQ(applied, (QStringList{QStringLiteral("Beta"), QStringLiteral("Beta")}));
    EXPECT_EQ(lastResult.libraries.keys(), QStringList{record(QStringLiteral("Beta")).path});

    // The field cleared: a change builds the index ahead instead.
    scheduler.schedule(QString(), names, false);
    drain();
    reread(3);
    EXPECT_TRUE(test::waitUntil([&] { return scheduler.prebuilds() == 2; }));
    EXPECT_EQ(scheduler.generation(), 3);
}
