/*
 * Checks how the browser groups libraries by drive and paints their rows. Libraries built with the
 * tree fixtures go through BrowserTree::build with FakeTreeQueries. paintMap then gives each
 * library a drive index and a position within its drive, and rowTint turns those into a hue and an
 * opacity. Two more checks follow. One maps a row id back to its library when a library path
 * itself holds the "|" that joins parts of an id. The other decides which side each column's fill
 * aligns to, depending on which column is last visible.
 */
#include "App/ColumnLayout.h"
#include "Browser/BrowserColumns.h"
#include "Browser/BrowserTree.h"
#include "Tests/Browser/BrowserTreeFixtures.h"
#include "Tests/Harness/QtPrinters.h"

#include <gtest/gtest.h>

using namespace pellimor;
using namespace pellimor::test::tree;

namespace {

// Sets only what groupedByDrive reads here: the id, the name and the drive.
BNode libraryNode(const QString& path, const QString& name, const QString& drive) {
    BNode node;
    node.id = path;
    node.name = name;
    node.drive = drive;
    return node;
}

// One string per node, in order, so a single comparison checks both the drive order and the
// library order within each drive.
QStringList drivesOf(const QList<BNode>& nodes) {
    QStringList drives;
    for (const BNode& node : nodes)
        drives.append(node.drive + QStringLiteral(": ") + node.name);
    return drives;
}

} // namespace

TEST(BrowserDrives, GroupingOrdersDrivesByNameAndLibrariesBySort) {
    const QList<BNode> nodes = {
        libraryNode("/v/1", "Zed", "Backup 10"), libraryNode("/v/2", "Cut 10", "backup 2"),
        libraryNode("/v/3", "Beta", "Archive"),  libraryNode("/v/4", "Cut 9", "backup 2"),
        libraryNode("/v/5", "alpha", "Archive"),
    };
    // Drives sort by name case-insensitively and with numbers compared as numbers: "Archive",
    // "backup 2", "Backup 10". Libraries within a drive follow the sort, so "alpha" comes before
    // "Beta" and "Cut 9" before "Cut 10".
    EXPECT_EQ(drivesOf(BrowserTree::groupedByDrive(nodes, TreeSort::byName())),
              QStringList({"Archive: alpha", "Archive: Beta", "backup 2: Cut 9", "backup 2: Cut 10",
                           "Backup 10: Zed"}));
    // A descending name sort reverses the libraries within each drive, but the drives stay in
    // ascending order.
    EXPECT_EQ(drivesOf(BrowserTree::groupedByDrive(nodes, TreeSort{{{"name", false}}})),
              QStringList({"Archive: Beta", "Archive: alpha", "backup 2: Cut 10", "backup 2: Cut 9",
                           "Backup 10: Zed"}));

    // The build groups its libraries when asked.
    TreeInputs in;
    in.libraries = {library("/v/a.fcpbundle", "A", "Zulu"), library("/v/b.fcpbundle", "B", "Alpha")};
    in.groupByDrive = true;
    FakeTreeQueries queries;
    // The fixture's third argument is the drive, so drive "Alpha" and its library B come first.
    EXPECT_EQ(drivesOf(BrowserTree::build(in, queries).nodes), QStringList({"Alpha: B", "Zulu: A"}));
}

TEST(BrowserDrives, EachDriveTakesAHueAndItsLibrariesAlternate) {
    TreeInputs in;
    for (int d = 1; d <= 7; ++d)
        in.libraries.append(library(QStringLiteral("/v/D%1/L.fcpbundle").arg(d), QStringLiteral("L%1").arg(d),
                                    QStringLiteral("Drive %1").arg(d)));
    in.libraries.append(library("/v/D1/M.fcpbundle", "M1", "Drive 1"));
    in.libraries.append(library("/v/D1/N.fcpbundle", "N1", "Drive 1"));
    in.groupByDrive = true;
    FakeTreeQueries queries;
    const QList<BNode> nodes = BrowserTree::build(in, queries).nodes;
    const BrowserTree::PaintMap paint = BrowserTree::paintMap(nodes);

    // DrivePaint is the drive's index in name order and the library's position within that drive.
    // Drive 1 holds L1, M1 and N1, which get positions 0, 1 and 2.
    EXPECT_EQ(paint.value("/v/D1/L.fcpbundle"), (DrivePaint{0, 0}));
    EXPECT_EQ(paint.value("/v/D1/M.fcpbundle"), (DrivePaint{0, 1}));
    EXPECT_EQ(paint.value("/v/D1/N.fcpbundle"), (DrivePaint{0, 2}));
    EXPECT_EQ(paint.value("/v/D2/L.fcpbundle"), (DrivePaint{1, 0}));
    EXPECT_EQ(paint.value("/v/D7/L.fcpbundle"), (DrivePaint{6, 0}));

    const auto tintOf = [&](const QString& id) {
        // The last two arguments are the selected row id and dark mode: nothing selected, light.
        return BrowserTree::rowTint(*find(nodes, id), paint, in, std::nullopt, false);
    };
    // The hue follows the drive index: 0 is blue, 1 teal, 5 indigo. The opacity of 0.08 belongs to
    // a light row at an even position.
    EXPECT_EQ(tintOf("/v/D1/L.fcpbundle"), (RowTint{RowTint::Hue::blue, 0.08}));
    EXPECT_EQ(tintOf("/v/D2/L.fcpbundle"), (RowTint{RowTint::Hue::teal, 0.08}));
    EXPECT_EQ(tintOf("/v/D6/L.fcpbundle"), (RowTint{RowTint::Hue::indigo, 0.08}));
    // The seventh drive takes the first hue again.
    EXPECT_EQ(tintOf("/v/D7/L.fcpbundle"), (RowTint{RowTint::Hue::blue, 0.08}));
}

TEST(BrowserDrives, RowTintByStripeLookSelectionAndLibrary) {
    TreeInputs in;
    LibraryInfo a = library("/v/A.fcpbundle", "A", "Media");
    a.events = {eventWith("E", {"P"})};
    in.libraries = {a, library("/v/B.fcpbundle", "B", "Media")};
    in.groupByDrive = true;
    // Opening everything puts the event and project rows into the built nodes, so find can reach
    // them.
    in.expansion.expandAll(in.libraries, in.query);
    FakeTreeQueries queries;
    const QList<BNode> nodes = BrowserTree::build(in, queries).nodes;
    const BrowserTree::PaintMap paint = BrowserTree::paintMap(nodes);
    const BNode& libraryA = *find(nodes, "/v/A.fcpbundle");
    const BNode& projectP = *find(nodes, "/v/A.fcpbundle|E|P");
    const BNode& libraryB = *find(nodes, "/v/B.fcpbundle");

    // The node is held by reference into nodes, which outlives every case.
    struct Case {
        const char* what;
        const BNode& node;
        bool grouped;
        std::optional<QString> selection;
        bool dark;
        std::optional<RowTint> tint;
    };
    // Both libraries are on "Media", so every tint is blue. Position parity picks the opacity:
    // even gives 0.08 light or 0.12 dark, odd gives 0.15 or 0.22. A project takes its library's
    // tint, even while another row is selected. Ungrouped rows, and the selected row itself, get
    // no tint.
    const QList<Case> cases = {
        {"even stripe, light", libraryA, true, std::nullopt, false, RowTint{RowTint::Hue::blue, 0.08}},
        {"even stripe, dark", libraryA, true, std::nullopt, true, RowTint{RowTint::Hue::blue, 0.12}},
        {"odd stripe, light", libraryB, true, std::nullopt, false, RowTint{RowTint::Hue::blue, 0.15}},
        {"odd stripe, dark", libraryB, true, std::nullopt, true, RowTint{RowTint::Hue::blue, 0.22}},
        {"a project like its library", projectP, true, QString("/v/B.fcpbundle"), true,
         RowTint{RowTint::Hue::blue, 0.12}},
        {"not grouped", libraryA, false, std::nullopt, false, std::nullopt},
        {"not grouped, a project", projectP, false, std::nullopt, false, std::nullopt},
        {"selected", projectP, true, QString("/v/A.fcpbundle|E|P"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        // A copy per case, so toggling groupByDrive does not leak into the next case.
        TreeInputs look = in;
        look.groupByDrive = c.grouped;
        EXPECT_EQ(BrowserTree::rowTint(c.node, paint, look, c.selection, c.dark), c.tint) << c.what;
    }

    // A row whose library is not in the map is clear.
    EXPECT_EQ(BrowserTree::rowTint(projectP, {}, in, std::nullopt, false), std::nullopt);
}

// Library paths may contain "|", the separator that also joins the event and project parts of a
// row id.
TEST(BrowserDrives, ALibraryWhosePathHoldsABarOwnsItsRows) {
    const QString barred = QStringLiteral("/v/Cuts|Final.fcpbundle");
    const QString plain = QStringLiteral("/v/Cuts");
    LibraryInfo withBar = library(barred, "Cuts|Final", "Media");
    withBar.events = {eventWith("Day 1", {"Edit"})};
    LibraryInfo without = library(plain, "Cuts", "Other");
    without.events = {eventWith("Day 2", {})};

    struct Case {
        std::optional<QString> id;
        std::optional<QString> library;
    };
    // When both "/v/Cuts" and the barred path prefix an id at a "|", the barred path wins.
    // "/v/Cuts|" with nothing after it still belongs to the plain library. An unknown path or no
    // id finds nothing.
    const QList<Case> cases = {
        {barred, barred},
        {barred + "|Day 1", barred},
        {barred + "|Day 1|Edit", barred},
        {barred + "|Day 1|#keywords|a|b", barred},
        {barred + "|Day 1|#more|keywords", barred},
        {plain, plain},
        {plain + "|Other event", plain},
        {QStringLiteral("/v/Elsewhere"), std::nullopt},
        {QStringLiteral("/v/Cuts|"), plain},
        {std::nullopt, std::nullopt},
    };
    // The plain library comes first, so the barred one must be found even though a prefix match on
    // the plain path comes earlier in the list.
    const QList<LibraryInfo> libraries = {without, withBar};
    for (const Case& c : cases) {
        const std::optional<LibraryInfo> found = BrowserTree::library(libraries, c.id);
        EXPECT_EQ(found ? std::optional<QString>(found->path) : std::nullopt, c.library)
            << c.id.value_or("(none)").toStdString();
    }

    // Every row below it takes its tint, not the other drive's.
    TreeInputs in;
    in.libraries = libraries;
    in.groupByDrive = true;
    in.expansion.expandAll(in.libraries, in.query);
    FakeTreeQueries queries;
    const QList<BNode> nodes = BrowserTree::build(in, queries).nodes;
    const BrowserTree::PaintMap paint = BrowserTree::paintMap(nodes);
    const std::optional<RowTint> own =
        BrowserTree::rowTint(*find(nodes, barred), paint, in, std::nullopt, false);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->hue, RowTint::Hue::blue); // "Media" before "Other"
    for (const QString& id : QStringList{barred + "|Day 1", barred + "|Day 1|Edit"}) {
        ASSERT_TRUE(find(nodes, id)) << id.toStdString();
        // The event and project rows must resolve to the barred library, or they would pick up the
        // other drive's paint.
        EXPECT_EQ(BrowserTree::rowTint(*find(nodes, id), paint, in, std::nullopt, false), own)
            << id.toStdString();
    }
}

// Fill alignment depends on which column is last visible, not only on the column itself.
TEST(BrowserColumns, FillAlignmentFollowsTheLastVisibleColumn) {
    const QStringList& declared = BrowserColumns::declared();
    // Everything after "modified" hidden.
    QSet<QString> hidden = BrowserColumns::hiddenByDefault();
    // Every declared column after "modified" joins the default hidden set; arranged turns that
    // into a customization, leaving "modified" last.
    for (qsizetype i = declared.indexOf(QStringLiteral("modified")) + 1; i < declared.size(); ++i)
        hidden.insert(declared.at(i));
    const QJsonObject modifiedLast =
        ColumnLayout::arranged({}, declared, hidden, BrowserColumns::hiddenByDefault());

    using BrowserColumns::Alignment;
    struct Case {
        QJsonObject customization;
        QString column;
        Alignment alignment;
    };
    // With the default layout, alerts fill trailing while name and modified fill leading. Once
    // modified is last, it takes the trailing fill and alerts turns leading. Size is trailing in
    // both layouts.
    const QList<Case> cases = {
        {{}, "alerts", Alignment::trailing},
        {{}, "name", Alignment::leading},
        {{}, "modified", Alignment::leading},
        {{}, "size", Alignment::trailing},
        {{}, "optimized", Alignment::trailing},
        {{}, "reclaimable", Alignment::trailing},
        {modifiedLast, "modified", Alignment::trailing},
        {modifiedLast, "alerts", Alignment::leading},
        {modifiedLast, "size", Alignment::trailing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserColumns::fillAlignment(c.column, c.customization), c.alignment)
            << c.column.toStdString();
    // Thirteen declared columns, the count the column test above also relies on.
    EXPECT_EQ(declared.size(), 13);
}
