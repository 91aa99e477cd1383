// Measuring a column's content: which texts are rendered, at what size, and how rows of pills
// add up.

#include "App/ColumnWidths.h"

#include "Tests/Fakes/RecordingMeasurer.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace pellimor;
using test::RecordingMeasurer;
using Weight = TextMeasurer::Weight;

// measure drops empty and repeated texts, keeps at most the four longest by characters as seen,
// not code units, and renders each kept one once, longest first and equal lengths in the order
// they came; the width is the widest result rounded up.
TEST(ColumnWidths, measureRendersOnlyTheFourLongestTextsOnceAndKeepsTheEarlierOfEqualOnes) {
    const QString e = QStringLiteral("e\u0301"); // a decomposed "é": two code units, one character
    struct Case {
        const char* what;
        QStringList texts;
        QStringList rendered; // in the order the kept candidates are measured
        double width;         // at 13 points, scale 1
    };
    // The expected width is the fake measurer's width rounded up, as measure rounds its result.
    const auto w = [](const QString& text) { return std::ceil(RecordingMeasurer::widthOf(text, 13)); };
    const QList<Case> cases = {
        {"nothing", {}, {}, 0},
        {"only empty texts", {"", "", ""}, {}, 0},
        {"one text, rounded up", {"Alpha"}, {"Alpha"}, w("Alpha")},
        {"3, 9, 9, 9, 9: the short one is dropped",
         {"abc", "123456789", "bcdefghij", "cdefghijk", "defghijkl"},
         {"123456789", "bcdefghij", "cdefghijk", "defghijkl"},
         w("123456789")},
        {"a later text of equal length does not replace an earlier one",
         {"123456789", "bcdefghij", "cdefghijk", "defghijkl", "LATERLATE"},
         {"123456789", "bcdefghij", "cdefghijk", "defghijkl"},
         w("123456789")},
        {"a longer later text replaces the last of the shortest",
         {"ab", "cd", "ef", "gh", "ijk"},
         {"ijk", "ab", "cd", "ef"},
         w("ijk")},
        // "e" + accent is one character, the shortest of the five, so "gh" takes its place.
        {"combining marks count once", {e, "ab", "cd", "ef", "gh"}, {"ab", "cd", "ef", "gh"}, w("ab")},
        {"a CR LF pair counts once",
         {"a\r\nb", "abcd", "abce", "abcf", "abcg"},
         {"abcd", "abce", "abcf", "abcg"},
         w("abcd")},
        {"empty texts do not take a place", {"", "x", "", "y"}, {"x", "y"}, w("x")},
        // A column repeats its texts (a library's name on each of its events).
        {"a text takes one place however often it comes",
         {"abcdefghi", "ab", "abcdefghi", "cd", "ef", "abcdefghi", "gh"},
         {"abcdefghi", "ab", "cd", "ef"},
         w("abcdefghi")},
    };
    for (const Case& c : cases) {
        RecordingMeasurer measurer;
        // Scale 1, so the 13 points reach the measurer unchanged.
        const ColumnWidths widths(1.0, measurer);
        EXPECT_EQ(widths.measure(c.texts, 13), c.width) << c.what;
        EXPECT_EQ(measurer.texts(), c.rendered) << c.what;
    }
}

// The measurer is asked for scale × size points, so 1.3 × 13 gives 16.9 and 1.3 × 10 gives 13,
// with the weight passed through as given.
TEST(ColumnWidths, measureScalesTheSizeAndPassesTheWeight) {
    struct Case {
        double scale;
        double size;
        Weight weight;
        double points;
    };
    const Case cases[] = {
        {1.0, 13, Weight::regular, 13.0},
        {1.3, 13, Weight::regular, 16.9},
        {1.3, 10, Weight::semibold, 13.0},
    };
    for (const Case& c : cases) {
        RecordingMeasurer measurer;
        const double width =
            ColumnWidths(c.scale, measurer).measure({QStringLiteral("Size")}, c.size, c.weight);
        // One text, so exactly one render.
        ASSERT_EQ(measurer.rendered.size(), 1);
        EXPECT_NEAR(measurer.rendered[0].points, c.points, 1e-9) << c.scale << " × " << c.size;
        EXPECT_EQ(measurer.rendered[0].weight, c.weight);
        EXPECT_EQ(width, std::ceil(RecordingMeasurer::widthOf(QStringLiteral("Size"), c.points)));
    }
}

// The width is the largest pill count of any row × (gap + padding), plus the widest row's labels
// measured as one text; padding is 10 at scale 1 and 13 at 1.3. For rows {A, BB} and {C} with gap
// 6: 2 × 16 = 32 plus the width of "ABB".
TEST(ColumnWidths, pillsAddEachPillsGapAndPaddingToTheWidestRowOfLabels) {
    // A row's labels are measured joined, at 10 × scale points, and rounded up.
    const auto bold10 = [](const QString& text, double scale) {
        return std::ceil(RecordingMeasurer::widthOf(text, 10 * scale));
    };
    struct Case {
        const char* what;
        QList<QStringList> rows;
        double gap;
        double scale;
        double width;
    };
    const QList<Case> cases = {
        {"no rows", {}, 6, 1.0, 0},
        {"only empty rows", {{}, {}}, 6, 1.0, 0},
        {"two rows", {{"A", "BB"}, {"C"}}, 6, 1.0, 2 * (6 + 10) + bold10("ABB", 1.0)},
        {"Larger Text pads each pill by 13", {{"A", "BB"}, {"C"}}, 6, 1.3, 2 * (6 + 13) + bold10("ABB", 1.3)},
        // The count comes from the row with most pills, the text from the widest row.
        {"most pills and widest text in different rows",
         {{"a", "b", "c"}, {"Longer"}},
         4,
         1.0,
         3 * (4 + 10) + bold10("Longer", 1.0)},
    };
    for (const Case& c : cases) {
        RecordingMeasurer measurer;
        EXPECT_DOUBLE_EQ(ColumnWidths(c.scale, measurer).pills(c.rows, c.gap), c.width) << c.what;
        // Every label is measured bold at 10 points times the scale.
        for (const RecordingMeasurer::Rendered& r : std::as_const(measurer.rendered)) {
            EXPECT_EQ(r.weight, Weight::bold) << c.what;
            EXPECT_NEAR(r.points, 10 * c.scale, 1e-9) << c.what;
        }
    }
}
