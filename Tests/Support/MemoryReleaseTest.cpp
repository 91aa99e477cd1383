#include "Support/MemoryRelease.h"

#include "Tests/Harness/Wait.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace pellimor;

// Large drops one after another (a search typed on, each result replacing the last) hand their
// pages back once, after they have settled, rather than after each; middling drops add up to a
// large one.
TEST(MemoryRelease, DropsInARowAreReturnedOnceTheySettle) {
    test::drain();
    const qint64 before = MemoryRelease::releaseCount();
    QElapsedTimer lastDrop;
    lastDrop.start();
    for (int i = 0; i < 3; ++i) {
        MemoryRelease::afterDrop(MemoryRelease::kLargeDrop);
        MemoryRelease::afterDrop(MemoryRelease::kLargeDrop / 2);
        MemoryRelease::afterDrop(MemoryRelease::kLargeDrop / 2);
        test::drain();
        lastDrop.restart();
    }
    ASSERT_TRUE(test::waitUntil([&] { return MemoryRelease::releaseCount() > before; }, "the release"));
    EXPECT_GE(lastDrop.elapsed(), MemoryRelease::kSettle.count() * 9 / 10);
    test::drain();
    EXPECT_EQ(MemoryRelease::releaseCount(), before + 1);

    // The next drops are returned in the same way.
    MemoryRelease::afterDrop(1);
    MemoryRelease::afterDrop(MemoryRelease::kLargeDrop);
    ASSERT_TRUE(test::waitUntil([&] { return MemoryRelease::releaseCount() > before + 1; }, "the release"));
    test::drain();
    EXPECT_EQ(MemoryRelease::releaseCount(), before + 2);
}
