// The main window's four tables without a window: their columns, the typed cells a row turns
// into, the Media Files placeholder rule, and the content widths the column fitter is given.

#include "Tables/MainTables.h"

#include "App/AppSettings.h"
#include "Support/Numbers.h"
#include "Tables/MainTableWidths.h"
#include "Tables/TableColumns.h"
#include "Tables/TableRows.h"
#include "Tests/Fakes/RecordingMeasurer.h"
#include "Tests/Harness/PinnedLocale.h"
#include "Tests/Harness/TextsOf.h"
#include "Tests/Harness/WindowCatalog.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace pellimor;
using test::RecordingMeasurer;

namespace {

// The column titles, in column order.
QStringList titles(const QList<TableColumn>& columns) {
    return test::textsOf(columns, &TableColumn::title);
}

// The id and path are both the bundle path built from the name. With one copy and the default
// update status, the row carries no badges.
LibraryRow libraryRow(const QString& name = QStringLiteral("Acme Promo")) {
    LibraryRow row;
    row.id = QStringLiteral("/Volumes/Media/") + name + QStringLiteral(".fcpbundle");
    row.path = row.id;
    row.name = name;
    row.drive = QStringLiteral("Media");
    row.online = true;
    row.fcp = QStringLiteral("10.6");
    row.copies = 1;
    row.modified = test::utc(2025, 3, 1);
    return row;
}

// The cell of the column titled `title` in the first row of `table`.
TableCell cellOf(const MainTables::Table& table, const QString& title) {
    // Columns are found by title, so the tests do not depend on positions. A title that is missing
    // fails the expectation and names itself.
    const qsizetype column = titles(table.columns).indexOf(title);
    EXPECT_GE(column, 0) << title.toStdString();
    return table.rows.at(0).cells.at(column);
}

// The installed Final Cut Pro's version as the catalogue reads it from the platform.
QString installedFrom(const std::optional<QString>& version) {
    // The version is set, together with a location, only when one is given. With nullopt, the
    // catalogue finds no Final Cut Pro and an empty string comes back.
    test::CatalogTestEnv env;
    if (version) {
        env.finalCut->setLocation(QStringLiteral("/Applications/Final Cut Pro.app"));
        env.finalCut->setVersion(*version);
    }
    const std::unique_ptr<Catalog> catalog = env.makeCatalog();
    return catalog->installedFCP().value_or(QString());
}

} // namespace

TEST(MainTablesColumns, EachTableHasItsColumnsInOrderAndNothingElse) {
    const QString date = QStringLiteral("Modified");
    // The argument is the date-mode setting, and "modified" gives the "Modified" title.
    EXPECT_EQ(titles(MainTables::libraryColumns(QStringLiteral("modified"))),
              (QStringList{"Library", "Drive", "Files missing", "Plug-ins missing", "Size", "Events",
                           "Projects", "Media files", "Reclaimable", date, "FCP version"}));
    EXPECT_EQ(titles(MainTables::eventColumns(QStringLiteral("modified"))),
              (QStringList{"Event", "Library", "Drive", date, "Size", "Original", "Reclaimable", "Files",
                           "Projects"}));
    EXPECT_EQ(titles(MainTables::projectColumns(QStringLiteral("modified"))),
              (QStringList{"Project", "Event", "Library", "Drive", "Length", "Format", date, "Event size",
                           "Library size"}));
    EXPECT_EQ(titles(MainTables::mediaColumns()),
              (QStringList{"File", "Event", "Library", "Drive", "Size", "Type"}));

    // Every column sorts; "Type" and the version sit at the trailing edge, figures align as such.
    const QList<TableColumn> libraries = MainTables::libraryColumns(QStringLiteral("modified"));
    // Every library column must have a sort key.
    for (const TableColumn& column : libraries)
        EXPECT_TRUE(column.sortKey.has_value()) << column.title.toStdString();
    // The "Plug-ins missing" column, at index 3, sorts by the pluginProblems field.
    EXPECT_EQ(libraries.at(3).sortKey, int(LibraryField::pluginProblems));
    // Index 10 is "FCP version" and index 4 is "Size".
    EXPECT_EQ(libraries.at(10).align, TableColumn::Align::trailing);
    EXPECT_EQ(libraries.at(4).align, TableColumn::Align::numeric);
    EXPECT_EQ(MainTables::mediaColumns().at(5).align, TableColumn::Align::trailing);
    // The "Library" column has a minimum of 160, an ideal of 240 and no maximum. The version
    // column is capped at 200.
    EXPECT_EQ(libraries.at(0).minWidth, 160);
    EXPECT_EQ(libraries.at(0).idealWidth, 240);
    EXPECT_FALSE(libraries.at(0).maxWidth.has_value());
    EXPECT_EQ(libraries.at(10).maxWidth, 200);
}

namespace {

// What a cell shows as one comparable value: its number, date, length or text.
QVariant shownValue(const TableCell& cell) {
    // Byte and count cells compare by number, dates by milliseconds since the epoch and lengths by
    // seconds. Pills compare by their joined labels, and other text compares lowercased, so case
    // does not decide the order.
    switch (cell.kind) {
    case TableCell::Kind::bytes:
    case TableCell::Kind::count:
        return cell.number;
    case TableCell::Kind::date:
        return cell.date.toMSecsSinceEpoch();
    case TableCell::Kind::duration:
        return cell.seconds;
    case TableCell::Kind::pills:
        return BrowserCells::labels(cell.pills).join(u' ');
    default:
        return cell.text.toLower();
    }
}

// Sorts `rows` by each declared column in turn, both ways, and expects the column's own cells
// in that order: a column whose sort value and cell came from different fields shows up here.
template <typename Row, typename Field> void expectEachColumnSortsByWhatItShows(const QList<Row>& rows) {
    // Goes through every column declared for this row type, paired with the function that makes
    // its cell.
    for (const ColumnDecl<Row>& column : TableColumns::declared<Row>()) {
        // Without a sort key the column cannot be sorted, so the helper stops here.
        ASSERT_TRUE(column.column.sortKey) << column.column.title.toStdString();
        for (const bool ascending : {true, false}) {
            QList<Row> sorted = rows;
            // Sorts a fresh copy by this one column's field, up or down.
            TableRows::sortRows(sorted,
                                SortOrder<Field>{{static_cast<Field>(*column.column.sortKey), ascending}});
            QVariantList shown;
            for (const Row& row : sorted)
                shown.append(shownValue(column.cell(row, {})));
            QVariantList expected = shown;
            // If the rows were sorted by the field the cell shows, the shown values are already in
            // order. The stable sort then leaves them as they are, ties included.
            std::stable_sort(expected.begin(), expected.end(), [&](const QVariant& a, const QVariant& b) {
                const auto order = QVariant::compare(a, b);
                // Going down uses Greater rather than a negated Less, so equal or unordered values
                // keep their places.
                return ascending ? order == QPartialOrdering::Less : order == QPartialOrdering::Greater;
            });
            EXPECT_EQ(shown, expected) << column.column.title.toStdString() << (ascending ? " up" : " down");
        }
    }
}

} // namespace

// Each row's fields rise with its position in one column and fall in the next, so a sort
// by any column but the right one gives another order.
TEST(MainTablesColumns, EachColumnSortsByWhatItShows) {
    // Five distinct words, all in lowercase.
    const QStringList words{QStringLiteral("delta"), QStringLiteral("alpha"), QStringLiteral("echo"),
                            QStringLiteral("bravo"), QStringLiteral("charlie")};
    QList<EventRow> events;
    QList<ProjectRow> projects;
    QList<MediaRow> media;
    QList<LibraryRow> libraries;
    for (int i = 0; i < words.size(); ++i) {
        const QString& a = words.at(i);
        // b and c turn the word list by 2 and 4 places. For i = 0, a is delta, b is echo and c is
        // alpha, so different columns see different orders.
        const QString& b = words.at((i + 2) % words.size());
        const QString& c = words.at((i + 4) % words.size());
        // up runs 0, 3, 1, 4, 2 and down runs 10, 8, 6, 9, 7 as i goes from 0 to 4. The mixes of
        // these in the fields below give each numeric column its own order.
        const qint64 up = (i * 3) % 5, down = 10 - (i * 2) % 5;
        // The years are 2020, 2024, 2023, 2022 and 2021, all distinct.
        const QDateTime when = test::utc(2020 + int((i * 4) % 5), 1, 1);
        events.append(
            {a, a, a, b, c, true, up, down, up * 7 % 5, down * 3 % 5, up + 2 * down % 3, when, QString()});
        ProjectRow project;
        project.id = a;
        project.project = a;
        project.event = b;
        project.library = c;
        project.drive = b + a;
        // Lengths of down / 3 seconds, mostly fractional, such as 10/3.
        project.duration = double(down) / 3;
        project.format = c + b;
        project.modified = when;
        project.eventSize = up;
        project.librarySize = down * 7 % 5;
        projects.append(project);
        media.append({a, a, a, b, c, c + a, true, up, b.left(3)});
        LibraryRow library = libraryRow(a);
        library.drive = b;
        library.brokenLinks = up;
        library.missingPlugins = down % 2;
        library.partialPlugins = up;
        library.size = down;
        library.events = up * 3 % 5;
        library.projects = down * 3 % 5;
        library.mediaFiles = up * 2 % 5;
        library.reclaimable = down * 2 % 5;
        library.modified = when;
        // Gives versions 10.0, 10.3, 10.1, 10.4 and 10.2. With one digit after the point, text
        // order and version order agree.
        library.fcp = QStringLiteral("10.%1").arg((i * 3) % 5);
        libraries.append(library);
    }
    expectEachColumnSortsByWhatItShows<EventRow, EventField>(events);
    expectEachColumnSortsByWhatItShows<ProjectRow, ProjectField>(projects);
    expectEachColumnSortsByWhatItShows<MediaRow, MediaField>(media);
    // The plug-in column sorts missing packs before partial ones, which its pills do not order
    // as text; it has its own test.
    QList<LibraryRow> plain = libraries;
    // With missing counts at zero, only the incomplete pills remain. Their one-digit counts order
    // as text the same way as their numbers.
    for (LibraryRow& row : plain)
        row.missingPlugins = 0;
    expectEachColumnSortsByWhatItShows<LibraryRow, LibraryField>(plain);
}

TEST(MainTablesColumns, TheDateColumnIsCreatedOnlyForTheExactSettingCreated) {
    const struct {
        const char* mode;
        const char* title;
    } cases[] = {{"created", "Created"}, {"modified", "Modified"}, {"Created", "Modified"}, {"", "Modified"}};
    // Only the exact lowercase "created" gives a "Created" column. "Created" with a capital, or an
    // empty string, falls back to "Modified" in all three tables.
    for (const auto& c : cases) {
        const QString mode = QString::fromUtf8(c.mode);
        for (const QList<TableColumn>& columns :
             {MainTables::libraryColumns(mode), MainTables::eventColumns(mode),
              MainTables::projectColumns(mode)})
            EXPECT_TRUE(titles(columns).contains(QString::fromUtf8(c.title))) << c.mode;
    }
}

TEST(MainTablesCells, LibraryBadgesFollowCopiesUpdateAndMatch) {
    const struct {
        qint64 copies;
        UpdateStatus update;
        const char* matched;
        QStringList badges;
    } cases[] = {
        {1, UpdateStatus::current, "", {}},
        {2, UpdateStatus::current, "", {"×2"}},
        {3,
         UpdateStatus::needsUpdate,
         "event name, keywords",
         {"×3", "needs FCP update", "matched: event name, keywords"}},
        {1, UpdateStatus::tooNew, "", {"newer than your FCP"}},
        {1, UpdateStatus::unknown, "", {}},
    };
    for (const auto& c : cases) {
        LibraryRow row = libraryRow();
        row.copies = c.copies;
        row.update = c.update;
        row.matched = QString::fromUtf8(c.matched);
        // More than one copy adds "×N". needsUpdate and tooNew each add their own badge, and
        // matched text adds "matched: …". current and unknown add nothing.
        const QList<TonePill> badges = MainTables::libraryBadges(row);
        EXPECT_EQ(BrowserCells::labels(badges), c.badges) << c.copies << " " << int(c.update);
        // The name cell is starred and carries the very badges libraryBadges returns, as its
        // pills.
        const TableCell name = cellOf(MainTables::libraries({row}, QString(), QString()), "Library");
        EXPECT_EQ(name.kind, TableCell::Kind::name);
        EXPECT_TRUE(name.star);
        EXPECT_EQ(name.pills, badges);
    }
    LibraryRow row = libraryRow();
    row.copies = 2;
    row.update = UpdateStatus::needsUpdate;
    // With two copies and needsUpdate, the copies badge is orange and the update badge blue.
    // tooNew turns the second badge red.
    EXPECT_EQ(MainTables::libraryBadges(row).at(0).tone, Tone::orange);
    EXPECT_EQ(MainTables::libraryBadges(row).at(1).tone, Tone::blue);
    row.update = UpdateStatus::tooNew;
    EXPECT_EQ(MainTables::libraryBadges(row).at(1).tone, Tone::red);
}

TEST(MainTablesCells, VersionCellAgainstTheInstalledFinalCutProOrNone) {
    // Goes through a real catalogue on a fake platform, so the cells compare against what the
    // catalogue reports as installed.
    const QString installed = installedFrom(QStringLiteral("10.8.1"));
    ASSERT_EQ(installed, QStringLiteral("10.8.1"));
    const QString none = installedFrom(std::nullopt);
    ASSERT_TRUE(none.isEmpty());
    const struct {
        const char* fcp;
        UpdateStatus update;
        QString withInstalled;
        Tone tone;
        QString withNone;
    } cases[] = {
        {"10.6", UpdateStatus::current, "10.6 ✓", Tone::green, "10.6"},
        {"10.6", UpdateStatus::needsUpdate, "10.6 → 10.8.1", Tone::blue, "10.6"},
        {"11.0", UpdateStatus::tooNew, "11.0 (yours 10.8.1)", Tone::red, "11.0"},
        {"10.6", UpdateStatus::unknown, "10.6 ✓", Tone::green, "10.6"},
        {"—", UpdateStatus::unknown, "—", Tone::secondary, "—"},
    };
    for (const auto& c : cases) {
        LibraryRow row = libraryRow();
        row.fcp = QString::fromUtf8(c.fcp);
        row.update = c.update;
        // The installed version is the third argument to libraries().
        const TableCell cell = cellOf(MainTables::libraries({row}, QString(), installed), "FCP version");
        EXPECT_EQ(cell.kind, TableCell::Kind::version);
        // current and unknown both show a tick in green. needsUpdate shows an arrow to the
        // installed version in blue, tooNew shows "(yours …)" in red, and a dash stays a plain
        // dash.
        EXPECT_EQ(cell.shown(), c.withInstalled) << c.fcp << " " << int(c.update);
        EXPECT_EQ(cell.tone, c.tone) << c.fcp << " " << int(c.update);
        // Nothing installed: nothing to compare with, so no mark and no colour.
        const TableCell bare = cellOf(MainTables::libraries({row}, QString(), none), "FCP version");
        EXPECT_EQ(bare.shown(), c.withNone) << c.fcp << " " << int(c.update);
        EXPECT_EQ(bare.tone, Tone::secondary);
        EXPECT_TRUE(bare.tip.isEmpty());
    }
}

TEST(MainTablesCells, PlugInAndMissingFilesPills) {
    const struct {
        qint64 missing;
        qint64 partial;
        QStringList labels;
    } cases[] = {{2, 3, {"2", "3 incomplete"}}, {1, 0, {"1"}}, {0, 4, {"4 incomplete"}}, {0, 0, {}}};
    // A missing count gives a pill with the bare number, and a partial count gives "N incomplete".
    // Zero gives no pill.
    for (const auto& c : cases) {
        LibraryRow row = libraryRow();
        row.missingPlugins = c.missing;
        row.partialPlugins = c.partial;
        const TableCell cell = cellOf(MainTables::libraries({row}, QString(), QString()), "Plug-ins missing");
        EXPECT_EQ(cell.kind, TableCell::Kind::pills);
        EXPECT_EQ(BrowserCells::labels(cell.pills), c.labels);
        // Each pill's tip ends by pointing to the Plug-ins tab. Incomplete pills are orange and
        // missing ones red.
        for (const TonePill& pill : cell.pills) {
            EXPECT_TRUE(pill.tip.endsWith(QStringLiteral("See the Plug-ins tab.")))
                << pill.label.toStdString();
            EXPECT_EQ(pill.tone,
                      pill.label.endsWith(QStringLiteral("incomplete")) ? Tone::orange : Tone::red);
        }
    }
    LibraryRow row = libraryRow();
    // With no broken links, the cell has no pill.
    EXPECT_TRUE(cellOf(MainTables::libraries({row}, QString(), QString()), "Files missing").pills.isEmpty());
    row.brokenLinks = 12;
    const TableCell missing = cellOf(MainTables::libraries({row}, QString(), QString()), "Files missing");
    ASSERT_EQ(missing.pills.size(), 1);
    EXPECT_EQ(missing.pills.at(0).label, QStringLiteral("12"));
    // The broken-link count shows as a single pink pill with an explanatory tip.
    EXPECT_EQ(missing.pills.at(0).tone, Tone::pink);
    EXPECT_TRUE(
        missing.pills.at(0).tip.startsWith(QStringLiteral("Linked media files that can't be found.")));
}

TEST(MainTablesCells, NumbersDatesLengthsAndTypes) {
    LibraryRow library = libraryRow();
    library.events = 12345;
    library.size = 2'500'000'000;
    EventRow event;
    event.event = QStringLiteral("Day 1");
    event.matched = QStringLiteral("event name");
    ProjectRow project;
    project.project = QStringLiteral("Main Edit");
    project.format = QStringLiteral("1080p HD 25p");
    project.duration = 75;
    MediaRow media;
    media.file = QStringLiteral("A001_C002.mov");
    media.ext = QStringLiteral("mov");

    const MainTables::Table libraries = MainTables::libraries({library}, QString(), QString());
    // Counts are shown without any digit grouping.
    EXPECT_EQ(cellOf(libraries, "Events").shown(), QStringLiteral("12345")); // no grouping
    // Sizes use the same text as ByteCount::file.
    EXPECT_EQ(cellOf(libraries, "Size").shown(), ByteCount::file(2'500'000'000));
    EXPECT_EQ(cellOf(libraries, "Library").shown(), QStringLiteral("Acme Promo"));
    const MainTables::Table events = MainTables::events({event}, QString());
    EXPECT_EQ(BrowserCells::labels(cellOf(events, "Event").pills), QStringList{"matched: event name"});
    // Event names carry matched pills but no star, unlike library names.
    EXPECT_FALSE(cellOf(events, "Event").star);
    const MainTables::Table projects = MainTables::projects({project}, QString());
    // 75 seconds shows as minutes and seconds, 1:15.
    EXPECT_EQ(cellOf(projects, "Length").shown(), QStringLiteral("1:15"));
    EXPECT_EQ(cellOf(projects, "Format").shown(), project.format);
    EXPECT_TRUE(cellOf(projects, "Project").pills.isEmpty());
    project.duration = 0;
    // A zero length shows a dash.
    EXPECT_EQ(cellOf(MainTables::projects({project}, QString()), "Length").shown(), QStringLiteral("—"));
    const MainTables::Table files = MainTables::media({media});
    // The type is the extension in upper case.
    EXPECT_EQ(cellOf(files, "Type").shown(), QStringLiteral("MOV"));
    EXPECT_TRUE(cellOf(files, "File").pills.isEmpty());

    // At or before 1970 every date column shows a dash; after it, the date.
    for (const QDateTime& date : {QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                                  QDateTime::fromSecsSinceEpoch(-86400, Qt::UTC), TableRows::distantPast()}) {
        library.modified = date;
        event.modified = date;
        project.modified = date;
        EXPECT_EQ(cellOf(MainTables::libraries({library}, QString(), QString()), "Modified").shown(), "—");
        EXPECT_EQ(cellOf(MainTables::events({event}, QString()), "Modified").shown(), "—");
        EXPECT_EQ(cellOf(MainTables::projects({project}, QString()), "Modified").shown(), "—");
    }
    // One second past the epoch is enough to show a real date.
    library.modified = QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
    EXPECT_NE(cellOf(MainTables::libraries({library}, QString(), QString()), "Modified").shown(), "—");
}

TEST(MainTablesCells, EventSizesNearTheLimitShowASize) {
    test::WindowCatalog w;
    LibraryInfo library = test::libraryAt(QStringLiteral("/Volumes/Media/Huge.fcpbundle"));
    // Size plus render size plus proxy size would pass the qint64 limit. The row is expected to
    // hold the greatest qint64 for both size and reclaimable instead.
    EventInfo event = test::eventNamed(QStringLiteral("Damaged"), std::numeric_limits<qint64>::max() - 5);
    event.renderSize = std::numeric_limits<qint64>::max();
    event.proxySize = 1;
    library.events.append(event);
    (*w.catalog).seed({.libraries = QList<LibraryInfo>{library}});
    // The inputs are the shown libraries, an empty search and the "modified" date mode.
    const TableRows::RowInputs in{w.catalog->shownLibraries(), SearchQuery(), {}, QStringLiteral("modified")};
    const QList<EventRow> rows = TableRows::eventRows(*w.catalog, in, {});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).size, std::numeric_limits<qint64>::max());
    EXPECT_EQ(rows.at(0).reclaimable, std::numeric_limits<qint64>::max());
    const MainTables::Table table = MainTables::events(rows, QString());
    for (const char* title : {"Size", "Reclaimable"})
        EXPECT_EQ(cellOf(table, title).shown(), ByteCount::file(std::numeric_limits<qint64>::max())) << title;
    // The formatter gives non-empty text even at the greatest qint64.
    EXPECT_FALSE(ByteCount::file(std::numeric_limits<qint64>::max()).isEmpty());
}

TEST(MainTablesPlaceholder, ShownForBlankSearchTextAndCountedWithGrouping) {
    EXPECT_TRUE(MainTables::showsMediaPlaceholder(QString()));
    // Text made only of spaces or tabs counts as blank, so the placeholder shows.
    EXPECT_TRUE(MainTables::showsMediaPlaceholder(QStringLiteral("   ")));
    EXPECT_TRUE(MainTables::showsMediaPlaceholder(QStringLiteral(" \t ")));
    EXPECT_FALSE(MainTables::showsMediaPlaceholder(QStringLiteral("C")));
    EXPECT_FALSE(MainTables::showsMediaPlaceholder(QStringLiteral("  C ")));

    // US English groups the count with commas.
    const test::PinnedLocale pinned{QLocale(QLocale::English, QLocale::UnitedStates)};
    EXPECT_EQ(MainTables::indexedMediaText(1234567), QStringLiteral("1,234,567 media files are indexed."));
    EXPECT_EQ(MainTables::indexedMediaText(0), QStringLiteral("0 media files are indexed."));
}

class MainTableWidthsTest : public ::testing::Test {
protected:
    test::CatalogTestEnv env; // the settings the widths read
};

TEST_F(MainTableWidthsTest, NoRowsLeaveTextColumnsToTheFitterAndNumbersAtTwo) {
    RecordingMeasurer measurer;
    // With no rows, numeric columns get 2, and the two pill columns get 0. Text columns have no
    // entry, which leaves them to the fitter.
    const QHash<QString, double> libraries = MainTableWidths::libraryWidths({}, QString(), measurer);
    for (const char* key : {"Size", "Events", "Projects", "Media files", "Reclaimable", "FCP version"})
        EXPECT_EQ(libraries.value(key, -1), 2) << key;
    for (const char* key : {"Drive", "Modified"})
        EXPECT_FALSE(libraries.contains(key)) << key;
    EXPECT_EQ(libraries.value("Files missing", -1), 0);
    EXPECT_EQ(libraries.value("Plug-ins missing", -1), 0);

    const QHash<QString, double> events = MainTableWidths::eventWidths({}, measurer);
    for (const char* key : {"Size", "Original", "Reclaimable", "Files", "Projects"})
        EXPECT_EQ(events.value(key, -1), 2) << key;
    for (const char* key : {"Library", "Drive", "Modified"})
        EXPECT_FALSE(events.contains(key)) << key;
    const QHash<QString, double> projects = MainTableWidths::projectWidths({}, measurer);
    for (const char* key : {"Length", "Event size", "Library size"})
        EXPECT_EQ(projects.value(key, -1), 2) << key;
    for (const char* key : {"Event", "Library", "Drive", "Format", "Modified"})
        EXPECT_FALSE(projects.contains(key)) << key;
    const QHash<QString, double> media = MainTableWidths::mediaWidths({}, measurer);
    EXPECT_EQ(media.value("Size", -1), 2);
    for (const char* key : {"Event", "Library", "Drive", "Type"})
        EXPECT_FALSE(media.contains(key)) << key;

    // A row whose plain texts are all empty adds nothing either.
    MediaRow row;
    // Only the file name is set. An empty extension or drive adds no width entry.
    row.file = QStringLiteral("clip");
    EXPECT_FALSE(MainTableWidths::mediaWidths({row}, measurer).contains("Type"));
    EXPECT_FALSE(MainTableWidths::mediaWidths({row}, measurer).contains("Drive"));
}

TEST_F(MainTableWidthsTest, LargerTextMeasuresBiggerButTheAllowancesStay) {
    LibraryRow library = libraryRow(QStringLiteral("Acme"));
    EventRow event;
    event.event = QStringLiteral("Day 1");
    MediaRow media;
    media.file = QStringLiteral("A001.mov");
    media.ext = QStringLiteral("mov");
    for (const bool larger : {false, true}) {
        // The comfortable setting scales the 13-point text by 1.3.
        AppSettings::setComfortable(larger);
        const double points = larger ? 13 * 1.3 : 13;
        RecordingMeasurer measurer;
        const QHash<QString, double> libraries =
            MainTableWidths::libraryWidths({library}, QString(), measurer);
        const QHash<QString, double> events = MainTableWidths::eventWidths({event}, measurer);
        const QHash<QString, double> files = MainTableWidths::mediaWidths({media}, measurer);
        const auto width = [&](const QString& text) {
            // The expected text width, rounded up as the widths are.
            return std::ceil(RecordingMeasurer::widthOf(text, points));
        };
        // The allowances on top of the text do not scale: 35 for "Library", 13 for "Event" and
        // "File", 2 for counts and none for "Type".
        EXPECT_DOUBLE_EQ(libraries.value("Library"), width("Acme") + 35) << larger;
        EXPECT_DOUBLE_EQ(events.value("Event"), width("Day 1") + 13) << larger;
        EXPECT_DOUBLE_EQ(files.value("File"), width("A001.mov") + 13) << larger;
        EXPECT_DOUBLE_EQ(libraries.value("Events"), width("0") + 2) << larger;
        // The type column measures the upper-case extension.
        EXPECT_DOUBLE_EQ(files.value("Type"), width("MOV")) << larger;
        // Every text measured in this pass is at the scaled size and in regular weight.
        for (const RecordingMeasurer::Rendered& rendered : std::as_const(measurer.rendered)) {
            EXPECT_DOUBLE_EQ(rendered.points, points) << rendered.text.toStdString();
            EXPECT_EQ(rendered.weight, TextMeasurer::Weight::regular);
        }
    }
}

TEST_F(MainTableWidthsTest, TheLibraryColumnAddsItsWidestBadgeRow) {
    LibraryRow plain = libraryRow(QStringLiteral("A much longer library name"));
    LibraryRow badged = libraryRow(QStringLiteral("Short"));
    badged.copies = 3;
    badged.update = UpdateStatus::needsUpdate;
    badged.matched = QStringLiteral("event name");
    // Passing an installed version makes the version cells show their arrow or tick text.
    RecordingMeasurer measurer;
    const QHash<QString, double> widths =
        MainTableWidths::libraryWidths({plain, badged}, QStringLiteral("10.8.1"), measurer);
    // A row's badge labels are measured together as one concatenated string.
    const QString row =
        QStringLiteral("×3") + QStringLiteral("needs FCP update") + QStringLiteral("matched: event name");
    EXPECT_TRUE(measurer.texts().contains(row));
    // Three badges: each with its gap of 6 and its padding of 10, then their labels at 10 points bold.
    const double badges = 3 * (6 + 10) + std::ceil(RecordingMeasurer::widthOf(row, 10));
    // The widest name comes from the plain row and the badge row from the badged one. The column
    // adds both, along with the allowance of 35.
    EXPECT_DOUBLE_EQ(widths.value("Library"),
                     std::ceil(RecordingMeasurer::widthOf(plain.name, 13)) + 35 + badges);
    // The version texts are the cells' texts.
    EXPECT_TRUE(measurer.texts().contains(QStringLiteral("10.6 → 10.8.1")));
    // The current version's cell measures as "10.6 ✓".
    EXPECT_TRUE(measurer.texts().contains(QStringLiteral("10.6 ✓")));
}

TEST_F(MainTableWidthsTest, TheDateKeyFollowsTheDateMode) {
    RecordingMeasurer measurer;
    const LibraryRow library = libraryRow();
    for (const char* mode : {"created", "modified", "Created"}) {
        AppSettings::setDateMode(QString::fromUtf8(mode));
        // Only the exact "created" gives the "Created" key. Any other setting gives "Modified".
        const QString key = QString::fromUtf8(mode) == QStringLiteral("created") ? "Created" : "Modified";
        const QString other = key == QStringLiteral("Created") ? "Modified" : "Created";
        const QHash<QString, double> widths = MainTableWidths::libraryWidths({library}, QString(), measurer);
        EXPECT_TRUE(widths.contains(key)) << mode;
        EXPECT_FALSE(widths.contains(other)) << mode;
        // The width key matches the column title made from the same setting.
        EXPECT_TRUE(titles(MainTables::libraryColumns(AppSettings::dateMode())).contains(key)) << mode;
    }
}

namespace {

// Widths in proportion to the text, kept nowhere: safe on several threads at once.
class LengthMeasurer final : public TextMeasurer {
public:
    // Delegates to the pure widthOf without recording anything, so concurrent calls share no
    // state.
    double width(const QString& text, double points, Weight) const override {
        return RecordingMeasurer::widthOf(text, points);
    }
};

} // namespace

// A large table's columns are measured in pieces on several threads; the widths are the ones
// a small table of the same texts gets on one.
TEST_F(MainTableWidthsTest, ALargeTableMeasuredInPiecesGetsTheSameWidths) {
    QList<EventRow> rows;
    for (int i = 0; i < 20000; ++i) {
        EventRow row;
        row.id = QString::number(i);
        row.event = QStringLiteral("Day %1").arg(i % 30);
        row.library = QStringLiteral("Library");
        row.drive = QStringLiteral("Drive");
        row.size = i % 1000;
        row.modified = test::utc(2024, 1 + i % 12, 1);
        rows.append(row);
    }
    // The widest of each column lies somewhere in the middle of the table.
    rows[12345].event = QStringLiteral("The longest event name of all");
    // The widest name, drive, size and project count sit at rows 12345, 7777, 15000 and 3000,
    // spread across the table.
    rows[12345].matched = QStringLiteral("event name");
    rows[7777].drive = QStringLiteral("A much longer drive name");
    rows[15000].size = 123456789012;
    rows[3000].projects = 123456;
    QList<EventRow> fewer = rows;
    fewer.remove(1, 1); // one short of the pieces, an ordinary row
    const LengthMeasurer measurer;
    // Scale 1.0 and the date key are given directly rather than read from the settings.
    const MainTableWidths::Settings settings{1.0, QStringLiteral("Modified")};
    const QHash<QString, double> pieces = MainTableWidths::eventWidths(rows, measurer, settings);
    // Removing the ordinary row 1 leaves every widest value in place, so both tables must give
    // equal widths.
    EXPECT_EQ(pieces, MainTableWidths::eventWidths(fewer, measurer, settings));
    // Once rows carry every text, all nine event columns have a width.
    EXPECT_EQ(pieces.size(), 9);
}
