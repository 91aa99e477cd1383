// The sheets over the main window on an editor's screens, offscreen: on each of the usual
// screen sizes, with and without "Larger Text", each sheet lies inside the screen and over its
// window, its buttons stay in view (what does not fit scrolls), and nothing in it is cut
// without an ellipsis. Each size runs in a child process with a screen of that size.

#include "App/AppSettings.h"
#include "FinalCut/Views/UpdateSheet.h"
#include "FreeUpSpace/CleanupController.h"
#include "FreeUpSpace/Views/FreeUpSpaceSheet.h"
#include "MissingFiles/MissingFilesController.h"
#include "MissingFiles/Views/MissingFilesSheet.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/FakeFinalCutApp.h"
#include "Tests/Fakes/FakeTrash.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"
#include "Widgets/GrowToFit.h"

#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <functional>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;
using test::MainWindowHarness;
namespace layout = pellimor::test::layout;

namespace {

// The main window as an editor has it: most of the screen, a little in from its corner.
void placeWindow(MainWindowHarness& window) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* main = window.content().window();
    main->resize(room.size() * 7 / 8);
    main->move(room.topLeft() + QPoint(room.width() / 16, room.height() / 32));
    window.settle();
}

// The one visible sheet of type `Sheet` over the window, once it has settled.
template <typename Sheet> Sheet* openSheet(MainWindowHarness& window) {
    Sheet* found = nullptr;
    CatalogTestEnv::waitUntil([&] {
        for (Sheet* sheet : window.content().window()->findChildren<Sheet*>())
            if (sheet->isVisible())
                found = sheet;
        return found != nullptr;
    });
    window.settle(100);
    return found;
}

// What is wrong with `sheet` on this screen: outside the screen, away from its window, a
// button out of view, or a text cut.
void expectFits(QDialog* sheet, const QStringList& buttons, const QString& what) {
    ASSERT_NE(sheet, nullptr) << what.toStdString();
    const QRect room = sheet->screen()->availableGeometry();
    const QRect frame = sheet->frameGeometry();
    EXPECT_TRUE(room.contains(frame))
        << what.toStdString() << ": sheet " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height() << " on a " << room.width() << "x" << room.height() << " screen";
    const QRect over = sheet->parentWidget()->window()->frameGeometry();
    EXPECT_TRUE(over.intersects(frame)) << what.toStdString() << ": the sheet is not over its window";
    for (const QString& name : buttons) {
        const auto* button = sheet->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isVisible()) << what.toStdString() << ": " << name.toStdString();
        const QRect inSheet(button->mapTo(sheet, QPoint(0, 0)), button->size());
        EXPECT_TRUE(sheet->rect().contains(inSheet))
            << what.toStdString() << ": " << name.toStdString() << " lies outside its sheet at "
            << inSheet.y() << " of " << sheet->height();
    }
    const QList<layout::Finding> found = layout::check(sheet);
    EXPECT_TRUE(found.isEmpty()) << what.toStdString() << layout::describe(found).toStdString();
    layout::keepPicture(sheet->parentWidget()->window(), what + QStringLiteral(" window"));
    layout::keepPicture(sheet, what);
}

QString scaleName(bool larger) {
    return larger ? QStringLiteral(" with Larger Text") : QString();
}

// Opens a sheet of type `Sheet` with `open` at both text sizes, waits until `ready` says it
// shows what it is opened for, and checks that it fits with `buttons` in view.
template <typename Sheet>
void expectFitsAtBothSizes(MainWindowHarness& window, const std::function<void()>& open,
                           const std::function<bool(Sheet*)>& ready, const QStringList& buttons,
                           const QString& what) {
    for (const bool larger : {false, true}) {
        AppSettings::setComfortable(larger);
        window.settle();
        open();
        auto* sheet = openSheet<Sheet>(window);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(CatalogTestEnv::waitUntil([&] { return ready(sheet); }));
        window.settle(100);
        expectFits(sheet, buttons, what + scaleName(larger));
        sheet->reject();
        window.settle();
    }
    AppSettings::setComfortable(false);
}

TEST(SheetsFitScreenTest, freeUpSpaceWithManyBlockers) {
    if (!layout::inScreenChild())
        return layout::atScreenSizes(QStringLiteral("SheetsFitScreenTest.freeUpSpaceWithManyBlockers"));
    MainWindowHarness window(QStringLiteral("sheets-fit-cleanup"));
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
    const LibraryInfo library = CatalogSeeding::addRead(window.catalog(), film.write(drive));
    placeWindow(window);

    expectFitsAtBothSizes<FreeUpSpaceSheet>(
        window, [&] { window.content().requestCleanup(library); },
        [](FreeUpSpaceSheet* sheet) {
            const CleanupSheetState& state = sheet->controller()->state();
            return !state.planning && state.plan && state.plan->blockers.size() >= 4;
        },
        {QStringLiteral("close"), QStringLiteral("askPermanent"), QStringLiteral("moveToTrash")},
        QStringLiteral("free up space"));
    workPool()->waitForDone();
    window.settle();
}

TEST(SheetsFitScreenTest, missingFiles) {
    if (!layout::inScreenChild())
        return layout::atScreenSizes(QStringLiteral("SheetsFitScreenTest.missingFiles"));
    MainWindowHarness window(QStringLiteral("sheets-fit-missing"));
    window.create();
    const QString studio = window.plugDrive(QStringLiteral("Studio"));
    fixtures::LibraryBuilder builder(QStringLiteral("Film"));
    fixtures::LibraryBuilder::Event& event = builder.event(QStringLiteral("Day 1"));
    for (const char* target : {"/Volumes/Field/Shoot/Card 1/A001.mov", "/Volumes/Field/B.mov"})
        event.mediaLink(QFileInfo(QString::fromLatin1(target)).fileName(), QString::fromLatin1(target));
    const LibraryInfo library = CatalogSeeding::addRead(window.catalog(), builder.write(studio));
    window.show();
    window.prompts->questions.clear();
    placeWindow(window);

    expectFitsAtBothSizes<MissingFilesSheet>(
        window, [&] { window.content().requestMissing({library}); },
        [](MissingFilesSheet* sheet) { return !sheet->controller()->state().loading; },
        {QStringLiteral("close"), QStringLiteral("saveList")}, QStringLiteral("missing files"));
    workPool()->waitForDone();
    window.settle();
}

TEST(SheetsFitScreenTest, updateLibraries) {
    if (!layout::inScreenChild())
        return layout::atScreenSizes(QStringLiteral("SheetsFitScreenTest.updateLibraries"));
    MainWindowHarness window(QStringLiteral("sheets-fit-update"));
    window.create();
    const QString studio = window.plugDrive(QStringLiteral("Studio"));
    QList<LibraryInfo> libraries;
    for (int i = 1; i <= 12; ++i)
        libraries.append(CatalogSeeding::addRead(
            window.catalog(), test::writeLibrary(studio, QStringLiteral("Season %1 Conform Master").arg(i))));
    window.show();
    window.prompts->questions.clear();
    placeWindow(window);

    expectFitsAtBothSizes<UpdateSheet>(
        window, [&] { window.content().requestUpdate(libraries); }, [](UpdateSheet*) { return true; },
        {QStringLiteral("firstButton")}, QStringLiteral("update"));
}

// Where a sheet goes: over its window, inside the screen, never larger than the screen.
TEST(SheetsFitScreenTest, aSheetIsPlacedOverItsWindowInsideTheRoom) {
    const QRect room(0, 30, 1280, 770);
    struct Case {
        const char* what;
        QSize size;
        QRect window;
        QRect placed;
    };
    const Case cases[] = {
        {"centred across the window, from its top", {600, 400}, {100, 80, 1000, 700}, {300, 80, 600, 400}},
        {"taller than the room below the window's top: moved up",
         {600, 740},
         {100, 80, 1000, 700},
         {300, 60, 600, 740}},
        {"taller than the room: as tall as the room, at its top",
         {746, 920},
         {100, 80, 1000, 700},
         {227, 30, 746, 770}},
        {"wider than the room: as wide, at its left", {1400, 500}, {100, 80, 1000, 700}, {0, 80, 1280, 500}},
        {"a window hanging off the right: kept inside",
         {600, 400},
         {1000, 80, 800, 600},
         {680, 80, 600, 400}},
        {"a window above the room: brought down into it",
         {600, 400},
         {100, -200, 1000, 700},
         {300, 30, 600, 400}},
        {"no window: centred in the room", {600, 400}, {}, {340, 215, 600, 400}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeSheet(c.size, c.window, room), c.placed) << c.what;
}

} // namespace
