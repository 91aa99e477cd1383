/*
 * Declares the columns of the four main tables as static lists, each entry pairing a header
 * (title, sort field, cell kind, width bounds, alignment, figures flag) with a cell maker, a sort
 * value, a width rule with its name allowance and, for text columns, a field reader. The per-row
 * cell functions pick an entry by its position and let it make the cell; the whole-table builders
 * call them for every column of every row. Badge and version helpers are shared by the name and
 * version cells and are public for the width estimates. Column headers come from
 * TableColumns::headers, which applies the date mode.
 */
#include "Tables/MainTables.h"

#include "Browser/BrowserColumn.h"
#include "Tables/SortKey.h"
#include "Tables/TableColumns.h"

#include <QLocale>
#include <optional>

namespace pellimor {

namespace {

using Kind = TableCell::Kind;
using Align = TableColumn::Align;

// Every kind of cell but names and texts shows figures (badges show counts).
template <typename Field>
TableColumn column(const char* title, Field field, Kind kind, double minimum, double ideal,
                   std::optional<double> maximum = std::nullopt, Align align = Align::leading) {
    // Only names, highlighted texts and plain texts are words; every other kind counts as figures,
    // so Kind::bytes gives true and Kind::plain gives false unless ofFigures sets it afterwards.
    const bool figures = kind != Kind::name && kind != Kind::highlighted && kind != Kind::plain;
    // The field enum is stored as its int, so the header carries the same number the table's sort
    // keys use.
    return TableColumn{
        QString::fromUtf8(title), static_cast<int>(field), kind, minimum, ideal, maximum, align, figures};
}

// A column of plain texts that are figures all the same.
TableColumn ofFigures(TableColumn declared) {
    // Used by the project Format column, whose cell stays Kind::plain, with no search emphasis,
    // while its text is treated as figures.
    declared.figures = true;
    return declared;
}

// Each cell builder sets the kind and one value; every other member keeps TableCell's default.
TableCell text(Kind kind, const QString& value) {
    TableCell cell;
    cell.kind = kind;
    cell.text = value;
    return cell;
}

TableCell number(Kind kind, qint64 value) {
    TableCell cell;
    cell.kind = kind;
    cell.number = value;
    return cell;
}

TableCell date(const QDateTime& value) {
    TableCell cell;
    cell.kind = Kind::date;
    cell.date = value;
    return cell;
}

// Only the Library column passes star as true; the other name columns take the default.
TableCell name(const QString& value, QList<TonePill> badges, bool star = false) {
    TableCell cell = text(Kind::name, value);
    cell.pills = std::move(badges);
    cell.star = star;
    return cell;
}

TableCell pills(QList<TonePill> list) {
    TableCell cell;
    cell.kind = Kind::pills;
    cell.pills = std::move(list);
    return cell;
}

// The cells and sort values most columns make straight from one field of their row.
template <auto Field> TableCell highlighted(const auto& row, const CellContext&) {
    return text(Kind::highlighted, row.*Field);
}
template <auto Field> TableCell bytes(const auto& row, const CellContext&) {
    return number(Kind::bytes, row.*Field);
}
template <auto Field> TableCell count(const auto& row, const CellContext&) {
    return number(Kind::count, row.*Field);
}
template <typename Row> TableCell modified(const Row& row, const CellContext&) {
    return date(row.modified);
}
// The badges come only from row.matched, so a row that matches no search gets none.
template <typename Row> TableCell matchedName(const QString& value, const Row& row) {
    return name(value, MainTables::matchBadges(row.matched));
}

// A SortValue fills exactly one of three slots, text, number or the third one that only the
// project Length column uses, and leaves the others null.
template <typename Row, auto Field> SortValue<Row> byText() {
    return {[](const Row& row) -> const QString& { return row.*Field; }, nullptr, nullptr};
}
template <typename Row, auto Field> SortValue<Row> byNumber() {
    return {nullptr, [](const Row& row) { return qint64(row.*Field); }, nullptr};
}
template <typename Row> SortValue<Row> byDate() {
    // Dates sort as the number dateKey makes of them, through the number slot.
    return {nullptr, [](const Row& row) { return ColumnDecl<Row>::dateKey(row.modified); }, nullptr};
}

// A column that shows one text field of its row as it stands, emphasising the search's terms.
template <typename Row, auto Field> ColumnDecl<Row> fieldColumn(TableColumn header) {
    // Plain text columns share this shape: the second member is false (only the Modified entries
    // set it true), width rule text, allowance 0, and the reader hands the width code the raw
    // field.
    return {std::move(header),
            false,
            highlighted<Field>,
            byText<Row, Field>(),
            WidthRule::text,
            0,
            [](const Row& row) -> const QString& { return row.*Field; }};
}

// Added to the measured name width by the width estimates and not scaled with the font.
constexpr double kLibraryAllowance = 35; // the star and the dot before a library's name
constexpr double kNameAllowance = 13;    // the dot before any other name

} // namespace

namespace TableColumns {

// The static list is built once, on the first call, and the same list is returned afterwards; its
// entries run in the same order as LibraryField's values.
const QList<ColumnDecl<LibraryRow>>& of(const LibraryRow*) {
    using F = LibraryField;
    using R = LibraryRow;
    using W = WidthRule;
    static const QList<ColumnDecl<R>> columns{
        {column("Library", F::name, Kind::name, 160, 240), false,
         [](const R& row, const CellContext&) {
             // The star and the badges from libraryBadges make this the only name cell that has
             // both.
             return name(row.name, MainTables::libraryBadges(row), true);
         },
         byText<R, &R::name>(), W::name, kLibraryAllowance},
        fieldColumn<R, &R::drive>(column("Drive", F::drive, Kind::highlighted, 70, 100)),
        {column("Files missing", F::brokenLinks, Kind::pills, 60, 95, 200), false,
         [](const R& row, const CellContext&) {
             // The cell shows pills made from the broken-link count, while the sort compares the
             // count itself.
             return pills(BrowserCells::missingFilesPills(row.brokenLinks));
         },
         byNumber<R, &R::brokenLinks>(), W::pills},
        // Missing packs first, then partly installed ones.
        {column("Plug-ins missing", F::pluginProblems, Kind::pills, 70, 120, 260),
         false,
         [](const R& row, const CellContext&) {
             // The cell lists missing and partly installed plug-ins separately, but sorts by the
             // single pluginProblems() number.
             return pills(BrowserCells::pluginPills(row.missingPlugins, row.partialPlugins));
         },
         {nullptr, [](const R& row) { return row.pluginProblems(); }, nullptr},
         W::pills},
        {column("Size", F::size, Kind::bytes, 56, 80, 320, Align::numeric), false, bytes<&R::size>,
         byNumber<R, &R::size>(), W::figures},
        {column("Events", F::events, Kind::count, 35, 50, 200, Align::numeric), false, count<&R::events>,
         byNumber<R, &R::events>(), W::figures},
        {column("Projects", F::projects, Kind::count, 42, 60, 240, Align::numeric), false,
         count<&R::projects>, byNumber<R, &R::projects>(), W::figures},
        {column("Media files", F::mediaFiles, Kind::count, 52, 75, 300, Align::numeric), false,
         count<&R::mediaFiles>, byNumber<R, &R::mediaFiles>(), W::figures},
        {column("Reclaimable", F::reclaimable, Kind::bytes, 56, 80, 320, Align::numeric), false,
         bytes<&R::reclaimable>, byNumber<R, &R::reclaimable>(), W::figures},
        {column("Modified", F::modified, Kind::date, 62, 90, 360), true, modified<R>, byDate<R>(), W::text},
        {column("FCP version", F::fcp, Kind::version, 90, 130, 200, Align::trailing), false,
         [](const R& row, const CellContext& context) {
             // The installed version reaches this maker only through the CellContext that
             // libraryCell builds.
             const VersionCell version = MainTables::versionCell(row, context.installed);
             TableCell cell = text(Kind::version, version.text);
             cell.tone = version.tone;
             cell.tip = version.tip;
             return cell;
         },
         byText<R, &R::fcp>(), W::figures},
    };
    return columns;
}

const QList<ColumnDecl<EventRow>>& of(const EventRow*) {
    using F = EventField;
    using R = EventRow;
    using W = WidthRule;
    static const QList<ColumnDecl<R>> columns{
        {column("Event", F::event, Kind::name, 140, 220), false,
         [](const R& row, const CellContext&) { return matchedName(row.event, row); }, byText<R, &R::event>(),
         W::name, kNameAllowance},
        fieldColumn<R, &R::library>(column("Library", F::library, Kind::highlighted, 100, 180)),
        fieldColumn<R, &R::drive>(column("Drive", F::drive, Kind::highlighted, 70, 100)),
        {column("Modified", F::modified, Kind::date, 62, 90, 360), true, modified<R>, byDate<R>(), W::text},
        {column("Size", F::size, Kind::bytes, 56, 80, 320, Align::numeric), false, bytes<&R::size>,
         byNumber<R, &R::size>(), W::figures},
        {column("Original", F::original, Kind::bytes, 56, 80, 320, Align::numeric), false,
         bytes<&R::original>, byNumber<R, &R::original>(), W::figures},
        {column("Reclaimable", F::reclaimable, Kind::bytes, 56, 80, 320, Align::numeric), false,
         bytes<&R::reclaimable>, byNumber<R, &R::reclaimable>(), W::figures},
        {column("Files", F::mediaFiles, Kind::count, 38, 55, 220, Align::numeric), false,
         count<&R::mediaFiles>, byNumber<R, &R::mediaFiles>(), W::figures},
        {column("Projects", F::projects, Kind::count, 42, 60, 240, Align::numeric), false,
         count<&R::projects>, byNumber<R, &R::projects>(), W::figures},
    };
    return columns;
}

const QList<ColumnDecl<ProjectRow>>& of(const ProjectRow*) {
    using F = ProjectField;
    using R = ProjectRow;
    using W = WidthRule;
    static const QList<ColumnDecl<R>> columns{
        {column("Project", F::project, Kind::name, 140, 220), false,
         [](const R& row, const CellContext&) { return matchedName(row.project, row); },
         byText<R, &R::project>(), W::name, kNameAllowance},
        fieldColumn<R, &R::event>(column("Event", F::event, Kind::highlighted, 90, 150)),
        fieldColumn<R, &R::library>(column("Library", F::library, Kind::highlighted, 100, 170)),
        fieldColumn<R, &R::drive>(column("Drive", F::drive, Kind::highlighted, 70, 100)),
        {column("Length", F::duration, Kind::duration, 42, 60, 240, Align::numeric),
         false,
         [](const R& row, const CellContext&) {
             // A duration cell carries its value in seconds rather than in number, and sorts
             // through the third SortValue slot.
             TableCell length;
             length.kind = Kind::duration;
             length.seconds = row.duration;
             return length;
         },
         {nullptr, nullptr, [](const R& row) { return row.duration; }},
         W::figures},
        // A frame size and rate ("1920×1080 29.97p").
        {ofFigures(column("Format", F::format, Kind::plain, 90, 120)), false,
         [](const R& row, const CellContext&) { return text(Kind::plain, row.format); },
         byText<R, &R::format>(), W::text, 0, [](const R& row) -> const QString& { return row.format; }},
        {column("Modified", F::modified, Kind::date, 62, 90, 360), true, modified<R>, byDate<R>(), W::text},
        {column("Event size", F::eventSize, Kind::bytes, 56, 80, 320, Align::numeric), false,
         bytes<&R::eventSize>, byNumber<R, &R::eventSize>(), W::figures},
        {column("Library size", F::librarySize, Kind::bytes, 59, 85, 340, Align::numeric), false,
         bytes<&R::librarySize>, byNumber<R, &R::librarySize>(), W::figures},
    };
    return columns;
}

const QList<ColumnDecl<MediaRow>>& of(const MediaRow*) {
    using F = MediaField;
    using R = MediaRow;
    using W = WidthRule;
    static const QList<ColumnDecl<R>> columns{
        {column("File", F::file, Kind::name, 160, 260), false,
         [](const R& row, const CellContext&) { return name(row.file, {}); }, byText<R, &R::file>(), W::name,
         kNameAllowance},
        fieldColumn<R, &R::event>(column("Event", F::event, Kind::highlighted, 90, 150)),
        fieldColumn<R, &R::library>(column("Library", F::library, Kind::highlighted, 100, 170)),
        fieldColumn<R, &R::drive>(column("Drive", F::drive, Kind::highlighted, 70, 100)),
        {column("Size", F::size, Kind::bytes, 56, 80, 320, Align::numeric), false, bytes<&R::size>,
         byNumber<R, &R::size>(), W::figures},
        // The type shows in capitals and sorts as it is kept.
        {column("Type", F::ext, Kind::plain, 35, 50, 200, Align::trailing), false,
         [](const R& row, const CellContext&) { return text(Kind::plain, row.ext.toUpper()); },
         byText<R, &R::ext>(), W::text},
    };
    return columns;
}

} // namespace TableColumns

namespace MainTables {

namespace {

// declared<Row>() gives the static list for the row type; any index outside it gives a default
// cell, so for the eleven library columns index 11 or -1 returns an empty cell.
template <typename Row> TableCell cellAt(const Row& row, qsizetype column, const CellContext& context) {
    const QList<ColumnDecl<Row>>& columns = TableColumns::declared<Row>();
    if (column < 0 || column >= columns.size())
        return {};
    return columns.at(column).cell(row, context);
}

} // namespace

// The date mode only decides the title of the date column.
QList<TableColumn> libraryColumns(const QString& dateMode) {
    return TableColumns::headers<LibraryRow>(dateMode);
}

QList<TableColumn> eventColumns(const QString& dateMode) {
    return TableColumns::headers<EventRow>(dateMode);
}

QList<TableColumn> projectColumns(const QString& dateMode) {
    return TableColumns::headers<ProjectRow>(dateMode);
}

QList<TableColumn> mediaColumns() {
    // The media table has no date column, so no date mode is passed.
    return TableColumns::headers<MediaRow>(QString());
}

QList<TonePill> matchBadges(const QString& matched) {
    // An empty match text means the row matched no search, so there are no badges.
    if (matched.isEmpty())
        return {};
    // The match text goes in as a one-item list, so at most one reason pill comes from it.
    return BrowserCells::reasonPills(QStringList{matched});
}

QList<TonePill> libraryBadges(const LibraryRow& row) {
    // Badges keep this order: copies, then update status, then the match.
    QList<TonePill> badges;
    // A single copy shows nothing; three copies give "×3".
    if (row.copies >= 2)
        badges.append({QStringLiteral("×") + QString::number(row.copies), Tone::orange, QString()});
    if (row.update == UpdateStatus::needsUpdate)
        badges.append({QStringLiteral("needs FCP update"), Tone::blue, QString()});
    else if (row.update == UpdateStatus::tooNew)
        badges.append({QStringLiteral("newer than your FCP"), Tone::red, QString()});
    badges.append(matchBadges(row.matched));
    return badges;
}

VersionCell versionCell(const LibraryRow& row, const QString& installed) {
    // "—" stands for a version the row does not know; it is passed on as an empty version.
    const QString version = row.fcp == QStringLiteral("—") ? QString() : row.fcp;
    // Nothing compares without an installed version; with one, a library whose own version is
    // unknown reads as current.
    UpdateStatus status = UpdateStatus::current;
    // With an installed version, only needsUpdate and tooNew are kept; a row whose status is
    // unknown, or anything else, is shown as current, so "—" against an installed version reads as
    // current.
    if (installed.isEmpty())
        status = UpdateStatus::unknown;
    else if (row.update == UpdateStatus::needsUpdate || row.update == UpdateStatus::tooNew)
        status = row.update;
    return VersionCell::of(version, installed, status);
}

TableCell libraryCell(const LibraryRow& row, qsizetype column, const QString& installed) {
    // Only library cells need the installed version; the other tables pass an empty context.
    return cellAt(row, column, CellContext{installed});
}

TableCell eventCell(const EventRow& row, qsizetype column) {
    return cellAt(row, column, {});
}

TableCell projectCell(const ProjectRow& row, qsizetype column) {
    return cellAt(row, column, {});
}

TableCell mediaCell(const MediaRow& row, qsizetype column) {
    return cellAt(row, column, {});
}

namespace {

// The number of cells per row comes from the headers, so a row always has exactly one cell per
// column; three library rows make 33 cell calls.
template <typename Row, typename Cell>
Table whole(QList<TableColumn> columns, const QList<Row>& rows, Cell cell) {
    Table table;
    table.columns = std::move(columns);
    table.rows.reserve(rows.size());
    for (const Row& row : rows) {
        // The id and online flag come straight from the source row; cells are added below.
        TableRow shown{row.id, {}, row.online};
        shown.cells.reserve(table.columns.size());
        for (qsizetype column = 0; column < table.columns.size(); ++column)
            shown.cells.append(cell(row, column));
        table.rows.append(std::move(shown));
    }
    return table;
}

} // namespace

Table libraries(const QList<LibraryRow>& rows, const QString& dateMode, const QString& installed) {
    // The lambda captures installed by reference, which is safe because whole calls it only before
    // returning.
    return whole(libraryColumns(dateMode), rows, [&](const LibraryRow& row, qsizetype column) {
        return libraryCell(row, column, installed);
    });
}

Table events(const QList<EventRow>& rows, const QString& dateMode) {
    return whole(eventColumns(dateMode), rows, eventCell);
}

Table projects(const QList<ProjectRow>& rows, const QString& dateMode) {
    return whole(projectColumns(dateMode), rows, projectCell);
}

Table media(const QList<MediaRow>& rows) {
    return whole(mediaColumns(), rows, mediaCell);
}

bool showsMediaPlaceholder(const QString& search) {
    // Spaces alone count as no search: "  " gives true, and the placeholder is shown.
    return search.trimmed().isEmpty();
}

QString indexedMediaText(qint64 count) {
    // The default QLocale groups the digits, so 12345 becomes "12,345" in an English locale.
    return QLocale().toString(count) + QStringLiteral(" media files are indexed.");
}

} // namespace MainTables

} // namespace pellimor
