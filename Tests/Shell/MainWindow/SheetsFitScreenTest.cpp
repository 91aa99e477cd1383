// Where a sheet goes on an editor's screen: over its window, inside the screen, never larger
// than the screen. Each sheet's fit on the usual screens is its own test's (Tests/<Tool>/Views).

#include "Widgets/GrowToFit.h"

#include <QRect>
#include <QSize>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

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
