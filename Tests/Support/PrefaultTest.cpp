#include "Support/Prefault.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace pellimor;

// Making pages ready must never change what they hold: neither rows already written into the
// range nor the memory around it, whose first and last pages are shared, nor fresh memory,
// which must read as zeros where the allocation promised them.
TEST(Prefault, LeavesWhatTheMemoryHolds) {
    const size_t size = Prefault::kWorthIt * 3;
    std::vector<std::uint8_t> written(size);
    for (size_t i = 0; i < size; ++i)
        written[i] = std::uint8_t(i * 31 + 7);
    const std::vector<std::uint8_t> before = written;
    // An unaligned range in the middle: the pages at its ends hold bytes outside it.
    Prefault::forWriting(written.data() + 123, size - 4567);
    EXPECT_TRUE(written == before);

    const std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[size]());
    Prefault::forWriting(fresh.get(), size);
    const std::vector<std::uint8_t> zeros(size, 0);
    EXPECT_EQ(std::memcmp(fresh.get(), zeros.data(), size), 0);

    // Too small to be worth it, or nothing at all: nothing happens.
    Prefault::forWriting(written.data(), 4096);
    Prefault::forWriting(nullptr, size);
    EXPECT_TRUE(written == before);
}

// A vector made ready is the vector asked for: its size, every item value-initialised.
TEST(Prefault, MadeVectorsAreValueInitialised) {
    for (const size_t count : {size_t(0), size_t(3), Prefault::kWorthIt / sizeof(quint64) * 2 + 5}) {
        const std::vector<quint64> made = Prefault::madeVector<quint64>(count);
        EXPECT_EQ(made.size(), count);
        EXPECT_TRUE(std::all_of(made.cbegin(), made.cend(), [](quint64 item) { return item == 0; })) << count;
    }
}
