#include "Support/ParallelChunks.h"

#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

using namespace pellimor;

// Sorted in pieces and merged back and forth between two lists, items come out in std::sort's
// order, in the list given, at every size around the pieces' edges: too few items for pieces,
// pieces of two items, and a last piece short or missing.
TEST(SortInPieces, GivesStdSortsOrderAtEverySize) {
    std::mt19937 random(7);
    for (const size_t size : {0, 1, 2, 31, 32, 33, 47, 64, 100, 257, 1000, 4097, 65537, 300001}) {
        // Many equal first halves, every pair distinct.
        std::vector<std::pair<qint64, quint32>> pairs(size);
        for (size_t i = 0; i < size; ++i)
            pairs[i] = {qint64(random() % 1000), quint32(i)};
        std::shuffle(pairs.begin(), pairs.end(), random);
        std::vector<std::pair<qint64, quint32>> expected = pairs;
        std::sort(expected.begin(), expected.end());
        sortInPieces(pairs, std::less<>());
        EXPECT_EQ(pairs, expected) << size << " pairs";

        std::vector<quint32> order(size);
        std::iota(order.begin(), order.end(), quint32(0));
        std::shuffle(order.begin(), order.end(), random);
        sortInPieces(order, [](quint32 a, quint32 b) { return a > b; });
        std::vector<quint32> descending(size);
        std::iota(descending.rbegin(), descending.rend(), quint32(0));
        EXPECT_EQ(order, descending) << size << " positions";
    }
}
