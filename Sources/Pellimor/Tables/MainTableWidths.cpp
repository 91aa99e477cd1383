/*
 * Computes a width for each column of the four main tables from the rows they would show, keyed by
 * the same titles MainTables gives its columns, with the date column keyed by the date title in
 * force. Each call builds one Measure from the scale and date title, and one Texts cache. It then
 * makes a single pass over the rows, formatting every cell into a per-column list, and measures
 * each list into the table. The overloads without Settings read the current ones from the
 * application's settings. The overloads with Settings measure only with what they are given.
 */
#include "Tables/MainTableWidths.h"

#include "App/AppSettings.h"
#include "App/Appearance.h"
#include "App/ColumnWidths.h"
#include "Browser/BrowserColumn.h"
#include "Catalogue/Records/Fmt.h"
#include "Catalogue/Records/RowDate.h"
#include "Tables/MainTables.h"
#include "Tables/TableCell.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <optional>

namespace pellimor::MainTableWidths {

namespace {

// Point size at which every column's text is measured before the scale applies.
constexpr double kTextPoints = 13;
constexpr double kLibraryAllowance = 35; // the star and the dot before a library's name
constexpr double kNameAllowance = 13;    // the dot before any other name
// Added after the figures' width of each numeric column.
constexpr double kNumberAllowance = 2;
constexpr double kBadgeGap = 6; // between the badges after a name
constexpr double kPillGap = 4;  // between the pills of a badge column

// What a call measures with: the scale in force now, and the date column's title.
struct Measure {
    // Built from the scale and the measurer, so every column of one call is measured alike.
    ColumnWidths widths;
    QString dateTitle;

    // The date title is copied here so a call keys its date column by the title that was current
    // when its Settings were taken.
    Measure(const TextMeasurer& measurer, const Settings& settings)
        : widths(settings.scale, measurer), dateTitle(settings.dateTitle) {}

    double text(const QStringList& texts) const { return widths.measure(texts, kTextPoints); }
    // Sizes, counts, lengths and versions: the cells paint them in the figures' face.
    double figures(const QStringList& texts) const { return widths.measureFigures(texts, kTextPoints); }

    // A column whose texts measure to zero (for example, all names empty) gets no entry at all.
    void plain(QHash<QString, double>& table, const QString& key, const QStringList& texts) const {
        if (const double width = text(texts); width > 0)
            table.insert(key, width);
    }
    // Unlike plain(), always inserts, so numeric columns get a key even for an empty row list.
    void number(QHash<QString, double>& table, const QString& key, const QStringList& texts) const {
        table.insert(key, figures(texts) + kNumberAllowance);
    }
    // Width of the widest row of pills in the column, with kPillGap between pills.
    void badges(QHash<QString, double>& table, const QString& key, const QList<QStringList>& rows) const {
        table.insert(key, widths.pills(rows, kPillGap));
    }
    // Text plus the fixed allowance plus the badges' pills, for example names measuring 150 with
    // the library allowance 35 and badges measuring 40 give 225.
    void name(QHash<QString, double>& table, const QString& key, const QStringList& names, double allowance,
              const QList<QStringList>& badgeRows) const {
        table.insert(key, text(names) + allowance + widths.pills(badgeRows, kBadgeGap));
    }
};

// The texts a column of many rows formats, each made once: formatting a date asks the time
// zone about its instant, which costs more than all the rest of a row, and sizes repeat down a
// table (an event's size on each of its projects). A date's text is its local day's, so each
// day is formatted once; an instant's local day comes from the offset of its day in UTC, asked
// at the day's first and last moment (a day whose offset changes on the way is asked about
// each instant instead).
class Texts {
public:
    // Instants the row date does not count as after the epoch are formatted each time, bypassing
    // both caches.
    QString date(const QDateTime& date) {
        if (!RowDate::isAfterEpoch(date))
            return TableCell::dateText(date);
        const qint64 ms = date.toMSecsSinceEpoch();
        // Floors towards negative days, so the instant one millisecond before 1970 (ms = -1) gives
        // day -((1 + 86'399'999) / 86'400'000) = -1, not 0.
        const qint64 day = ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
        // The offset, or its absence, is cached per UTC day, so each day asks the time zone at
        // most twice.
        auto offset = m_offsets.constFind(day);
        if (offset == m_offsets.cend())
            offset = m_offsets.insert(day, dayOffset(day));
        // A day whose offset changes cannot name one local day for all its instants, so the
        // instant is formatted on its own.
        if (!*offset)
            return TableCell::dateText(date);
        // Shifting by the offset and reading the date in UTC gives the local day. With an offset
        // of 3600 s, an instant at 23:30 UTC lands on the next local day.
        const QDate local = QDateTime::fromMSecsSinceEpoch(ms + qint64(**offset) * 1000, Qt::UTC).date();
        auto text = m_dates.constFind(local);
        // The first instant met on a local day formats the text that every later instant of that
        // day reuses.
        if (text == m_dates.cend())
            text = m_dates.insert(local, TableCell::dateText(date));
        return *text;
    }

    // Sizes are cached by exact byte count, so a value repeated down the table is formatted once.
    QString bytes(qint64 bytes) {
        auto text = m_bytes.constFind(bytes);
        if (text == m_bytes.cend())
            text = m_bytes.insert(bytes, TableCell::bytesText(bytes));
        return *text;
    }

private:
    static constexpr qint64 kDayMs = 86'400'000;

    // The local time's offset from UTC all through the day `day` (days since 1970 in UTC);
    // none when it changes during the day.
    static std::optional<int> dayOffset(qint64 day) {
        // Each probe converts one instant to local time and reads its offset in seconds.
        const auto offsetAt = [](qint64 ms) {
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime().offsetFromUtc();
        };
        // Probes the first and the last millisecond of the UTC day. If the offset differs between
        // them, the day gets none.
        const int first = offsetAt(day * kDayMs);
        if (first != offsetAt(day * kDayMs + kDayMs - 1))
            return std::nullopt;
        return first;
    }

    // UTC day to its offset; nullopt is cached as well, so a changing day is not probed again.
    QHash<qint64, std::optional<int>> m_offsets;
    // Local day to its formatted text.
    QHash<QDate, QString> m_dates;
    // Byte count to its formatted text.
    QHash<qint64, QString> m_bytes;
};

// The same labels that the name cell's match badges carry, so the measured width covers what is
// painted.
QStringList matchLabels(const QString& matched) {
    return BrowserCells::labels(MainTables::matchBadges(matched));
}

} // namespace

// Font scale for the comfortable setting and the date title for the date mode, both read from the
// application's settings at the time of the call.
Settings Settings::current() {
    return {Appearance::fontScale(AppSettings::comfortable()),
            BrowserColumn::dateTitle(AppSettings::dateMode())};
}

// Each of these four overloads forwards with Settings::current(), so they read the application's
// settings at the time of the call.
QHash<QString, double> libraryWidths(const QList<LibraryRow>& rows, const QString& installed,
                                     const TextMeasurer& measurer) {
    return libraryWidths(rows, installed, measurer, Settings::current());
}

QHash<QString, double> eventWidths(const QList<EventRow>& rows, const TextMeasurer& measurer) {
    return eventWidths(rows, measurer, Settings::current());
}

QHash<QString, double> projectWidths(const QList<ProjectRow>& rows, const TextMeasurer& measurer) {
    return projectWidths(rows, measurer, Settings::current());
}

QHash<QString, double> mediaWidths(const QList<MediaRow>& rows, const TextMeasurer& measurer) {
    return mediaWidths(rows, measurer, Settings::current());
}

// The keys inserted below are the titles of libraryColumns. Versions are measured in the figures'
// face with the number allowance.
QHash<QString, double> libraryWidths(const QList<LibraryRow>& rows, const QString& installed,
                                     const TextMeasurer& measurer, const Settings& settings) {
    const Measure m(measurer, settings);
    Texts format;
    QStringList names, drives, sizes, events, projects, mediaFiles, reclaimable, dates, versions;
    QList<QStringList> badges, missingFiles, plugins;
    for (const LibraryRow& row : rows) {
        names.append(row.name);
        // Badges are built exactly as libraryCell builds them (copies, update status, match) and
        // turned into their labels.
        badges.append(BrowserCells::labels(MainTables::libraryBadges(row)));
        drives.append(row.drive);
        missingFiles.append(BrowserCells::labels(BrowserCells::missingFilesPills(row.brokenLinks)));
        plugins.append(
            BrowserCells::labels(BrowserCells::pluginPills(row.missingPlugins, row.partialPlugins)));
        sizes.append(format.bytes(row.size));
        events.append(TableCell::countText(row.events));
        projects.append(TableCell::countText(row.projects));
        mediaFiles.append(TableCell::countText(row.mediaFiles));
        reclaimable.append(format.bytes(row.reclaimable));
        dates.append(format.date(row.modified));
        // Uses the text the version cell itself shows, so "—" and the installed version are
        // treated as the table treats them.
        versions.append(MainTables::versionCell(row, installed).text);
    }
    QHash<QString, double> table;
    m.name(table, QStringLiteral("Library"), names, kLibraryAllowance, badges);
    m.plain(table, QStringLiteral("Drive"), drives);
    m.badges(table, QStringLiteral("Files missing"), missingFiles);
    m.badges(table, QStringLiteral("Plug-ins missing"), plugins);
    m.number(table, QStringLiteral("Size"), sizes);
    m.number(table, QStringLiteral("Events"), events);
    m.number(table, QStringLiteral("Projects"), projects);
    m.number(table, QStringLiteral("Media files"), mediaFiles);
    m.number(table, QStringLiteral("Reclaimable"), reclaimable);
    // Keyed by the date title, which depends on the date mode, not by a fixed name.
    m.plain(table, m.dateTitle, dates);
    m.number(table, QStringLiteral("FCP version"), versions);
    return table;
}

// Same pattern as for libraries; an event's name gets only its match badge.
QHash<QString, double> eventWidths(const QList<EventRow>& rows, const TextMeasurer& measurer,
                                   const Settings& settings) {
    const Measure m(measurer, settings);
    Texts format;
    QStringList names, libraries, drives, dates, sizes, originals, reclaimable, files, projects;
    QList<QStringList> badges;
    for (const EventRow& row : rows) {
        names.append(row.event);
        badges.append(matchLabels(row.matched));
        libraries.append(row.library);
        drives.append(row.drive);
        dates.append(format.date(row.modified));
        sizes.append(format.bytes(row.size));
        originals.append(format.bytes(row.original));
        reclaimable.append(format.bytes(row.reclaimable));
        files.append(TableCell::countText(row.mediaFiles));
        projects.append(TableCell::countText(row.projects));
    }
    QHash<QString, double> table;
    m.name(table, QStringLiteral("Event"), names, kNameAllowance, badges);
    m.plain(table, QStringLiteral("Library"), libraries);
    m.plain(table, QStringLiteral("Drive"), drives);
    m.plain(table, m.dateTitle, dates);
    m.number(table, QStringLiteral("Size"), sizes);
    m.number(table, QStringLiteral("Original"), originals);
    m.number(table, QStringLiteral("Reclaimable"), reclaimable);
    m.number(table, QStringLiteral("Files"), files);
    m.number(table, QStringLiteral("Projects"), projects);
    return table;
}

// Project rows: lengths are measured as figures, formats as plain text.
QHash<QString, double> projectWidths(const QList<ProjectRow>& rows, const TextMeasurer& measurer,
                                     const Settings& settings) {
    const Measure m(measurer, settings);
    Texts format;
    QStringList names, events, libraries, drives, lengths, formats, dates, eventSizes, librarySizes;
    QList<QStringList> badges;
    for (const ProjectRow& row : rows) {
        names.append(row.project);
        badges.append(matchLabels(row.matched));
        events.append(row.event);
        libraries.append(row.library);
        drives.append(row.drive);
        // The length's text comes from Fmt::duration, the formatter used here for the table's
        // duration cells.
        lengths.append(Fmt::duration(row.duration));
        formats.append(row.format);
        dates.append(format.date(row.modified));
        eventSizes.append(format.bytes(row.eventSize));
        librarySizes.append(format.bytes(row.librarySize));
    }
    QHash<QString, double> table;
    m.name(table, QStringLiteral("Project"), names, kNameAllowance, badges);
    m.plain(table, QStringLiteral("Event"), events);
    m.plain(table, QStringLiteral("Library"), libraries);
    m.plain(table, QStringLiteral("Drive"), drives);
    m.number(table, QStringLiteral("Length"), lengths);
    m.plain(table, QStringLiteral("Format"), formats);
    m.plain(table, m.dateTitle, dates);
    m.number(table, QStringLiteral("Event size"), eventSizes);
    m.number(table, QStringLiteral("Library size"), librarySizes);
    return table;
}

// Media rows have no badges and no date column.
QHash<QString, double> mediaWidths(const QList<MediaRow>& rows, const TextMeasurer& measurer,
                                   const Settings& settings) {
    const Measure m(measurer, settings);
    Texts format;
    QStringList files, events, libraries, drives, sizes, types;
    for (const MediaRow& row : rows) {
        files.append(row.file);
        events.append(row.event);
        libraries.append(row.library);
        drives.append(row.drive);
        sizes.append(format.bytes(row.size));
        // Upper-cased as mediaCell shows it, so the width fits the painted type.
        types.append(row.ext.toUpper());
    }
    QHash<QString, double> table;
    // No badge rows, so only the text and the name allowance count.
    m.name(table, QStringLiteral("File"), files, kNameAllowance, {});
    m.plain(table, QStringLiteral("Event"), events);
    m.plain(table, QStringLiteral("Library"), libraries);
    m.plain(table, QStringLiteral("Drive"), drives);
    m.number(table, QStringLiteral("Size"), sizes);
    m.plain(table, QStringLiteral("Type"), types);
    return table;
}

} // namespace pellimor::MainTableWidths
