#include "KeyedArchive/BudgetedMemo.h"

#include <gtest/gtest.h>

namespace pellimor::test {
namespace {

const QVariant standIn = QStringLiteral("stand-in");

// An object that decodes to a list of `values` texts: the list plus its elements are
// `values + 1` values of the result. Counts its decodes.
struct FakeObject {
    int values = 0;
    int decodes = 0;

    QVariant decode(BudgetedMemo& memo) {
        ++decodes;
        QVariantList list;
        for (int i = 0; i < values; ++i)
            list.append(memo.counted(QStringLiteral("v%1").arg(i)));
        return memo.counted(list);
    }
};

TEST(BudgetedMemoTest, AnObjectIsDecodedOncePerDepthAndItsReuseCountsItsWholeWeight) {
    BudgetedMemo memo(4, 1000);
    FakeObject object{2};
    const auto decode = [&] { return object.decode(memo); };

    const QVariant first = memo.once(7, 1, standIn, decode);
    EXPECT_EQ(object.decodes, 1);
    EXPECT_EQ(memo.used(), 3);

    const QVariant again = memo.once(7, 1, standIn, decode);
    EXPECT_EQ(object.decodes, 1) << "a reference at the same depth reuses the result";
    EXPECT_EQ(again, first);
    EXPECT_EQ(memo.used(), 6) << "a reused result counts as often as it appears";

    memo.once(7, 2, standIn, decode);
    EXPECT_EQ(object.decodes, 2) << "at another depth the object is decoded again";
    memo.once(8, 1, standIn, decode);
    EXPECT_EQ(object.decodes, 3) << "another object at the same depth is another entry";
    EXPECT_EQ(memo.used(), 12);
}

// An object's weight is everything counted while it was decoded, the objects decoded (or
// reused) inside it included.
TEST(BudgetedMemoTest, TheWeightOfAnObjectIncludesTheObjectsInsideIt) {
    BudgetedMemo memo(4, 1000);
    FakeObject inner{1};
    const auto outer = [&] {
        QVariantList list{memo.once(2, 1, standIn, [&] { return inner.decode(memo); }),
                          memo.once(2, 1, standIn, [&] { return inner.decode(memo); })};
        return memo.counted(list);
    };
    memo.once(1, 0, standIn, outer);
    EXPECT_EQ(memo.used(), 5);
    memo.once(1, 0, standIn, outer);
    EXPECT_EQ(inner.decodes, 1);
    EXPECT_EQ(memo.used(), 10);
}

// A reuse may fill the budget to the last value; one that would pass it gives the stand-in,
// counted as one value, and leaves the remembered result for a smaller reuse.
TEST(BudgetedMemoTest, AReuseThatWouldPassTheBudgetGivesTheStandIn) {
    BudgetedMemo memo(4, 9);
    FakeObject big{2};   // weight 3
    FakeObject small{0}; // weight 1
    memo.once(1, 0, standIn, [&] { return big.decode(memo); });
    memo.once(2, 0, standIn, [&] { return small.decode(memo); });
    EXPECT_EQ(memo.used(), 4);

    EXPECT_NE(memo.once(1, 0, standIn, [&] { return big.decode(memo); }), standIn);
    EXPECT_EQ(memo.used(), 7);
    EXPECT_FALSE(memo.exhausted());

    EXPECT_EQ(memo.once(1, 0, standIn, [&] { return big.decode(memo); }), standIn);
    EXPECT_EQ(memo.used(), 8);
    EXPECT_EQ(big.decodes, 1) << "a refused reuse does not decode again";

    EXPECT_EQ(memo.once(2, 0, standIn, [&] { return small.decode(memo); }), QVariant(QVariantList{}));
    EXPECT_EQ(memo.used(), 9);
    EXPECT_TRUE(memo.exhausted());
    EXPECT_EQ(memo.once(2, 0, standIn, [&] { return small.decode(memo); }), standIn);
}

} // namespace
} // namespace pellimor::test
