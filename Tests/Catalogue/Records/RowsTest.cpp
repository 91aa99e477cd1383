#include "Catalogue/Records/LibraryRow.h"

#include <QList>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

using namespace pellimor;

namespace {

LibraryRow withPlugins(qint64 missing, qint64 partial) {
    LibraryRow row;
    row.missingPlugins = missing;
    row.partialPlugins = partial;
    return row;
}

// The "Plug-ins missing" column sorts by this key: a library missing more packs ranks above one
// missing fewer, however many packs either has only partly installed (up to the 999 the key
// leaves room for); among libraries missing as many, more partly installed packs rank higher;
// and a library with no problem ranks lowest.
TEST(LibraryRow, PluginProblemsRankMissingPacksBeforePartlyInstalledOnes) {
    const QList<std::pair<qint64, qint64>> ascending{{0, 0}, {0, 1},   {0, 999}, {1, 0},
                                                     {1, 5}, {1, 999}, {2, 0},   {40, 3}};
    for (qsizetype i = 0; i + 1 < ascending.size(); ++i) {
        const auto [missing, partial] = ascending.at(i);
        const auto [nextMissing, nextPartial] = ascending.at(i + 1);
        EXPECT_LT(withPlugins(missing, partial).pluginProblems(),
                  withPlugins(nextMissing, nextPartial).pluginProblems())
            << missing << "/" << partial << " against " << nextMissing << "/" << nextPartial;
    }

    // Sorted by the key, any order of the rows comes out in that order.
    QList<LibraryRow> rows;
    for (auto it = ascending.crbegin(); it != ascending.crend(); ++it)
        rows.append(withPlugins(it->first, it->second));
    std::swap(rows[1], rows[5]);
    std::stable_sort(rows.begin(), rows.end(), [](const LibraryRow& a, const LibraryRow& b) {
        return a.pluginProblems() < b.pluginProblems();
    });
    QList<std::pair<qint64, qint64>> sorted;
    for (const LibraryRow& row : rows)
        sorted.append({row.missingPlugins, row.partialPlugins});
    EXPECT_EQ(sorted, ascending);

    // The same counts rank alike, and no problem at all is nothing to rank.
    EXPECT_EQ(withPlugins(3, 7).pluginProblems(), withPlugins(3, 7).pluginProblems());
    EXPECT_EQ(withPlugins(0, 0).pluginProblems(), 0);
}

} // namespace
