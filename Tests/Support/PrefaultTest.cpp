#include "Support/Prefault.h"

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
