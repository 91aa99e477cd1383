#include "Tables/MainTableWidths.h"

#include "App/AppSettings.h"
#include "App/Appearance.h"
#include "App/ColumnWidths.h"
#include "Browser/BrowserColumn.h"
#include "Catalogue/Records/Fmt.h"
#include "Catalogue/Records/RowDate.h"
#include "Support/ParallelChunks.h"
#include "Tables/MainTables.h"
#include "Tables/TableCell.h"
#include "Tables/TableColumns.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <optional>
#include <vector>

namespace pellimor::MainTableWidths {

namespace {

constexpr double kTextPoints = 13;
constexpr double kNumberAllowance = 2;
constexpr double kBadgeGap = 6; // between the badges after a name
constexpr double kPillGap = 4;  // between the pills of a badge column

// What a call measures with: the scale in force now, and the date column's title.
struct Measure {
    ColumnWidths widths;
    QString dateTitle;

    Measure(const TextMeasurer& measurer, const Settings& settings)
        : widths(settings.scale, measurer), dateTitle(settings.dateTitle) {}

    double text(const QStringList& texts) const { return widths.measure(texts, kTextPoints); }
    // Sizes, counts, lengths and versions: the cells paint them in the figures' face.
    double figures(const QStringList& texts) const { return widths.measureFigures(texts, kTextPoints); }

    void plain(QHash<QString, double>& table, const QString& key, const QStringList& texts) const {
        if (const double width = text(texts); width > 0)
            table.insert(key, width);
    }
    void number(QHash<QString, double>& table, const QString& key, const QStringList& texts) const {
        table.insert(key, figures(texts) + kNumberAllowance);
    }
    void badges(QHash<QString, double>& table, const QString& key, const QList<QStringList>& rows) const {
        table.insert(key, widths.pills(rows, kPillGap));
    }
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
    QString date(const QDateTime& date) {
        if (!RowDate::isAfterEpoch(date))
            return TableCell::dateText(date);
        const qint64 ms = date.toMSecsSinceEpoch();
        const qint64 day = ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
        auto offset = m_offsets.constFind(day);
        if (offset == m_offsets.cend())
            offset = m_offsets.insert(day, dayOffset(day));
        if (!*offset)
            return TableCell::dateText(date);
        const QDate local = QDateTime::fromMSecsSinceEpoch(ms + qint64(**offset) * 1000, Qt::UTC).date();
        auto text = m_dates.constFind(local);
        if (text == m_dates.cend())
            text = m_dates.insert(local, TableCell::dateText(date));
        return *text;
    }

    QString bytes(qint64 bytes) {
        auto text = m_bytes.constFind(bytes);
        if (text == m_bytes.cend())
            text = m_bytes.insert(bytes, TableCell::bytesText(bytes));
        return *text;
    }

    QString count(qint64 count) {
        auto text = m_counts.constFind(count);
        if (text == m_counts.cend())
            text = m_counts.insert(count, TableCell::countText(count));
        return *text;
    }

private:
    static constexpr qint64 kDayMs = 86'400'000;

    // The local time's offset from UTC all through the day `day` (days since 1970 in UTC);
    // none when it changes during the day.
    static std::optional<int> dayOffset(qint64 day) {
        const auto offsetAt = [](qint64 ms) {
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime().offsetFromUtc();
        };
        const int first = offsetAt(day * kDayMs);
        if (first != offsetAt(day * kDayMs + kDayMs - 1))
            return std::nullopt;
        return first;
    }

    QHash<qint64, std::optional<int>> m_offsets;
    QHash<QDate, QString> m_dates;
    QHash<qint64, QString> m_bytes;
    QHash<qint64, QString> m_counts;
};

// What a column's cells give to measure: their texts, as their cells format them, and their
// rows of pills.
struct Collected {
    QStringList texts;
    QList<QStringList> pills;
};

template <typename Row>
Collected collect(const QList<Row>& rows, const ColumnDecl<Row>& column, const CellContext& context,
                  qsizetype begin = 0, qsizetype end = -1) {
    Collected got;
    Texts format;
    ColumnWidths::Longest texts;
    if (end < 0)
        end = rows.size();
    const bool pills = column.width == WidthRule::name || column.width == WidthRule::pills;
    // A column that shows a field of its row as it stands is measured from the rows: no cell,
    // and no copy of a text that every thread measuring the table would count up and down.
    const bool fromFields = column.field && !pills;
    const QString* before = nullptr;
    for (qsizetype i = begin; i < end; ++i) {
        const Row& row = rows.at(i);
        if (fromFields) {
            // Rows share their texts (a library's name on each of its events): a text the row
            // before showed is passed over.
            const QString& text = column.field(row);
            if (!before || text.constData() != before->constData() || text.size() != before->size())
                texts.offer(text);
            before = &text;
            continue;
        }
        const TableCell cell = column.cell(row, context);
        if (pills && !cell.pills.isEmpty())
            got.pills.append(BrowserCells::labels(cell.pills));
        if (column.width == WidthRule::pills)
            continue;
        // Formatting a date, a size or a count costs the most; each is formatted once.
        if (cell.kind == TableCell::Kind::date)
            texts.offer(format.date(cell.date));
        else if (cell.kind == TableCell::Kind::bytes)
            texts.offer(format.bytes(cell.number));
        else if (cell.kind == TableCell::Kind::count)
            texts.offer(format.count(cell.number));
        else
            texts.offer(cell.shown());
    }
    got.texts = texts.texts();
    return got;
}

// From this many rows the cells are collected and measured on several threads of the work
// pool, a column's rows in pieces.
constexpr qsizetype kParallelRows = 20000;
constexpr qsizetype kPieces = 8;

// What one piece of a column's rows measures: its widest text (none when nothing measures)
// and its widest row of pills.
struct Piece {
    std::optional<double> text;
    double pills = 0;
};

template <typename Row>
Piece measurePiece(const Measure& m, const QList<Row>& rows, const ColumnDecl<Row>& column,
                   const CellContext& context, qsizetype begin, qsizetype end) {
    const Collected got = collect(rows, column, context, begin, end);
    Piece piece;
    switch (column.width) {
    case WidthRule::name:
        piece.text = m.text(got.texts);
        piece.pills = m.widths.pills(got.pills, kBadgeGap);
        break;
    case WidthRule::text:
        if (const double width = m.text(got.texts); width > 0)
            piece.text = width;
        break;
    case WidthRule::figures:
        piece.text = m.figures(got.texts);
        break;
    case WidthRule::pills:
        piece.pills = m.widths.pills(got.pills, kPillGap);
        break;
    }
    return piece;
}

// The width of every declared column of a table, as its width rule measures its cells.
template <typename Row>
QHash<QString, double> measured(const QList<Row>& rows, const CellContext& context,
                                const TextMeasurer& measurer, const Settings& settings) {
    const Measure m(measurer, settings);
    const QList<ColumnDecl<Row>>& columns = TableColumns::declared<Row>();
    QHash<QString, double> table;
    if (rows.size() < kParallelRows) {
        for (const ColumnDecl<Row>& column : columns) {
            const QString key = column.dated ? m.dateTitle : column.column.title;
            const Collected got = collect(rows, column, context);
            switch (column.width) {
            case WidthRule::name:
                m.name(table, key, got.texts, column.allowance, got.pills);
                break;
            case WidthRule::text:
                m.plain(table, key, got.texts);
                break;
            case WidthRule::figures:
                m.number(table, key, got.texts);
                break;
            case WidthRule::pills:
                m.badges(table, key, got.pills);
                break;
            }
        }
        return table;
    }
    // Each column's rows in pieces, each piece's widest texts measured where it was collected;
    // the widest of the pieces is the column's.
    const qsizetype pieces = kPieces;
    const qsizetype per = (rows.size() + pieces - 1) / pieces;
    std::vector<Piece> measuredPieces(static_cast<size_t>(columns.size() * pieces));
    runInChunks(columns.size() * pieces, columns.size() * pieces, [&](qsizetype begin, qsizetype end) {
        for (qsizetype task = begin; task < end; ++task) {
            const qsizetype first = (task % pieces) * per;
            measuredPieces[size_t(task)] = measurePiece(m, rows, columns.at(task / pieces), context, first,
                                                        std::min(rows.size(), first + per));
        }
    });
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const ColumnDecl<Row>& column = columns.at(i);
        const QString key = column.dated ? m.dateTitle : column.column.title;
        std::optional<double> text;
        double pills = 0;
        for (qsizetype piece = 0; piece < pieces; ++piece) {
            const Piece& part = measuredPieces[size_t(i * pieces + piece)];
            if (part.text)
                text = std::max(text.value_or(0), *part.text);
            pills = std::max(pills, part.pills);
        }
        switch (column.width) {
        case WidthRule::name:
            table.insert(key, text.value_or(0) + column.allowance + pills);
            break;
        case WidthRule::text:
            if (text)
                table.insert(key, *text);
            break;
        case WidthRule::figures:
            table.insert(key, text.value_or(0) + kNumberAllowance);
            break;
        case WidthRule::pills:
            table.insert(key, pills);
            break;
        }
    }
    return table;
}

} // namespace

Settings Settings::current() {
    return {Appearance::fontScale(AppSettings::comfortable()),
            BrowserColumn::dateTitle(AppSettings::dateMode())};
}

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

QHash<QString, double> libraryWidths(const QList<LibraryRow>& rows, const QString& installed,
                                     const TextMeasurer& measurer, const Settings& settings) {
    return measured(rows, CellContext{installed}, measurer, settings);
}

QHash<QString, double> eventWidths(const QList<EventRow>& rows, const TextMeasurer& measurer,
                                   const Settings& settings) {
    return measured(rows, {}, measurer, settings);
}

QHash<QString, double> projectWidths(const QList<ProjectRow>& rows, const TextMeasurer& measurer,
                                     const Settings& settings) {
    return measured(rows, {}, measurer, settings);
}

QHash<QString, double> mediaWidths(const QList<MediaRow>& rows, const TextMeasurer& measurer,
                                   const Settings& settings) {
    return measured(rows, {}, measurer, settings);
}

} // namespace pellimor::MainTableWidths
