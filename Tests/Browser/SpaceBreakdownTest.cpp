/*
 * Checks how a library's bytes are split by kind. The rows sum each kind over the events, leave
 * out empty kinds and show the bytes, while the bar and the caption cover only the generated
 * kinds: proxy, optimized and render. Cases cover a mixed library, libraries with nothing
 * generated, and sums that would pass the largest qint64.
 */
#include "Browser/SpaceBreakdown.h"

#include "Support/Numbers.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <limits>

using namespace pellimor;

namespace {

// The largest qint64, used so that every sum would overflow if added plainly.
constexpr qint64 kTop = std::numeric_limits<qint64>::max();
constexpr qint64 GB = 1'000'000'000;

// Reduces rows to their shown text so whole lists can be compared at once.
QStringList texts(const QList<SpaceBreakdown::Row>& rows) {
    QStringList shown;
    for (const SpaceBreakdown::Row& row : rows)
        shown.append(row.text());
    return shown;
}

} // namespace

// Worked example: original is 3 GB + 1 GB = 4 GB and proxy is 1 GB + 1 GB = 2 GB. Other is the
// event's 500 plus the library's 1500, which is 2000. Generated is proxy plus render, 2 GB + 7000.
// Optimized is zero, so it gets no row.
TEST(SpaceBreakdown, rowsSumTheEventsAndLeaveOutEmptyKinds) {
    EventInfo a;
    a.name = "A";
    a.originalSize = 3 * GB;
    a.proxySize = GB;
    a.analysisSize = 2000;
    a.otherSize = 500;
    EventInfo b;
    b.name = "B";
    b.originalSize = GB;
    b.proxySize = GB;
    b.renderSize = 7000;
    LibraryInfo l;
    l.extraSize = 1500;
    l.events = {a, b};

    const SpaceBreakdown breakdown = SpaceBreakdown::of(l);
    EXPECT_EQ(texts(breakdown.rows()),
              (QStringList{"Original media: " + ByteCount::file(4 * GB), "Proxy: " + ByteCount::file(2 * GB),
                           "Render files: " + ByteCount::file(7000), "Analysis: " + ByteCount::file(2000),
                           // The library's own extra bytes count as "Other".
                           "Other: " + ByteCount::file(2000)}));
    EXPECT_EQ(breakdown.all.size(), 6); // every kind, empty ones included, in order
    EXPECT_EQ(breakdown.total, l.totalSize());
    // Analysis and other bytes are not generated, so they stay out of this sum and out of the
    // bar's filled part.
    EXPECT_EQ(breakdown.generated(), 2 * GB + 7000);
    const SizeBar bar = breakdown.bar();
    EXPECT_EQ(bar.optimized, 0);
    EXPECT_EQ(bar.proxy, 2 * GB);
    EXPECT_EQ(bar.render, 7000);
    EXPECT_EQ(bar.total, l.totalSize());
    EXPECT_EQ(bar.subject, "library");
    EXPECT_EQ(breakdown.caption(),
              "The track is this library (" + ByteCount::file(l.totalSize()) + "). The filled part is " +
                  ByteCount::file(2 * GB + 7000) +
                  " of proxy, optimized, and render files. Final Cut can rebuild those.");
}

// When proxy, optimized and render all sum to zero, the caption switches to the empty wording and
// a 200-wide bar fills nothing, whatever the other kinds hold.
TEST(SpaceBreakdown, nothingGeneratedLeavesTheBarEmpty) {
    const QString empty =
        "The bar is empty. This library has no proxy, optimized, or render files left to clear.";
    struct Case {
        const char* what;
        LibraryInfo library;
        QStringList rows;
    };
    LibraryInfo originalOnly;
    EventInfo e;
    e.name = "E";
    e.originalSize = 5 * GB;
    originalOnly.events = {e};
    LibraryInfo noEvents;
    noEvents.extraSize = 4096;
    const Case cases[] = {
        {"only original media", originalOnly, {"Original media: " + ByteCount::file(5 * GB)}},
        {"no events", noEvents, {"Other: " + ByteCount::file(4096)}},
        {"nothing at all", LibraryInfo{}, {}},
    };
    for (const Case& c : cases) {
        const SpaceBreakdown breakdown = SpaceBreakdown::of(c.library);
        EXPECT_EQ(texts(breakdown.rows()), c.rows) << c.what;
        EXPECT_EQ(breakdown.caption(), empty) << c.what;
        EXPECT_EQ(breakdown.bar().widths(200).filled, 0) << c.what;
    }
}

// Two events each at the top on three kinds, plus a top extra size: every sum stops at kTop
// instead of wrapping.
TEST(SpaceBreakdown, sizesNearTheEdgeGiveAFullBarAndNoOverflow) {
    EventInfo huge;
    huge.name = "Huge";
    huge.optimizedSize = kTop;
    huge.proxySize = kTop;
    huge.originalSize = kTop;
    LibraryInfo l;
    l.extraSize = kTop;
    l.events = {huge, huge};

    // The total, each row and the generated sum all read kTop, so the bar fills its whole 300
    // width.
    const SpaceBreakdown breakdown = SpaceBreakdown::of(l);
    EXPECT_EQ(breakdown.total, kTop);
    EXPECT_EQ(breakdown.generated(), kTop);
    for (const SpaceBreakdown::Row& row : breakdown.rows())
        EXPECT_EQ(row.bytes, kTop) << row.label.toStdString();
    EXPECT_EQ(breakdown.bar().widths(300).filled, 300);
    EXPECT_EQ(breakdown.caption(),
              "The track is this library (" + ByteCount::file(kTop) + "). The filled part is " +
                  ByteCount::file(kTop) +
                  " of proxy, optimized, and render files. Final Cut can rebuild those.");
}
