/*
 * Describes the four main tables and builds their cells. Each column list gives a title, the row
 * field, the cell kind, minimum and ideal widths, an optional maximum and an alignment. A
 * per-table cell function maps a row and a column index to a TableCell through a switch whose
 * cases follow the order of that list. whole() pairs a column list with a cell function and asks
 * it for every column of every row. Name cells carry badges for copies, update state and search
 * match.
 */
#include "Tables/MainTables.h"

#include "Browser/BrowserColumn.h"
#include "Tables/SortKey.h"

#include <QLocale>

namespace pellimor::MainTables {

namespace {

using Kind = TableCell::Kind;
using Align = TableColumn::Align;

// The field enum is stored as its int value; without a maximum the column's maximum stays unset,
// and alignment defaults to leading.
template <typename Field>
TableColumn column(const QString& title, Field field, Kind kind, double minimum, double ideal,
                   std::optional<double> maximum = std::nullopt, Align align = Align::leading) {
    return TableColumn{title, static_cast<int>(field), kind, minimum, ideal, maximum, align};
}

// These cell helpers set the kind and one value, leaving every other member of TableCell default.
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

// A name cell is a name-kind text cell that also carries its badges and, for libraries, the star.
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

QString title(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// The order here is the order of libraryCell's cases 0 to 10; the date column's title follows the
// date mode.
QList<TableColumn> libraryColumns(const QString& dateMode) {
    using F = LibraryField;
    return {
        column(title("Library"), F::name, Kind::name, 160, 240),
        column(title("Drive"), F::drive, Kind::highlighted, 70, 100),
        column(title("Files missing"), F::brokenLinks, Kind::pills, 60, 95, 200),
        column(title("Plug-ins missing"), F::pluginProblems, Kind::pills, 70, 120, 260),
        column(title("Size"), F::size, Kind::bytes, 56, 80, 320, Align::numeric),
        column(title("Events"), F::events, Kind::count, 35, 50, 200, Align::numeric),
        column(title("Projects"), F::projects, Kind::count, 42, 60, 240, Align::numeric),
        column(title("Media files"), F::mediaFiles, Kind::count, 52, 75, 300, Align::numeric),
        column(title("Reclaimable"), F::reclaimable, Kind::bytes, 56, 80, 320, Align::numeric),
        column(BrowserColumn::dateTitle(dateMode), F::modified, Kind::date, 62, 90, 360),
        column(title("FCP version"), F::fcp, Kind::version, 90, 130, 200, Align::trailing),
    };
}

// Order matches eventCell's cases 0 to 8.
QList<TableColumn> eventColumns(const QString& dateMode) {
    using F = EventField;
    return {
        column(title("Event"), F::event, Kind::name, 140, 220),
        column(title("Library"), F::library, Kind::highlighted, 100, 180),
        column(title("Drive"), F::drive, Kind::highlighted, 70, 100),
        column(BrowserColumn::dateTitle(dateMode), F::modified, Kind::date, 62, 90, 360),
        column(title("Size"), F::size, Kind::bytes, 56, 80, 320, Align::numeric),
        column(title("Original"), F::original, Kind::bytes, 56, 80, 320, Align::numeric),
        column(title("Reclaimable"), F::reclaimable, Kind::bytes, 56, 80, 320, Align::numeric),
        column(title("Files"), F::mediaFiles, Kind::count, 38, 55, 220, Align::numeric),
        column(title("Projects"), F::projects, Kind::count, 42, 60, 240, Align::numeric),
    };
}

// Order matches projectCell's cases 0 to 8.
QList<TableColumn> projectColumns(const QString& dateMode) {
    using F = ProjectField;
    return {
        column(title("Project"), F::project, Kind::name, 140, 220),
        column(title("Event"), F::event, Kind::highlighted, 90, 150),
        column(title("Library"), F::library, Kind::highlighted, 100, 170),
        column(title("Drive"), F::drive, Kind::highlighted, 70, 100),
        column(title("Length"), F::duration, Kind::duration, 42, 60, 240, Align::numeric),
        column(title("Format"), F::format, Kind::plain, 90, 120),
        column(BrowserColumn::dateTitle(dateMode), F::modified, Kind::date, 62, 90, 360),
        column(title("Event size"), F::eventSize, Kind::bytes, 56, 80, 320, Align::numeric),
        column(title("Library size"), F::librarySize, Kind::bytes, 59, 85, 340, Align::numeric),
    };
}

// Order matches mediaCell's cases 0 to 5; there is no date column, so no date mode is taken.
QList<TableColumn> mediaColumns() {
    using F = MediaField;
    return {
        column(title("File"), F::file, Kind::name, 160, 260),
        column(title("Event"), F::event, Kind::highlighted, 90, 150),
        column(title("Library"), F::library, Kind::highlighted, 100, 170),
        column(title("Drive"), F::drive, Kind::highlighted, 70, 100),
        column(title("Size"), F::size, Kind::bytes, 56, 80, 320, Align::numeric),
        column(title("Type"), F::ext, Kind::plain, 35, 50, 200, Align::trailing),
    };
}

// No match reason gives no badge; otherwise the single reason becomes pills through reasonPills.
QList<TonePill> matchBadges(const QString& matched) {
    if (matched.isEmpty())
        return {};
    return BrowserCells::reasonPills(QStringList{matched});
}

// Badges come in a fixed order: copies, then update state, then match. Three copies give "×3", and
// a single copy gives none.
QList<TonePill> libraryBadges(const LibraryRow& row) {
    QList<TonePill> badges;
    if (row.copies >= 2)
        badges.append({QStringLiteral("×") + QString::number(row.copies), Tone::orange, QString()});
    // Update 1 and 2 are the only values that add a badge; any other value adds nothing.
    if (row.update == 1)
        badges.append({QStringLiteral("needs FCP update"), Tone::blue, QString()});
    else if (row.update == 2)
        badges.append({QStringLiteral("newer than your FCP"), Tone::red, QString()});
    badges.append(matchBadges(row.matched));
    return badges;
}

// "—" stands for no version, so it is passed on as an empty string.
VersionCell versionCell(const LibraryRow& row, const QString& installed) {
    const QString version = row.fcp == QStringLiteral("—") ? QString() : row.fcp;
    Catalog::UpdateStatus status = Catalog::UpdateStatus::current;
    // With no installed version the status is unknown, whatever the row's update flag says. An
    // installed version with update 0 stays current.
    if (installed.isEmpty())
        status = Catalog::UpdateStatus::unknown;
    else if (row.update == 1)
        status = Catalog::UpdateStatus::needsUpdate;
    else if (row.update == 2)
        status = Catalog::UpdateStatus::tooNew;
    return VersionCell::of(version, installed, status);
}

// Columns outside 0 to 10 give an empty cell.
TableCell libraryCell(const LibraryRow& row, qsizetype column, const QString& installed) {
    switch (column) {
    case 0:
        // Only library names carry the star.
        return name(row.name, libraryBadges(row), true);
    case 1:
        return text(Kind::highlighted, row.drive);
    case 2:
        return pills(BrowserCells::missingFilesPills(row.brokenLinks));
    case 3:
        return pills(BrowserCells::pluginPills(row.missingPlugins, row.partialPlugins));
    case 4:
        return number(Kind::bytes, row.size);
    case 5:
        return number(Kind::count, row.events);
    case 6:
        return number(Kind::count, row.projects);
    case 7:
        return number(Kind::count, row.mediaFiles);
    case 8:
        return number(Kind::bytes, row.reclaimable);
    case 9:
        return date(row.modified);
    // The version cell also takes its tone and tooltip from versionCell.
    case 10: {
        const VersionCell version = versionCell(row, installed);
        TableCell cell = text(Kind::version, version.text);
        cell.tone = version.tone;
        cell.tip = version.tip;
        return cell;
    }
    default:
        return {};
    }
}

TableCell eventCell(const EventRow& row, qsizetype column) {
    switch (column) {
    case 0:
        return name(row.event, matchBadges(row.matched));
    case 1:
        return text(Kind::highlighted, row.library);
    case 2:
        return text(Kind::highlighted, row.drive);
    case 3:
        return date(row.modified);
    case 4:
        return number(Kind::bytes, row.size);
    case 5:
        return number(Kind::bytes, row.original);
    case 6:
        return number(Kind::bytes, row.reclaimable);
    case 7:
        return number(Kind::count, row.mediaFiles);
    case 8:
        return number(Kind::count, row.projects);
    default:
        return {};
    }
}

TableCell projectCell(const ProjectRow& row, qsizetype column) {
    switch (column) {
    case 0:
        return name(row.project, matchBadges(row.matched));
    case 1:
        return text(Kind::highlighted, row.event);
    case 2:
        return text(Kind::highlighted, row.library);
    case 3:
        return text(Kind::highlighted, row.drive);
    // A duration is carried in seconds, not in the number member.
    case 4: {
        TableCell length;
        length.kind = Kind::duration;
        length.seconds = row.duration;
        return length;
    }
    case 5:
        return text(Kind::plain, row.format);
    case 6:
        return date(row.modified);
    case 7:
        return number(Kind::bytes, row.eventSize);
    case 8:
        return number(Kind::bytes, row.librarySize);
    default:
        return {};
    }
}

TableCell mediaCell(const MediaRow& row, qsizetype column) {
    switch (column) {
    case 0:
        return name(row.file, {});
    case 1:
        return text(Kind::highlighted, row.event);
    case 2:
        return text(Kind::highlighted, row.library);
    case 3:
        return text(Kind::highlighted, row.drive);
    case 4:
        return number(Kind::bytes, row.size);
    case 5:
        // Extensions are shown upper-cased, as the width measuring expects.
        return text(Kind::plain, row.ext.toUpper());
    default:
        return {};
    }
}

namespace {

// Every row gets its id and online state, and one cell for each column index in order, from the
// given function.
template <typename Row, typename Cell>
Table whole(QList<TableColumn> columns, const QList<Row>& rows, Cell cell) {
    Table table;
    table.columns = std::move(columns);
    // Reserving both lists avoids regrowing them for large tables.
    table.rows.reserve(rows.size());
    for (const Row& row : rows) {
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
    // The lambda captures the installed version so the library cells fit the two-argument
    // signature whole() calls.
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

// Only a search with something other than white space replaces the placeholder.
bool showsMediaPlaceholder(const QString& search) {
    return search.trimmed().isEmpty();
}

// The count is formatted with the current locale's digit grouping.
QString indexedMediaText(qint64 count) {
    return QLocale().toString(count) + QStringLiteral(" media files are indexed.");
}

} // namespace pellimor::MainTables
