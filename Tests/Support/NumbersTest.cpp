/*
 * Checks the byte-count texts, saturating sums and shortest double texts of Support/Numbers.h
 * against tables of inputs and expected results. Each row is checked in a loop that prints its
 * input on failure. The last test draws pseudo-random sizes to show that the predicted length of a
 * size's text equals that text's length, at every unit edge and rounding.
 */
#include "Support/Numbers.h"

#include <QList>
#include <QPair>
#include <QString>
#include <gtest/gtest.h>
#include <limits>

using namespace pellimor;

// Each unit is 1000 of the one below. Worked: 1499 is 1.499 KB and rounds to 1 KB, while 999'500
// is 999.5 KB, rounds to 1000 KB and so reads 1 MB. The minimum qint64 has no positive qint64
// counterpart, yet it must read as the maximum's text with a minus sign.
TEST(ByteCount, FileStyleTable) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        // Kilobytes: whole numbers, rounded half up.
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        // Rounding up to 1000 of a unit moves to the next unit.
        {999'500, "1 MB"},
        {999'999, "1 MB"},
        // Megabytes: one decimal, trailing zero dropped.
        {1'000'000, "1 MB"},
        {1'049'999, "1 MB"},
        {1'050'000, "1.1 MB"},
        {1'500'000, "1.5 MB"},
        {999'949'999, "999.9 MB"},
        {999'950'000, "1 GB"},
        // Gigabytes and up: two decimals, trailing zeros dropped.
        {1'000'000'000, "1 GB"},
        {2'250'000'000, "2.25 GB"},
        {2'300'000'000, "2.3 GB"},
        {2'304'999'999, "2.3 GB"},
        {2'305'000'000, "2.31 GB"},
        {999'995'000'000, "1 TB"},
        {1'234'567'890'123, "1.23 TB"},
        {5'000'000'000'000'000, "5 PB"},
        {1'000'000'000'000'000'000, "1 EB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
        // Negative counts: a minus sign, then the same rule.
        {-1, "-1 byte"},
        {-1500, "-2 KB"},
        {-2'250'000'000, "-2.25 GB"},
        {std::numeric_limits<qint64>::min(), "-9.22 EB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByteCount::file(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

namespace {
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
} // namespace

// Each pair is summed in both orders. Worked: kMax / 2 + 1 added to itself is kMax + 1, one past
// the top, and is held at kMax. kMax plus kMin cannot overflow and gives exactly -1.
TEST(ByteSum, addsExactlyUntilTheRangeEndsThenStaysAtItsEdge) {
    struct Case {
        qint64 a;
        qint64 b;
        qint64 expected;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1'000, 2'000, 3'000},
        {-5, 3, -2},
        {kMax - 1, 1, kMax},
        {kMax, 1, kMax},
        {kMax, kMax, kMax},
        {kMax / 2 + 1, kMax / 2 + 1, kMax},
        {kMin, -1, kMin},
        {kMin, kMin, kMin},
        {kMax, kMin, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteSum::saturatingAdd(c.a, c.b), c.expected) << c.a << " + " << c.b;
        EXPECT_EQ(ByteSum::saturatingAdd(c.b, c.a), c.expected) << c.b << " + " << c.a;
    }
}

// kMax - 10 + 5 + 5 lands exactly on kMax, while kMax - 10 + 6 + 5 would be one over and is held
// there. The static_assert shows that saturatingSum runs at compile time.
TEST(ByteSum, sumsOfThreeSizesNearTheTopAreFull) {
    EXPECT_EQ(ByteSum::saturatingSum({}), 0);
    EXPECT_EQ(ByteSum::saturatingSum({1, 2, 3}), 6);
    EXPECT_EQ(ByteSum::saturatingSum({kMax - 10, 5, 5}), kMax);
    EXPECT_EQ(ByteSum::saturatingSum({kMax - 10, 6, 5}), kMax);
    EXPECT_EQ(ByteSum::saturatingSum({kMax, kMax, kMax}), kMax);
    static_assert(ByteSum::saturatingSum({kMax, 1}) == kMax);
}

// Whole numbers keep a ".0". 1e16 and 1e-05 switch to exponent form, while 9007199254740991.0 and
// 0.0001 stay plain.
TEST(ShortestDouble, KeepsEveryDigitAndAlwaysShowsAFraction) {
    const QList<QPair<double, QString>> cases = {
        {0.25, "0.25"},
        {3.0, "3.0"},
        {0.0, "0.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.3 * 13, "16.900000000000002"},
        {1.3 * 22, "28.6"},
        {1733650000.25, "1733650000.25"},
        {1733650000.0, "1733650000.0"},
        {1700000000.0, "1700000000.0"},
        {9007199254740991.0, "9007199254740991.0"},
        {1e16, "1e+16"},
        {0.0001, "0.0001"},
        {1e-05, "1e-05"},
        {0.000123456789, "0.000123456789"},
        {-2.0, "-2.0"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(shortestDouble(value), text);
        EXPECT_EQ(shortestDouble(value).toDouble(), value) << "reads back to the same double";
    }
}

// The widths of a column of sizes are found by length before any text is made: the length must
// be the text's, at every unit's edges and rounding.
TEST(ByteCount, FileLengthIsTheTextsLength) {
    QList<qint64> values{0,
                         1,
                         2,
                         999,
                         1000,
                         1499,
                         1500,
                         999'499,
                         999'500,
                         999'999,
                         1'000'000,
                         1'050'000,
                         1'250'000,
                         9'999'999,
                         999'950'000,
                         1'000'000'000,
                         1'010'000'000,
                         1'100'000'000,
                         123'456'789'012,
                         999'995'000'000'000'000,
                         std::numeric_limits<qint64>::max(),
                         -1,
                         -1500,
                         std::numeric_limits<qint64>::min()};
    // A xorshift generator from a fixed seed, so each run tests the same values.
    quint64 next = 88172645463325252ULL;
    for (int i = 0; i < 2000; ++i) {
        next ^= next << 13;
        next ^= next >> 7;
        next ^= next << 17;
        // Shifting right by next % 60 bits spreads the sizes from 64 bits down to a few.
        // Unshifted, a set top bit makes the cast negative.
        values.append(qint64(next >> (next % 60)));
    }
    for (const qint64 value : values)
        EXPECT_EQ(ByteCount::fileLength(value), ByteCount::file(value).size()) << value;
}
