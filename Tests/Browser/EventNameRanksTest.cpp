#include "Browser/EventNameRanks.h"

#include "Tests/Browser/SearchEngineFixtures.h"

#include <gtest/gtest.h>

using namespace pellimor;

namespace {

LibraryInfo libraryOf(const QString& path, const QStringList& names) {
    LibraryInfo library = test::search::library(path, path);
    for (const QString& name : names)
        library.events.append(test::search::event(name));
    return library;
}

// The names in the order their ranks give, equal ranks joined by "=".
QString orderOf(const LibraryInfo& library, EventNameRanks& kept) {
    std::vector<int> ranks{7}; // left from another library
    kept.of(library, ranks);
    EXPECT_EQ(qsizetype(ranks.size()), library.events.size());
    std::vector<int> order(ranks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return ranks[size_t(a)] < ranks[size_t(b)]; });
    QString text;
    for (size_t at = 0; at < order.size(); ++at) {
        if (at > 0)
            text += ranks[size_t(order[at])] == ranks[size_t(order[at - 1])] ? u'=' : u' ';
        text += library.events.at(order[at]).name;
    }
    return text;
}

} // namespace

TEST(EventNameRanks, SiblingsRankAsTheFileManagerSortsThem) {
    struct Case {
        QStringList names;
        const char* order;
    };
    const std::vector<Case> cases{
        {{QStringLiteral("Day 10"), QStringLiteral("Day 2"), QStringLiteral("Day 1")}, "Day 1 Day 2 Day 10"},
        {{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("B")}, "A b B"},
        {{QStringLiteral("Shoot"), QStringLiteral("Shoot")}, "Shoot=Shoot"},
        {{QStringLiteral("Solo")}, "Solo"},
        {{}, ""},
    };
    EventNameRanks ranks;
    for (size_t i = 0; i < cases.size(); ++i) {
        const LibraryInfo library = libraryOf(QStringLiteral("/V/L%1.fcpbundle").arg(i), cases[i].names);
        EXPECT_EQ(orderOf(library, ranks), QString::fromUtf8(cases[i].order)) << i;
    }
}

TEST(EventNameRanks, ARecordWhoseEventsChangedIsRankedAgainAndItsOldEventsLetGo) {
    EventNameRanks ranks;
    const QString path = QStringLiteral("/V/A.fcpbundle");
    LibraryInfo library = libraryOf(path, {QStringLiteral("B"), QStringLiteral("A")});
    EXPECT_EQ(orderOf(library, ranks), QStringLiteral("A B"));
    const LibraryInfo copy = library; // the same record, held elsewhere
    EXPECT_EQ(orderOf(copy, ranks), QStringLiteral("A B"));
    EXPECT_EQ(ranks.size(), 1);

    // Renamed in place by the catalogue: its list leaves the one ranked.
    library.events[0].name = QStringLiteral("C");
    EXPECT_EQ(orderOf(library, ranks), QStringLiteral("A C"));
    EXPECT_EQ(ranks.size(), 1);

    // Changed again and not laid out since: the ranks let go of the events they hold.
    const QList<EventInfo> ranked = library.events;
    library.events.removeLast();
    EXPECT_FALSE(ranked.isDetached());
    const LibraryInfo unchanged = libraryOf(QStringLiteral("/V/B.fcpbundle"), {QStringLiteral("X")});
    orderOf(unchanged, ranks);
    ranks.forgetChanged({library, unchanged});
    EXPECT_EQ(ranks.size(), 1);
    EXPECT_TRUE(ranked.isDetached());

    // Far more kept than the list holds (libraries gone from it): all are let go.
    for (int i = 0; i < 1100; ++i)
        orderOf(libraryOf(QStringLiteral("/V/Gone %1.fcpbundle").arg(i), {QStringLiteral("E")}), ranks);
    ranks.forgetChanged({unchanged});
    EXPECT_EQ(ranks.size(), 0);
}

// Many libraries first laid out are ranked together; each library's ranks are the ones it
// would have on its own.
TEST(EventNameRanks, LibrariesRankedTogetherRankAsEachOnItsOwn) {
    const QStringList pool{QStringLiteral("Day 10"), QStringLiteral("Day 2"),  QStringLiteral("day 2"),
                           QStringLiteral("B-Roll"), QStringLiteral("b-roll"), QStringLiteral("Interviews"),
                           QStringLiteral("Émile"),  QStringLiteral("Emile"),  QStringLiteral("Day 1")};
    QList<LibraryInfo> libraries;
    for (int i = 0; i < 300; ++i) {
        QStringList names;
        for (int e = 0; e < 2 + i % 7; ++e)
            names.append(pool.at((i * 5 + e * 3) % pool.size()));
        libraries.append(libraryOf(QStringLiteral("/V/L%1.fcpbundle").arg(i), names));
    }
    std::vector<const LibraryInfo*> pointed;
    for (const LibraryInfo& library : std::as_const(libraries))
        pointed.push_back(&library);
    EventNameRanks together;
    together.prepare(pointed);
    EXPECT_EQ(together.size(), libraries.size());
    EventNameRanks alone;
    for (const LibraryInfo& library : std::as_const(libraries))
        EXPECT_EQ(orderOf(library, together), orderOf(library, alone)) << library.path.toStdString();
    // A few not kept are left to be ranked as they are asked for.
    EventNameRanks few;
    few.prepare({pointed.begin(), pointed.begin() + 3});
    EXPECT_EQ(few.size(), 0);
}
