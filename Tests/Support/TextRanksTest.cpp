// Texts ranked once so that tables sort by numbers: the ranks must order exactly as the file
// manager's comparison does, ties included, whether the texts are few (compared directly) or
// many (compared through collation keys).

#include "Support/TextRanks.h"

#include "Support/Text.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

using namespace pellimor;

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

// Texts where a plain comparison goes wrong: numbers by value, letter case, composed and
// decomposed accents, leading zeros, repeats and the empty text.
QStringList awkwardTexts() {
    return {QStringLiteral("Event 10"),
            QStringLiteral("Event 2"),
            QStringLiteral("event 2"),
            QStringLiteral("Event 02"),
            QStringLiteral("Caf\u00E9"),
            QStringLiteral("Cafe\u0301"),
            QStringLiteral("cafe"),
            QStringLiteral("Zebra"),
            QStringLiteral("apple"),
            QStringLiteral("Apple"),
            QString(),
            QStringLiteral("\u00C4rger"),
            QStringLiteral("10"),
            QStringLiteral("9"),
            QStringLiteral("Clip"),
            QStringLiteral("Clip"),
            QStringLiteral("Take 2 v10"),
            QStringLiteral("Take 2 v9")};
}

} // namespace

TEST(TextRanksTest, RanksOrderAsTheComparisonDoesTiesIncluded) {
    const QStringList few = awkwardTexts();
    QStringList many = few;
    // Enough distinct texts that the ranks come from collation keys.
    for (int i = 0; i < 400; ++i)
        many.append(QStringLiteral("%1 Take %2")
                        .arg(i % 3 ? QStringLiteral("shoot") : QStringLiteral("Shoot"))
                        .arg((i * 37) % 401));
    for (const QStringList& texts : {few, many}) {
        SCOPED_TRACE(texts.size());
        const QList<int> ranks = TextRanks::of(texts);
        ASSERT_EQ(ranks.size(), texts.size());
        // Every awkward text against every text.
        for (qsizetype i = 0; i < few.size(); ++i) {
            for (qsizetype j = 0; j < texts.size(); ++j)
                EXPECT_EQ(sign(ranks[i] - ranks[j]), sign(TextCompare::localizedStandard(texts[i], texts[j])))
                    << texts[i].toStdString() << " / " << texts[j].toStdString();
        }
        // The order by rank is the comparison's order, and equal neighbours are exactly the
        // texts it calls the same.
        std::vector<qsizetype> byRank(size_t(texts.size()));
        std::iota(byRank.begin(), byRank.end(), qsizetype(0));
        std::stable_sort(byRank.begin(), byRank.end(),
                         [&](qsizetype a, qsizetype b) { return ranks[a] < ranks[b]; });
        QStringList sorted = texts;
        std::stable_sort(sorted.begin(), sorted.end(), TextCompare::lessThan);
        QStringList ranked;
        for (const qsizetype i : byRank)
            ranked.append(texts[i]);
        EXPECT_EQ(ranked, sorted);
        for (size_t k = 1; k < byRank.size(); ++k) {
            const qsizetype a = byRank[k - 1];
            const qsizetype b = byRank[k];
            EXPECT_EQ(ranks[a] == ranks[b], TextCompare::localizedStandard(texts[a], texts[b]) == 0)
                << texts[a].toStdString() << " / " << texts[b].toStdString();
        }
    }
}

TEST(TextRanksTest, AStoppedRankingGivesNothing) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(TextRanks::of(awkwardTexts(), stop.get_token()).isEmpty());
    EXPECT_TRUE(TextRanks::of({}).isEmpty());
}

// A large table's column is ranked on several threads: by shards of its texts, and with many
// distinct texts, their keys too. The ranks are the same as ranking on one thread.
TEST(TextRanksTest, RankingOnSeveralThreadsGivesTheSameRanks) {
    QStringList texts;
    const QStringList awkward = awkwardTexts();
    for (int i = 0; i < 40000; ++i) {
        if (i % 5 == 0)
            texts.append(awkward.at(i % awkward.size()));
        else if (i % 5 == 1)
            texts.append(QStringLiteral("Drive %1").arg(i % 7));
        else
            texts.append(QStringLiteral("%1 Take %2")
                             .arg(i % 3 ? QStringLiteral("shoot") : QStringLiteral("Shoot"))
                             .arg(i));
    }
    const QList<int> alone = TextRanks::of(texts);
    ASSERT_EQ(alone.size(), texts.size());
    EXPECT_EQ(TextRanks::of(texts, {}, true), alone);
}
