// What each cell of the browser's table holds, over the kinds of row, and the width estimate
// that sizes the columns, with a measurer that needs no fonts.

#include "Browser/BrowserCells.h"

#include "Browser/BrowserColumn.h"
#include "Browser/BrowserColumns.h"
#include "Browser/BrowserWidths.h"
#include "Catalogue/Records/Fmt.h"
#include "Support/Numbers.h"
#include "Tests/Fakes/RecordingMeasurer.h"
#include "Tests/Harness/QtPrinters.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace pellimor;
using Kind = BNode::Kind;

namespace {

// A decimal megabyte; the library row below can reclaim 100 + 50 + 25 = 175 MB.
constexpr qint64 MB = 1'000'000;

// Sets only kind, id and name; every other field keeps the BNode default, so a cell that reads one
// shows its empty form.
BNode row(Kind kind, const QString& id, const QString& name) {
    BNode node;
    node.kind = kind;
    node.id = id;
    node.name = name;
    return node;
}

// Every field a cell reads is set to a non-default value, so each column of a library row has
// something to show. The event, project and hit ids below extend this path with "|" and a name.
BNode libraryRow() {
    BNode node = row(Kind::library, QStringLiteral("/Volumes/Media/A.fcpbundle"), QStringLiteral("A"));
    node.details = QStringLiteral("Media/Clients");
    node.size = 900 * MB;
    node.optimized = 100 * MB;
    node.proxy = 50 * MB;
    node.render = 25 * MB;
    node.missingFiles = 3;
    node.missingPlugins = 2;
    node.partialPlugins = 1;
    node.isBackup = true;
    node.fcpVersion = QStringLiteral("10.4");
    node.fcpInstalled = QStringLiteral("10.8");
    node.update = UpdateStatus::needsUpdate;
    node.reasons = {QStringLiteral("keyword: zoom")};
    node.hasDate = true;
    node.modified = QDateTime(QDate(2024, 5, 6), QTime(10, 0), Qt::UTC);
    return node;
}

} // namespace

// The ids come out in BrowserColumns::declared order. Column 3 keeps the id "modified" whatever
// the mode; only the title follows the mode.
TEST(BrowserColumnsTest, thirteenColumnsInDeclaredOrderAndTheDateTitleFollowsTheMode) {
    const QList<BrowserColumn> columns = BrowserColumn::all(QStringLiteral("modified"));
    QStringList ids;
    for (const BrowserColumn& column : columns)
        ids.append(column.id);
    EXPECT_EQ(ids, BrowserColumns::declared());
    EXPECT_EQ(columns.at(0).title, QStringLiteral("Name"));
    EXPECT_EQ(columns.at(0).minWidth, 180);
    EXPECT_EQ(columns.at(0).idealWidth, 320);
    EXPECT_EQ(columns.at(5).title, QStringLiteral("Space use"));
    EXPECT_EQ(columns.at(11).title, QStringLiteral("Plug-ins missing"));

    // Only the exact lowercase "created" gives the Created title; "Created" and the empty string
    // both fall back to Modified.
    const std::pair<const char*, const char*> modes[] = {
        {"created", "Created"}, {"modified", "Modified"}, {"Created", "Modified"}, {"", "Modified"}};
    for (const auto& [mode, title] : modes) {
        EXPECT_EQ(BrowserColumn::all(QString::fromUtf8(mode)).at(3).title, QString::fromUtf8(title)) << mode;
        EXPECT_EQ(BrowserColumn::all(QString::fromUtf8(mode)).at(3).id, QStringLiteral("modified"));
    }
}

// The same cell functions run over one row of each kind, and each kind shows only the cells it
// carries.
TEST(BrowserCellsTest, cellsByKindOfRow) {
    BNode event =
        row(Kind::event, QStringLiteral("/Volumes/Media/A.fcpbundle|Day 1"), QStringLiteral("Day 1"));
    event.size = 500 * MB;
    event.details = QStringLiteral("3 internal media, 0 external media");
    BNode project =
        row(Kind::project, QStringLiteral("/Volumes/Media/A.fcpbundle|Day 1|Cut"), QStringLiteral("Cut"));
    project.size = 7 * MB; // never shown on a project row
    project.hasDate = true;
    project.modified = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    BNode hit = row(Kind::keyword, QStringLiteral("/Volumes/Media/A.fcpbundle|Day 1|#keywords|zoom"),
                    QStringLiteral("zoom"));
    // A dim row, such as a search hit, is drawn at opacity 0.45; all other rows stay at 1.0.
    hit.dim = true;
    BNode more = row(Kind::more, QStringLiteral("/Volumes/Media/A.fcpbundle|Day 1|#more|keywords"),
                     QStringLiteral("+ 1 more keywords"));
    const BNode library = libraryRow();

    struct Case {
        const char* name;
        BNode node;
        QString symbol;
        QString version;
        QString date;
        QString size;
        QString optimized;
        QString reclaim;
        QStringList missing;
        QStringList plugins;
        QStringList alerts;
        double opacity;
    };
    // The project row, which is dated at the epoch, shows this dash in its date cell, while the
    // undated event shows an empty string.
    const QString dash = QStringLiteral("—");
    // Library: the version joins the file's and the installed version with an arrow. Reclaim is
    // the 175 MB sum. The plug-in pills come from 2 missing and 1 partial, and the backup flag
    // gives the one alert. The event has no optimized text yet still shows "0 MB" to reclaim.
    // Projects, hits and "more" rows show no sizes at all.
    const Case cases[] = {
        {"library",
         library,
         "square.grid.2x2",
         "10.4 → 10.8",
         Fmt::date(library.modified),
         ByteCount::file(900 * MB),
         ByteCount::file(100 * MB),
         ByteCount::file(175 * MB),
         {"3"},
         {"2", "1 incomplete"},
         {"backup"},
         1.0},
        {"event with nothing to clear",
         event,
         "star.square",
         "",
         "",
         ByteCount::file(500 * MB),
         "",
         "0 MB",
         {},
         {},
         {},
         1.0},
        {"project", project, "film", "", dash, "", "", "", {}, {}, {}, 1.0},
        {"hit", hit, "tag", "", "", "", "", "", {}, {}, {}, 0.45},
        {"more", more, "ellipsis", "", "", "", "", "", {}, {}, {}, 1.0},
    };
    // Each cell is checked separately, so a failure names both the row (through the trace) and the
    // cell.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrowserCells::symbol(c.node), c.symbol);
        EXPECT_EQ(BrowserCells::version(c.node).text, c.version);
        EXPECT_EQ(BrowserCells::dateText(c.node), c.date);
        EXPECT_EQ(BrowserCells::sizeText(c.node), c.size);
        EXPECT_EQ(BrowserCells::bytesText(c.node, c.node.optimized), c.optimized);
        EXPECT_EQ(BrowserCells::reclaimText(c.node), c.reclaim);
        EXPECT_EQ(BrowserCells::labels(BrowserCells::missingFilesPills(c.node)), c.missing);
        EXPECT_EQ(BrowserCells::labels(BrowserCells::pluginPills(c.node)), c.plugins);
        EXPECT_EQ(BrowserCells::labels(BrowserCells::alertPills(c.node)), c.alerts);
        EXPECT_EQ(BrowserCells::opacity(c.node), c.opacity);
        // The bar shows on libraries and events only; the others keep its place empty.
        EXPECT_EQ(BrowserCells::accessibleText(c.node, QStringLiteral("bar")).isEmpty(),
                  !BrowserCells::isContainer(c.node));
    }

    // The bar's subject is the word the tooltip ends with, as in "in this event".
    EXPECT_EQ(BrowserCells::bar(event).subject, QStringLiteral("event"));
    EXPECT_EQ(BrowserCells::bar(library).subject, QStringLiteral("library"));
    EXPECT_EQ(BrowserCells::labels(BrowserCells::reasonPills(library)),
              QStringList{"matched: keyword: zoom"});
    // Missing plug-ins are red, partial ones orange, and missing files pink.
    const QList<TonePill> plugins = BrowserCells::pluginPills(library);
    EXPECT_EQ(plugins.at(0).tone, Tone::red);
    EXPECT_EQ(plugins.at(1).tone, Tone::orange);
    EXPECT_EQ(BrowserCells::missingFilesPills(library).at(0).tone, Tone::pink);
    EXPECT_EQ(BrowserCells::alertPills(library).at(0).tip,
              QStringLiteral("This library is on a drive marked as backup"));
    // A damaged library only sorts higher; it has no pill of its own.
    BNode damaged = libraryRow();
    damaged.isBackup = false;
    damaged.damaged = true;
    EXPECT_TRUE(BrowserCells::alertPills(damaged).isEmpty());
}

// The estimates are keyed by column title, not id. w rounds the measurer's width up to a whole
// point, as the estimates do, so the expected values compare exactly.
TEST(BrowserWidthsTest, estimatesFollowTheRowsWithTheMeasurersWidths) {
    test::RecordingMeasurer measurer;
    const auto w = [](const QString& text, double points) {
        return std::ceil(test::RecordingMeasurer::widthOf(text, points));
    };

    // No rows: no path, no date, the rest at their margins.
    const QHash<QString, double> empty =
        BrowserWidths::columnWidths({}, QStringLiteral("modified"), ColumnWidths(1.0, measurer));
    // With no rows, the Path and date columns have no entry at all, rather than an entry of zero.
    // Name falls to its 56-point margin, the bar to a fixed 60, and Alerts to 0.
    EXPECT_FALSE(empty.contains(QStringLiteral("Path")));
    EXPECT_FALSE(empty.contains(QStringLiteral("Modified")));
    EXPECT_EQ(empty.value(QStringLiteral("Name")), 56);
    EXPECT_EQ(empty.value(QStringLiteral("Space use")), 60);
    EXPECT_EQ(empty.value(QStringLiteral("Alerts")), 0);

    // One level at a time decides "Name": 56, 34 and 22 on top of the widest name.
    BNode library = row(Kind::library, QStringLiteral("/L.fcpbundle"), QStringLiteral("Lib"));
    BNode event = row(Kind::event, QStringLiteral("/L.fcpbundle|Event name"), QStringLiteral("Event name"));
    BNode project = row(Kind::project, QStringLiteral("/L.fcpbundle|Event name|A much longer project name"),
                        QStringLiteral("A much longer project name"));
    // Only Name is read here, so the empty date mode does not matter.
    const auto nameWidth = [&](const QList<BNode>& nodes) {
        return BrowserWidths::columnWidths(nodes, QString(), ColumnWidths(1.0, measurer))
            .value(QStringLiteral("Name"));
    };
    EXPECT_EQ(nameWidth({library}), w(QStringLiteral("Lib"), 13) + 56);
    // The estimate walks whatever children it is given; nothing here marks the library open.
    BNode withEvent = library;
    withEvent.children = {event};
    EXPECT_EQ(nameWidth({withEvent}), w(QStringLiteral("Event name"), 13) + 34);
    BNode withProject = withEvent;
    withProject.children[0].children = {project};
    EXPECT_EQ(nameWidth({withProject}), w(QStringLiteral("A much longer project name"), 13) + 22);

    // Two reasons: two pills and a gap on top.
    BNode matched = library;
    // Reasons show as pills reading "matched: " plus the reason. The Name column adds the width of
    // both pills, spaced with 6, to the name and its margin.
    matched.reasons = {QStringLiteral("keyword: zoom"), QStringLiteral("project: Cut")};
    const ColumnWidths widths(1.0, measurer);
    EXPECT_EQ(nameWidth({matched}), w(QStringLiteral("Lib"), 13) + 56 +
                                        widths.pills({{QStringLiteral("matched: keyword: zoom"),
                                                       QStringLiteral("matched: project: Cut")}},
                                                     6));

    // Larger Text: every text at 1.3 times its size, the bar at 78.
    BNode dated = libraryRow();
    // At 1.3 the bar is 60 × 1.3 = 78. Path is measured at 12 points and other text at 13, each
    // times 1.3. In created mode the date sits under "Created" only. The version gets 2 more, and
    // the pill columns are spaced with 4.
    const QHash<QString, double> larger =
        BrowserWidths::columnWidths({dated}, QStringLiteral("created"), ColumnWidths(1.3, measurer));
    EXPECT_EQ(larger.value(QStringLiteral("Space use")), 78);
    EXPECT_EQ(larger.value(QStringLiteral("Path")), w(dated.details, 12 * 1.3));
    EXPECT_EQ(larger.value(QStringLiteral("Created")), w(Fmt::date(dated.modified), 13 * 1.3));
    EXPECT_FALSE(larger.contains(QStringLiteral("Modified")));
    EXPECT_EQ(larger.value(QStringLiteral("FCP version")), w(QStringLiteral("10.4 → 10.8"), 13 * 1.3) + 2);
    EXPECT_EQ(larger.value(QStringLiteral("Plug-ins missing")),
              ColumnWidths(1.3, measurer).pills({{QStringLiteral("2"), QStringLiteral("1 incomplete")}}, 4));
    EXPECT_EQ(larger.value(QStringLiteral("Alerts")),
              ColumnWidths(1.3, measurer).pills({{QStringLiteral("backup")}}, 4));
}

// A catalogue large enough to be gathered in pieces on several threads gets the widths of its
// widest rows, wherever they lie, as a short list of the same rows gets them.
TEST(BrowserWidthsTest, aLargeCatalogueGatheredInPiecesGetsItsWidestRowsWidths) {
    // 6000 rows, enough for the estimate to split its work into pieces.
    test::RecordingMeasurer measurer;
    const ColumnWidths widths(1.0, measurer);
    QList<BNode> plain;
    for (int i = 0; i < 6000; ++i) {
        BNode library =
            row(Kind::library, QStringLiteral("/L%1.fcpbundle").arg(i), QStringLiteral("L%1").arg(i));
        library.details = QStringLiteral("Media");
        // Sizes cycle through 0 to 6 MB. Plain rows 0, 1 and 6 bring sizes of 0, 1 and 6 MB into
        // the short list.
        library.size = (i % 7) * MB;
        plain.append(library);
    }
    BNode longName = plain.at(4321);
    longName.name = QStringLiteral("The longest library name of them all");
    BNode everything = libraryRow(); // pills of every kind, a date, a version, a long path
    everything.details = QStringLiteral("Media/Clients/A long way down/Deeper still");
    BNode later = libraryRow(); // the same pills again, and an earlier day
    later.modified = QDateTime(QDate(2023, 12, 25), QTime(9, 0), Qt::UTC);
    // The special rows sit near the start, the middle and the end, so a split into pieces puts
    // them in different pieces.
    QList<BNode> large = plain;
    large[4321] = longName;
    large[5999] = everything;
    large[100] = later;
    // The same special rows in a different order: the estimate must not depend on where the widest
    // rows lie. `later` differs from `everything` in its date, so whichever date text is wider
    // still counts.
    const QList<BNode> few{plain.at(0), later, plain.at(1), longName, plain.at(6), everything};
    EXPECT_EQ(BrowserWidths::columnWidths(large, QStringLiteral("modified"), widths),
              BrowserWidths::columnWidths(few, QStringLiteral("modified"), widths));
}
