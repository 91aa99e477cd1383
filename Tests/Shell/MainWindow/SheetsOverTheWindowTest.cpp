// The sheets the main window opens over itself, offscreen: each request opens its sheet
// window-modal over the window and is kept until the sheet closes; the window's prompts answer
// the sheet's questions; a question asked meanwhile waits for the sheet and shows once it has
// closed, while the work it started goes on. What the sheets show and do is their own tests'.

#include "FinalCut/Views/UpdateSheet.h"
#include "FreeUpSpace/CleanupController.h"
#include "FreeUpSpace/Views/FreeUpSpaceSheet.h"
#include "MissingFiles/MissingFilesController.h"
#include "MissingFiles/Views/MissingFilesSheet.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/FakeFinalCutApp.h"
#include "Tests/Fakes/FakeTrash.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;
using test::MainWindowHarness;

namespace {

// The one visible sheet of type `Sheet` over the window; null when there is none or more.
template <typename Sheet> Sheet* openOne(const MainWindowHarness& window) {
    return test::theOneVisible<Sheet>(*window.content().window());
}

// A Trash that records what is put in it, and a Final Cut Pro that is not there.
platform::ScopedServices trashWithoutFinalCut(std::shared_ptr<test::FakeTrash> trash) {
    platform::Services services;
    services.trash = std::move(trash);
    services.finalCut = test::FakeFinalCutApp::notInstalled();
    return platform::ScopedServices(services);
}

// A library on the drive "Work" with one event of proxy media, in the catalogue.
LibraryInfo filmWithProxies(MainWindowHarness& window) {
    fixtures::LibraryBuilder film(QStringLiteral("Film"));
    film.event(QStringLiteral("Day 1"))
        .media(QStringLiteral("A.mov"), 3000)
        .proxy(QStringLiteral("A.mov"), 2000);
    return CatalogSeeding::addRead(window.catalog(), film.write(window.plugDrive(QStringLiteral("Work"))));
}

TEST(SheetsOverTheWindowTest, freeUpSpaceOpensOverTheWindowAndItsRequestLastsUntilItCloses) {
    MainWindowHarness window(QStringLiteral("cleanup-window"));
    const platform::ScopedServices scope = trashWithoutFinalCut(std::make_shared<test::FakeTrash>());
    window.start();
    const LibraryInfo library = filmWithProxies(window);

    window.content().requestCleanup(library);
    window.drain();
    FreeUpSpaceSheet* sheet = openOne<FreeUpSpaceSheet>(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->controller()->library().path, library.path);
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->controller()->state().planning; }));
    ASSERT_TRUE(window.content().state().cleanupLib.has_value());
    EXPECT_EQ(window.content().state().cleanupLib->path, library.path);

    QTest::keyClick(sheet, Qt::Key_Escape);
    window.drain();
    EXPECT_EQ(openOne<FreeUpSpaceSheet>(window), nullptr);
    EXPECT_FALSE(window.content().state().cleanupLib.has_value());
    workPool()->waitForDone();
    window.drain();
}

TEST(SheetsOverTheWindowTest, aQuestionWaitsForTheSheetAndShowsWhenItClosesWhileItsRunGoesOn) {
    MainWindowHarness window(QStringLiteral("cleanup-window-run"));
    const auto trash = std::make_shared<test::FakeTrash>();
    const platform::ScopedServices scope = trashWithoutFinalCut(trash);
    window.start();
    const LibraryInfo library = filmWithProxies(window);
    window.content().requestCleanup(library);
    window.drain();
    FreeUpSpaceSheet* sheet = openOne<FreeUpSpaceSheet>(window);
    ASSERT_NE(sheet, nullptr);
    QPointer<CleanupController> controller = sheet->controller();
    ASSERT_TRUE(test::waitUntil(
        [&] { return !controller->state().planning && controller->state().plan.has_value(); }));
    bool finished = false;
    QObject::connect(controller, &CleanupController::runFinished, controller, [&] { finished = true; });
    trash->hold(true);
    sheet->findChild<QPushButton*>(QStringLiteral("moveToTrash"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return trash->held() == 1; }));

    // Another question waits for this sheet; closing it lets that one show while the run goes on.
    window.content().requestMissing({library});
    window.drain();
    EXPECT_EQ(openOne<MissingFilesSheet>(window), nullptr);
    ASSERT_EQ(openOne<FreeUpSpaceSheet>(window), sheet);
    sheet->findChild<QPushButton*>(QStringLiteral("close"))->click();
    window.drain();
    EXPECT_EQ(openOne<FreeUpSpaceSheet>(window), nullptr);
    EXPECT_FALSE(window.content().state().cleanupLib.has_value());
    EXPECT_FALSE(finished);
    EXPECT_TRUE(test::waitUntil([&] { return openOne<MissingFilesSheet>(window) != nullptr; }));

    trash->hold(false);
    trash->releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    // Closed and idle, the work goes too.
    EXPECT_TRUE(test::waitUntil([&] { return controller.isNull(); }));
    openOne<MissingFilesSheet>(window)->reject();
    window.drain();
}

TEST(SheetsOverTheWindowTest, missingFilesOpensOverTheWindowAsksThroughItsPromptsAndClearsItsRequest) {
    MainWindowHarness window(QStringLiteral("missing-window"));
    window.create();
    const QString studio = window.plugDrive(QStringLiteral("Studio"));
    fixtures::LibraryBuilder builder(QStringLiteral("Film"));
    builder.event(QStringLiteral("Day 1"))
        .mediaLink(QStringLiteral("B.mov"), QStringLiteral("/Volumes/Field/B.mov"));
    const LibraryInfo film = CatalogSeeding::addRead(window.catalog(), builder.write(studio));
    window.show();
    window.prompts->questions.clear();

    window.content().requestMissing({film});
    window.drain();
    MissingFilesSheet* sheet = openOne<MissingFilesSheet>(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(window.content().state().missingRequest.has_value());
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->controller()->state().loading; }));
    EXPECT_EQ(sheet->controller()->state().all.size(), 1);

    // The window's prompts answer the sheet's folder chooser.
    window.prompts->folders = {std::nullopt};
    sheet->findChild<QPushButton*>(QStringLiteral("addFolder"))->click();
    EXPECT_EQ(window.prompts->folderChoices.size(), 1);

    QTest::keyClick(sheet, Qt::Key_Escape);
    window.drain();
    EXPECT_EQ(openOne<MissingFilesSheet>(window), nullptr);
    EXPECT_FALSE(window.content().state().missingRequest.has_value());
    workPool()->waitForDone();
    window.drain();
}

TEST(SheetsOverTheWindowTest, eachUpdateRequestOpensAFreshSheetAndClosingItClearsTheRequest) {
    test::MainWindowHarness window(QStringLiteral("update-sheet-window"));
    window.start();
    const QString drive = window.plugDrive(QStringLiteral("Work"));
    const LibraryInfo alpha = test::libraryRecord(drive + "/Alpha.fcpbundle", QStringLiteral("Work"));
    window.catalog().seed({.libraries = QList<LibraryInfo>{alpha}});
    const auto openSheet = [&] { return openOne<UpdateSheet>(window); };

    window.content().requestUpdate({alpha});
    window.drain();
    QPointer<UpdateSheet> first = openSheet();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    // The window's prompts answer the sheet's chooser.
    window.prompts->oneFolder = {std::nullopt};
    first->findChild<QPushButton*>(QStringLiteral("choose"))->click();
    EXPECT_EQ(window.prompts->oneFolderChoices.size(), 1);
    first->findChild<QCheckBox*>(QStringLiteral("practice"))->click();
    ASSERT_TRUE(window.content().state().updateRequest.has_value());

    first->findChild<QPushButton*>(QStringLiteral("firstButton"))->click();
    window.drain();
    EXPECT_FALSE(window.content().state().updateRequest.has_value());
    EXPECT_TRUE(first.isNull()) << "the sheet goes with its updater";

    window.content().requestUpdate({alpha});
    window.drain();
    UpdateSheet* second = openSheet();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->findChild<QCheckBox*>(QStringLiteral("practice"))->isChecked())
        << "choices start anew";
    EXPECT_TRUE(second->updater().items().isEmpty());
    QTest::keyClick(second, Qt::Key_Escape);
    window.drain();
    EXPECT_FALSE(window.content().state().updateRequest.has_value());
}

} // namespace
