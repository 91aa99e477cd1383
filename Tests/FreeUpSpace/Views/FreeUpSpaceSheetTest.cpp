// The free-up-space sheet, offscreen, over a window of its own and opened as the main window
// opens it, on a library on disk: what it plans, the two ways of removing and what guards them,
// the catalogue after a run, plans that overlap, and a library that changes or goes while the
// sheet is open. The main window's part (the request, the questions that wait for the sheet, a
// run that outlives it) is the Shell's test.

#include "FreeUpSpace/Views/FreeUpSpaceSheet.h"

#include "Catalogue/Store/Catalog.h"
#include "FreeUpSpace/CleanupController.h"
#include "Support/Numbers.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/FakeFinalCutApp.h"
#include "Tests/Fakes/FakeTrash.h"
#include "Tests/Fakes/HeldFinalCutAnswers.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/SheetFit.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/ViewHarness.h"
#include "Tests/Harness/Wait.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;

namespace {

// This is the note resultText adds after errors in a Trash run. It must match the text checked in
// CleanupSheetTest.
const QString kTrashNote =
    QStringLiteral("This drive may not support the Trash. Use “Delete Permanently…” if you're sure.");

// What the sheet opens over: a window, the catalogue, and drives under a volumes root of its own.
struct SheetWindow : test::ViewHarness {
    SheetWindow() : ViewHarness(QStringLiteral("free-up-space")) {}

    // Opens the sheet for a snapshot of `library` as the main window does
    // (SheetPresenter::cleanup): window-modal, its work owned by the application and told when
    // the sheet has closed.
    void request(const LibraryInfo& library) {
        // The controller's parent is the application rather than the sheet, so a run can continue
        // after the sheet closes. The sheet is a child of main, which is how openSheets and
        // sheet() find it. Draining lets the sheet show before the caller looks for it.
        auto* controller = new CleanupController(catalog(), library, QCoreApplication::instance());
        auto* opened = new FreeUpSpaceSheet(*controller, &main);
        test::openSheet(opened, controller);
        drain();
    }
};

// The library is built so the first plan is known in advance. "Day 1" and "Day 2" hold proxies
// whose originals exist and become the two targets. "Day 3" has no proxy, so it sits at zero and
// is disabled. "Day 4" has a proxy without an original, which it keeps and reports as the plan's
// one blocker.
class FreeUpSpaceSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.start();
        drive = window.plugDrive(QStringLiteral("Work"));
        fixtures::LibraryBuilder film(QStringLiteral("Film"));
        film.event(QStringLiteral("Day 1"))
            .media(QStringLiteral("A.mov"), 3000)
            .media(QStringLiteral("B.mov"), 3000)
            .proxy(QStringLiteral("A.mov"), 2000)
            .proxy(QStringLiteral("B.mov"), 1000);
        film.event(QStringLiteral("Day 2"))
            .media(QStringLiteral("C.mov"), 3000)
            .proxy(QStringLiteral("C.mov"), 5000);
        film.event(QStringLiteral("Day 3")).media(QStringLiteral("D.mov"), 3000);
        // A proxy whose original is gone: kept, with a blocker.
        film.event(QStringLiteral("Day 4"))
            .media(QStringLiteral("E.mov"), 3000)
            .proxy(QStringLiteral("Lost.mov"), 1000);
        // Adding the library to the catalogue before any sheet opens gives the sheet a catalogued
        // entry to follow, and gives `library` the sizes that later checks compare against.
        library = catalogue(film.write(drive));
        ASSERT_EQ(library.events.size(), 4);
    }

    // Held trash calls and Final Cut answers are let go before the sheets close, so that no run or
    // plan is left waiting on a fake when the fixture goes.
    void TearDown() override {
        trash->hold(false);
        trash->releaseAll();
        answers->hold(false);
        answers->releaseAll();
        for (FreeUpSpaceSheet* open : openSheets())
            open->reject();
        window.drain();
    }

    // The library as the catalogue reads it, put into the catalogue.
    LibraryInfo catalogue(const QString& path) { return CatalogSeeding::addRead(window.catalog(), path); }

    // The live catalogue is searched by library path and event name. A missing entry returns a
    // default EventInfo, so later checks read its sizes rather than failing.
    EventInfo catalogued(const QString& event) const {
        for (const LibraryInfo& entry : window.catalog().libraries()) {
            if (entry.path == library.path) {
                for (const EventInfo& info : entry.events)
                    if (info.name == event)
                        return info;
            }
        }
        return {};
    }

    // This is the folder one proxy target points at. The trash calls and the log lines name it,
    // and it is checked on disk.
    QString proxyFolder(const QString& event) const {
        return QDir(library.path).filePath(event + QStringLiteral("/Transcoded Media/Proxy Media"));
    }

    QList<FreeUpSpaceSheet*> openSheets() const {
        return test::visibleChildren<FreeUpSpaceSheet>(window.main);
    }
    // This assumes exactly one visible sheet. work() and state() reach through it to the
    // controller, so they need an open sheet.
    FreeUpSpaceSheet* sheet() const { return test::theOneVisible<FreeUpSpaceSheet>(window.main); }
    CleanupController& work() const { return *sheet()->controller(); }
    const CleanupSheetState& state() const { return work().state(); }

    template <typename T> T* child(const char* name) const {
        return sheet()->findChild<T*>(QLatin1String(name));
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    // The event boxes all share the object name "event" and are told apart by their text. An
    // unknown name gives nullptr.
    QCheckBox* eventBox(const QString& name) const {
        for (QCheckBox* box : sheet()->findChildren<QCheckBox*>(QStringLiteral("event")))
            if (box->text() == name)
                return box;
        return nullptr;
    }
    // Visibility is judged relative to the sheet, so the answer is the same whether or not the
    // window itself is on screen.
    bool shown(const char* name) const { return child<QWidget>(name)->isVisibleTo(sheet()); }

    // Opens the sheet for `library` and waits for its first plan.
    void open() {
        window.request(library);
        ASSERT_NE(sheet(), nullptr);
        ASSERT_TRUE(planned());
    }
    // The plan counts as ready only once planning is over and a plan is stored. Planning with an
    // old plan still held does not count.
    bool planned() const {
        return test::waitUntil([&] { return sheet() && !state().planning && state().plan; });
    }
    // Presses a button and waits until the run has made its catalogue updates.
    bool runBy(const char* name) {
        QPointer<CleanupController> controller = sheet()->controller();
        bool finished = false;
        QObject::connect(controller, &CleanupController::runFinished, controller, [&] { finished = true; });
        button(name)->click();
        return test::waitUntil([&] { return finished; });
    }
    // The log lives in the catalogue's folder. If it is missing the result is an empty list, and
    // blank lines are dropped, so the size counts entries.
    QStringList logLines() const {
        QFile log(window.catalog().dir() + QStringLiteral("/deletion-log.txt"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    SheetWindow window;
    QString drive;
    LibraryInfo library;
    // These members are declared before services, so they already exist when its initializer
    // copies them into the scope.
    const std::shared_ptr<test::FakeTrash> trash = std::make_shared<test::FakeTrash>();
    const std::shared_ptr<test::HeldFinalCutAnswers> answers = std::make_shared<test::HeldFinalCutAnswers>();
    // Final Cut is reported as not installed, but its process list comes from `answers`. Holding
    // `answers` therefore keeps a plan waiting at its check for a running Final Cut Pro.
    const std::shared_ptr<test::FakeFinalCutApp> finalCut = [this] {
        auto app = test::FakeFinalCutApp::notInstalled();
        app->setProcesses(answers);
        return app;
    }();
    // The services stay installed for the fixture's whole lifetime, so every trash call and Final
    // Cut query in these tests reaches the fakes.
    platform::ScopedServices services = [this] {
        platform::Services s;
        s.trash = trash;
        s.finalCut = finalCut;
        return platform::ScopedServices(s);
    }();
};

TEST_F(FreeUpSpaceSheetTest, moveToTrashRemovesThePlanLowersTheCatalogueAndPlansAgain) {
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(child<QLabel>("sheetTitle")->text(), QStringLiteral("Free up space in “Film”"));

    // The first choice: every event with proxy media; the one without is shown at zero and
    // cannot be ticked.
    EXPECT_EQ(state().chosenEvents, (QSet<QString>{"Day 1", "Day 2", "Day 4"}));
    EXPECT_FALSE(eventBox("Day 3")->isEnabled());
    EXPECT_FALSE(eventBox("Day 3")->isChecked());
    EXPECT_TRUE(eventBox("Day 4")->isChecked());
    ASSERT_EQ(state().plan->targets.size(), 2);
    ASSERT_EQ(state().plan->blockers.size(), 1);
    EXPECT_TRUE(state().plan->blockers.first().contains(QStringLiteral("“Day 4”")));
    // The summary is checked against the plan's own total rather than a figure worked out by hand.
    const qint64 bytes = state().plan->totalBytes();
    EXPECT_EQ(child<QLabel>("summary")->text(),
              QStringLiteral("2 items · ") + ByteCount::file(bytes) + QStringLiteral(" will be freed"));
    EXPECT_TRUE(shown("blockersInPlace"));

    // Return never deletes for good.
    EXPECT_TRUE(button("moveToTrash")->isDefault());
    EXPECT_FALSE(button("askPermanent")->isDefault());
    EXPECT_TRUE(button("moveToTrash")->isEnabled());

    // What the window shows the moment the run has told the catalogue, before the re-read
    // comes back.
    qint64 proxyAtOnce = -1;
    qint64 day4AtOnce = -1;
    QString statusAtOnce;
    QObject::connect(&work(), &CleanupController::runFinished, &work(), [&] {
        proxyAtOnce = catalogued("Day 1").proxySize + catalogued("Day 2").proxySize;
        day4AtOnce = catalogued("Day 4").proxySize;
        statusAtOnce = window.catalog().status();
    });
    ASSERT_TRUE(runBy("moveToTrash"));

    // Targets go to the Trash one call each, in plan order. The "Day 4" folder is never sent
    // because it is blocked.
    EXPECT_EQ(trash->calls(), (QStringList{QStringLiteral("moveToTrash ") + proxyFolder("Day 1"),
                                           QStringLiteral("moveToTrash ") + proxyFolder("Day 2")}));
    EXPECT_FALSE(QFileInfo::exists(proxyFolder("Day 1")));
    EXPECT_FALSE(QFileInfo::exists(proxyFolder("Day 2")));
    EXPECT_TRUE(QFileInfo::exists(proxyFolder("Day 4")));
    // Right after the run the two emptied events already read zero, while "Day 4" keeps its size
    // and the catalogue reports a refresh of "Film".
    EXPECT_EQ(proxyAtOnce, 0);
    EXPECT_EQ(day4AtOnce, library.events.at(3).proxySize);
    EXPECT_EQ(statusAtOnce, QStringLiteral("Refreshing Film…"));

    // The run's own log, and nothing written by the sheet.
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    // The first line is checked in full after its opening part, which is left unchecked. It gives
    // the action, the kind, the bytes and the folder. The second line is checked only for the
    // folder at its end.
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("  TRASHED proxy ") +
                                     QString::number(library.events.at(0).proxySize) +
                                     QStringLiteral(" bytes  ") + proxyFolder("Day 1")))
        << qPrintable(lines.at(0));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("  ") + proxyFolder("Day 2"))) << qPrintable(lines.at(1));

    // A new plan for the same choice shows what is left, beside the outcome.
    const QString outcome =
        QStringLiteral("Moved to Trash: ") + ByteCount::file(bytes) + QStringLiteral(" in 2 item(s).");
    // After a run the same choice is planned again. Only the blocker is left, and the outcome
    // stays beside the new plan.
    ASSERT_TRUE(planned());
    EXPECT_TRUE(state().plan->targets.isEmpty());
    EXPECT_EQ(state().plan->blockers.size(), 1);
    EXPECT_EQ(state().resultText, outcome);
    EXPECT_TRUE(shown("result"));
    EXPECT_EQ(child<QLabel>("result")->text(), outcome);
    EXPECT_EQ(child<QLabel>("summary")->text(), QStringLiteral("Nothing to remove with these choices."));
    EXPECT_FALSE(button("moveToTrash")->isEnabled());
    EXPECT_FALSE(shown("progress"));

    // Escape closes it, as "Close" does, and its work goes with it.
    const QPointer<CleanupController> controller = sheet()->controller();
    QTest::keyClick(sheet(), Qt::Key_Escape);
    window.drain();
    EXPECT_TRUE(openSheets().isEmpty());
    EXPECT_TRUE(window.goesLater(controller));
}

TEST_F(FreeUpSpaceSheetTest, deletingForGoodTakesTwoPressesAndAnyChangeWithdrawsTheFirst) {
    ASSERT_NO_FATAL_FAILURE(open());
    // One press on "askPermanent" shows a second step without deleting. "Move to Trash" stays in
    // view the whole time.
    const auto ask = [&] {
        button("askPermanent")->click();
        EXPECT_TRUE(state().showPermanent);
        EXPECT_TRUE(shown("permanentBox"));
        EXPECT_FALSE(shown("askPermanent"));
        EXPECT_TRUE(shown("cancelPermanent"));
        EXPECT_TRUE(shown("deletePermanently"));
        EXPECT_TRUE(shown("moveToTrash"));
    };
    const auto withdrawn = [&] {
        EXPECT_FALSE(state().showPermanent);
        EXPECT_FALSE(shown("permanentBox"));
        EXPECT_TRUE(shown("askPermanent"));
        EXPECT_FALSE(shown("deletePermanently"));
    };

    ask();
    button("cancelPermanent")->click();
    withdrawn();

    ask();
    // Unticking an event withdraws the pending question. The new plan is awaited before the next
    // ask, because the buttons wait for it.
    eventBox("Day 2")->click();
    withdrawn();
    ASSERT_TRUE(planned());

    ask();
    // Changing the kinds withdraws the question too. Render is then switched back so the plan
    // returns to proxies for "Day 1" only.
    child<QCheckBox>("kind.render")->click();
    withdrawn();
    ASSERT_TRUE(planned());
    child<QCheckBox>("kind.render")->click();
    ASSERT_TRUE(planned());
    EXPECT_TRUE(trash->calls().isEmpty());

    ask();
    // Only the second press, on "deletePermanently", runs. The fake records "remove" rather than
    // "moveToTrash", and the question is withdrawn after the run.
    ASSERT_TRUE(runBy("deletePermanently"));
    // The plan as it stood at the press: "Day 2" had been unticked.
    EXPECT_EQ(trash->calls(), QStringList{QStringLiteral("remove ") + proxyFolder("Day 1")});
    EXPECT_TRUE(QFileInfo::exists(proxyFolder("Day 2")));
    withdrawn();
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines().first().contains(QStringLiteral("  DELETED proxy ")));
    EXPECT_EQ(state().resultText, QStringLiteral("Deleted: ") +
                                      ByteCount::file(library.events.at(0).proxySize) +
                                      QStringLiteral(" in 1 item(s)."));
}

TEST_F(FreeUpSpaceSheetTest, aRunOutlivesItsSheet) {
    ASSERT_NO_FATAL_FAILURE(open());
    // A held trash keeps the run at its first item, so the sheet can be checked and closed while
    // the run is working.
    trash->hold(true);
    QPointer<CleanupController> controller = sheet()->controller();
    bool finished = false;
    qint64 proxyAtOnce = -1;
    QString statusAtOnce;
    QObject::connect(controller, &CleanupController::runFinished, controller, [&] {
        finished = true;
        proxyAtOnce = catalogued("Day 1").proxySize + catalogued("Day 2").proxySize;
        statusAtOnce = window.catalog().status();
    });
    button("moveToTrash")->click();
    ASSERT_TRUE(test::waitUntil([&] { return trash->held() == 1; }));
    const QLabel* progress = child<QLabel>("progressText");
    // The progress text starts at "Starting…" and is replaced once the first item is reported.
    ASSERT_TRUE(test::waitUntil([&] { return progress->text() != QStringLiteral("Starting…"); }));
    EXPECT_TRUE(progress->text().startsWith(QStringLiteral("Moving to Trash 1 of 2: Day 1 — Proxy media (")))
        << qPrintable(progress->text());
    EXPECT_TRUE(state().working);
    EXPECT_FALSE(button("moveToTrash")->isEnabled());
    EXPECT_FALSE(button("askPermanent")->isEnabled());
    EXPECT_TRUE(shown("progress"));

    // Closed while the run goes on: the run ends all the same.
    child<QPushButton>("close")->click();
    window.drain();
    EXPECT_TRUE(openSheets().isEmpty());
    EXPECT_FALSE(finished);
    EXPECT_FALSE(controller.isNull());

    trash->hold(false);
    trash->releaseAll();
    // Once the held call is let go, the run finishes both items on its own, and the catalogue is
    // lowered right away as before.
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    EXPECT_EQ(logLines().size(), 2);
    EXPECT_EQ(proxyAtOnce, 0);
    EXPECT_EQ(statusAtOnce, QStringLiteral("Refreshing Film…"));
    // Closed and idle, the work goes too.
    EXPECT_TRUE(test::waitUntil([&] { return controller.isNull(); }));
}

TEST_F(FreeUpSpaceSheetTest, stopEndsTheRunAfterTheItemUnderWay) {
    ASSERT_NO_FATAL_FAILURE(open());
    trash->hold(true);
    bool finished = false;
    QObject::connect(&work(), &CleanupController::runFinished, &work(), [&] { finished = true; });
    EXPECT_FALSE(shown("progress"));
    button("moveToTrash")->click();
    ASSERT_TRUE(test::waitUntil([&] { return trash->held() == 1; }));
    ASSERT_TRUE(button("stop")->isEnabled());
    // Stop can be pressed only once. The run stays working until the item under way returns, and
    // after that item no further items start.
    button("stop")->click();
    EXPECT_FALSE(button("stop")->isEnabled());
    EXPECT_TRUE(state().working);
    trash->hold(false);
    trash->releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));

    EXPECT_EQ(trash->calls(), QStringList{QStringLiteral("moveToTrash ") + proxyFolder("Day 1")});
    EXPECT_FALSE(QFileInfo::exists(proxyFolder("Day 1")));
    EXPECT_TRUE(QFileInfo::exists(proxyFolder("Day 2")));
    EXPECT_EQ(logLines().size(), 1);
    EXPECT_EQ(catalogued("Day 1").proxySize, 0);
    EXPECT_EQ(catalogued("Day 2").proxySize, library.events.at(1).proxySize);
    // The second target is the one item reported as left in place.
    EXPECT_EQ(state().resultText, QStringLiteral("Moved to Trash: ") +
                                      ByteCount::file(library.events.at(0).proxySize) +
                                      QStringLiteral(" in 1 item(s).\nStopped: 1 item(s) left in place."));
    // The new plan still holds the "Day 2" target that the stop left behind, so the Trash button
    // is enabled again.
    ASSERT_TRUE(planned());
    EXPECT_EQ(state().plan->targets.size(), 1);
    EXPECT_TRUE(button("moveToTrash")->isEnabled());
}

TEST_F(FreeUpSpaceSheetTest, onlyTheNewestPlanIsStoredAndTheButtonsWaitForIt) {
    // Holding the answers keeps each plan waiting, so the one started on opening and the one
    // started by the click are both pending at once.
    answers->hold(true);
    window.request(library);
    ASSERT_NE(sheet(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return answers->held() == 1; }));
    EXPECT_TRUE(shown("checking"));
    eventBox("Day 2")->click();
    ASSERT_TRUE(test::waitUntil([&] { return answers->held() == 2; }));

    // The first plan (three events) ends first and is dropped.
    answers->release();
    ASSERT_TRUE(test::waitUntil([&] { return answers->held() == 1; }));
    window.drain();
    EXPECT_FALSE(state().plan.has_value());
    EXPECT_TRUE(state().planning);
    EXPECT_TRUE(shown("checking"));
    EXPECT_FALSE(button("moveToTrash")->isEnabled());
    EXPECT_FALSE(button("askPermanent")->isEnabled());

    // The newest plan leaves out the unticked "Day 2" and has only the "Day 1" target. "Day 4"
    // gives a blocker, not a target.
    answers->release();
    ASSERT_TRUE(planned());
    ASSERT_EQ(state().plan->targets.size(), 1);
    EXPECT_EQ(state().plan->targets.first().event, QStringLiteral("Day 1"));
    EXPECT_TRUE(button("moveToTrash")->isEnabled());
    answers->hold(false);
}

TEST_F(FreeUpSpaceSheetTest, finalCutProStartedAfterPlanningRefusesTheWholeRun) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(state().plan->targets.size(), 2);
    // The held-answers source is removed so that the fake's own running list is what the check
    // sees. That check now finds Final Cut Pro running when the run starts, after planning had
    // passed.
    finalCut->setProcesses(nullptr);
    finalCut->setRunning({4242});
    QString statusAtOnce;
    QObject::connect(&work(), &CleanupController::runFinished, &work(),
                     [&] { statusAtOnce = window.catalog().status(); });
    ASSERT_TRUE(runBy("moveToTrash"));
    // The whole run is refused. Nothing reaches the trash or the log and the catalogue keeps its
    // sizes, though a refresh is still requested. The reason appears as an error line followed by
    // the Trash note, and it remains after the replan.
    EXPECT_TRUE(trash->calls().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(catalogued("Day 1").proxySize, library.events.at(0).proxySize);
    EXPECT_EQ(statusAtOnce, QStringLiteral("Refreshing Film…"));
    const QString outcome =
        QStringLiteral("Moved to Trash: Zero KB in 0 item(s).\nFinal Cut Pro is running.\n") + kTrashNote;
    EXPECT_EQ(state().resultText, outcome);
    ASSERT_TRUE(planned());
    EXPECT_EQ(state().resultText, outcome);
    EXPECT_TRUE(state().plan->targets.isEmpty());
    EXPECT_FALSE(button("moveToTrash")->isEnabled());
}

TEST_F(FreeUpSpaceSheetTest, aRunInWhichEveryItemFailsChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(open());
    // Both targets fail. The error lines name the folder by its last part, "Proxy Media", and each
    // failure is logged as FAILED.
    for (const QString& event : {QStringLiteral("Day 1"), QStringLiteral("Day 2")})
        trash->fail(proxyFolder(event), QStringLiteral("Operation not supported"));
    ASSERT_TRUE(runBy("moveToTrash"));
    EXPECT_EQ(state().resultText, QStringLiteral("Moved to Trash: Zero KB in 0 item(s).\n"
                                                 "Proxy Media: Operation not supported\n"
                                                 "Proxy Media: Operation not supported\n") +
                                      kTrashNote);
    // No bytes were removed, so the catalogue is unchanged and the replan finds the same two
    // targets.
    EXPECT_EQ(catalogued("Day 1").proxySize, library.events.at(0).proxySize);
    EXPECT_EQ(logLines().size(), 2);
    EXPECT_TRUE(logLines().first().contains(QStringLiteral("  FAILED ")));
    ASSERT_TRUE(planned());
    EXPECT_EQ(state().plan->targets.size(), 2);
}

TEST_F(FreeUpSpaceSheetTest, followsTheLibraryAsItChangesOrGoes) {
    ASSERT_NO_FATAL_FAILURE(open());

    // All kinds off: every event at zero and disabled, nothing to remove.
    child<QCheckBox>("kind.proxy")->click();
    ASSERT_TRUE(planned());
    for (QCheckBox* box : sheet()->findChildren<QCheckBox*>(QStringLiteral("event")))
        EXPECT_FALSE(box->isEnabled()) << qPrintable(box->text());
    for (QLabel* size : sheet()->findChildren<QLabel*>(QStringLiteral("eventSize")))
        EXPECT_EQ(size->text(), ByteCount::file(0));
    EXPECT_EQ(child<QLabel>("summary")->text(), QStringLiteral("Nothing to remove with these choices."));
    EXPECT_FALSE(button("moveToTrash")->isEnabled());
    child<QCheckBox>("kind.proxy")->click();
    ASSERT_TRUE(planned());

    // Forgotten: the snapshot is shown and planned for.
    window.catalog().seed({.libraries = QList<LibraryInfo>{}});
    button("selectNone")->click();
    button("selectAll")->click();
    ASSERT_TRUE(planned());
    EXPECT_EQ(child<QLabel>("sheetTitle")->text(), QStringLiteral("Free up space in “Film”"));
    EXPECT_EQ(sheet()->findChildren<QCheckBox*>(QStringLiteral("event")).size(), 4);
    EXPECT_EQ(state().plan->targets.size(), 2);

    // Unplugged: the next plan says it is no library, and nothing can run.
    ASSERT_TRUE(QDir(drive).removeRecursively());
    eventBox("Day 2")->click();
    ASSERT_TRUE(planned());
    EXPECT_TRUE(state().plan->targets.isEmpty());
    EXPECT_EQ(state().plan->blockers, QStringList{QStringLiteral("This isn't a Final Cut Pro library.")});
    EXPECT_FALSE(button("moveToTrash")->isEnabled());
    EXPECT_FALSE(button("askPermanent")->isEnabled());
}

// A library on a drive of its own with no events at all. It gets no event boxes, "Select all"
// chooses nothing, and the plan is empty.
TEST_F(FreeUpSpaceSheetTest, aLibraryWithoutEventsHasNothingToRemove) {
    const QString other = window.plugDrive(QStringLiteral("Other"));
    library = catalogue(fixtures::LibraryBuilder(QStringLiteral("Empty")).write(other));
    ASSERT_TRUE(library.events.isEmpty());
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(sheet()->findChildren<QCheckBox*>(QStringLiteral("event")).isEmpty());
    button("selectAll")->click();
    ASSERT_TRUE(planned());
    EXPECT_TRUE(state().chosenEvents.isEmpty());
    EXPECT_EQ(child<QLabel>("summary")->text(), QStringLiteral("Nothing to remove with these choices."));
    EXPECT_FALSE(button("moveToTrash")->isEnabled());
}

// In every look (each screen in a child process of its own, the desktop's font in two sizes,
// with and without "Larger Text"), the sheet lies inside the screen and over its window, its
// buttons stay in view (what does not fit scrolls), and nothing in it is cut without an
// ellipsis, no figure at all.
class FreeUpSpaceSheetFitScreenTest : public ::testing::TestWithParam<QString> {};

// lookHere decides whether this process checks the given look. The sheet is then checked once for
// each platform font, each time with a window, catalogue and services of its own.
TEST_P(FreeUpSpaceSheetFitScreenTest, withManyBlockers) {
    if (!test::layout::lookHere(GetParam()))
        return;
    test::layout::forEachPlatformFont(GetParam(), [](const test::layout::PlatformFont& font) {
        SheetWindow window;
        const auto trash = std::make_shared<test::FakeTrash>();
        platform::Services services;
        services.trash = trash;
        services.finalCut = test::FakeFinalCutApp::notInstalled();
        const platform::ScopedServices scope(services);
        window.start();
        const QString drive = window.plugDrive(QStringLiteral("Work"));
        // Five events whose proxies lost their originals: five blockers, more than stand in place.
        fixtures::LibraryBuilder film(QStringLiteral("Film"));
        for (int day = 1; day <= 5; ++day)
            film.event(QStringLiteral("Day %1").arg(day))
                .media(QStringLiteral("A%1.mov").arg(day), 3000)
                .proxy(QStringLiteral("A%1.mov").arg(day), 2000)
                .proxy(QStringLiteral("Lost %1.mov").arg(day), 1000);
        // Each day's lost proxy gives one blocker, five in all. That is more than the four that
        // already make the list scroll.
        const LibraryInfo library = CatalogSeeding::addRead(window.catalog(), film.write(drive));
        test::sheetfit::placeLikeMainWindow(window.main);

        // The sheet is opened through request and is judged once a plan with at least four
        // blockers is ready. The three named buttons must stay in view at both text sizes.
        test::sheetfit::expectFitsAtBothSizes<FreeUpSpaceSheet>(
            window.main, [&] { window.request(library); },
            [](FreeUpSpaceSheet* sheet) {
                const CleanupSheetState& state = sheet->controller()->state();
                return !state.planning && state.plan && state.plan->blockers.size() >= 4;
            },
            {QStringLiteral("close"), QStringLiteral("askPermanent"), QStringLiteral("moveToTrash")},
            QStringLiteral("free up space, %1 %2 pt").arg(font.family).arg(font.points));
        // Background work is waited for and drained before the window and services go out of scope
        // at the end of this font's pass.
        workPool()->waitForDone();
        window.drain();
    });
}

// One instance is made per platform font family, named after the family.
INSTANTIATE_TEST_SUITE_P(Fonts, FreeUpSpaceSheetFitScreenTest,
                         ::testing::ValuesIn(test::layout::platformFamilies()), test::layout::familyName);

} // namespace
