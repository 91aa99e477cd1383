// The Compare table's columns and the widths of their content, measured without fonts.

#include "Compare/CompareColumns.h"

#include "Compare/CompareRows.h"
#include "Compare/Comparer.h"
#include "Tests/Compare/CompareFixtures.h"
#include "Tests/Fakes/RecordingMeasurer.h"
#include "Tests/Harness/QtPrinters.h"

#include <gtest/gtest.h>

using namespace pellimor;
using namespace pellimor::test::compare;
using test::RecordingMeasurer;
using Weight = TextMeasurer::Weight;

namespace {

// One group of two copies that share an identifier. Studio holds one project and Archive none, so
// Archive is behind and Studio is newest. Every copy counts as online.
QList<CNode> rows() {
    const QString id = QStringLiteral("ID");
    LibraryInfo studio = library("Studio", "Wedding", id, {project("Edit", 0, "a")});
    LibraryInfo archive = library("Archive Drive", "Wedding", id);
    return CompareRows::nodes(Comparer::groups({studio, archive}, false), CompareSort(),
                              [](const LibraryInfo&) { return true; });
}

} // namespace

TEST(CompareColumns, declaredColumns) {
    EXPECT_EQ(CompareColumns::declared(),
              (QStringList{"status", "name", "copies", "saved", "projects", "size", "details", "open"}));
    EXPECT_EQ(CompareColumns::defs()[CompareColumns::saved].title, QStringLiteral("Last saved in FCP"));
    EXPECT_FALSE(CompareColumns::defs()[CompareColumns::details].sort.has_value());
    EXPECT_FALSE(CompareColumns::defs()[CompareColumns::open].sort.has_value());
    // A save date at zero seconds since the epoch shows as a dash, not as a date.
    EXPECT_EQ(CompareColumns::savedText(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)), QStringLiteral("—"));
}

TEST(CompareColumns, widthsAtEitherScale) {
    const QList<CNode> groupRows = rows();
    ASSERT_EQ(groupRows.size(), 1);
    // A fresh measurer for each scale keeps the recorded texts of the two passes apart. Point
    // sizes grow with the scale, so 12 points at 1.3 is measured at 15.6 and then rounded up to a
    // whole pixel.
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        RecordingMeasurer measurer;
        const QHash<QString, double> widths =
            CompareColumns::widths(groupRows, ColumnWidths(scale, measurer));
        const auto w = [&](const QString& text, double points) {
            return std::ceil(RecordingMeasurer::widthOf(text, points * scale));
        };
        const CNode& group = groupRows.first();
        // Status takes the wider of two widths: the group's bold "Behind" with 24 added, or the
        // copy row's "Newest".
        EXPECT_EQ(widths.value("Status"), std::max(w("Behind", 12) + 24, w("Newest", 12)));
        // Library takes the wider of the group's semibold name or the longest copy name with 12
        // added. "Archive Drive" is the longer copy name.
        EXPECT_EQ(widths.value("Library / Drive"), std::max(w("Wedding", 13), w("Archive Drive", 13) + 12));
        // "2" and "1" are the group row's copy and project counts, each with 2 added.
        EXPECT_EQ(widths.value("Copies"), w("2", 13) + 2);
        EXPECT_EQ(widths.value("Projects"), w("1", 13) + 2);
        EXPECT_EQ(widths.value("Last saved in FCP"), w(CompareColumns::savedText(at(0)), 13));
        EXPECT_EQ(widths.value("Details"), w(group.details, 12));
        // Two buttons: icons of 16 × scale each, whole pixels, 8 apart.
        EXPECT_DOUBLE_EQ(widths.value("Open"), 2 * std::round(16 * scale) + 8);
        // There are eight entries, one for each declared column, keyed by column title.
        EXPECT_EQ(widths.size(), 8);

        // Bold labels and semibold names on group rows only; the copy rows' empty "Copies" cells
        // are not measured.
        int copiesTexts = 0;
        QSet<QString> bold;
        QSet<QString> semibold;
        // Tallies every text the fake measurer was asked to draw, along with its weight.
        for (const RecordingMeasurer::Rendered& r : measurer.rendered) {
            if (r.weight == Weight::bold)
                bold.insert(r.text);
            if (r.weight == Weight::semibold)
                semibold.insert(r.text);
            if (r.text == "2")
                ++copiesTexts;
        }
        EXPECT_EQ(bold, QSet<QString>{"Behind"});
        EXPECT_EQ(semibold, QSet<QString>{"Wedding"});
        EXPECT_EQ(copiesTexts, 1);
    }
    RecordingMeasurer measurer;
    // With no rows nothing is measured, so Status is only the 24 added to the status label.
    EXPECT_EQ(CompareColumns::widths({}, ColumnWidths(1.0, measurer)).value("Status"), 24);
}
