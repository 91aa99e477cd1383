#include "Browser/BrowserWidths.h"

#include "Browser/BrowserCells.h"
#include "Browser/BrowserColumn.h"
#include "Browser/RowFigures.h"
#include "Catalogue/Records/Fmt.h"
#include "Support/Numbers.h"
#include "Support/ParallelChunks.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace pellimor::BrowserWidths {

namespace {

using Weight = TextMeasurer::Weight;

// Room a row's name needs besides its text, by level: the disclosure, star, icon and dot of a
// library; the disclosure, icon and dot of an event; the icon of a row below.
constexpr double kLibraryMargin = 56;
constexpr double kEventMargin = 34;
constexpr double kLeafMargin = 22;
constexpr double kReasonGap = 6;
constexpr double kPillGap = 4;
constexpr double kNumberMargin = 2;
constexpr double kBarWidth = 60;

void raise(QHash<QString, double>& table, const QString& key, double width) {
    auto it = table.find(key);
    if (it == table.end())
        table.insert(key, width);
    else
        *it = std::max(*it, width);
}

// What the widths are measured over: the library rows, and the names and sizes of the rows
// below them.
struct Rows {
    QList<const BNode*> libraries;
    QStringList events;
    QStringList below;
    RowFigures figures;
};

// The texts and pills of some library rows that may be their columns' widest.
struct Gathered {
    ColumnWidths::Longest names, versions, details, dates;
    ColumnWidths::PillRows reasons, missingFiles, plugins, alerts;

    void add(const BNode& row, QSet<qint64>& days) {
        names.offer(row.name);
        reasons.offer(BrowserCells::labels(BrowserCells::reasonPills(row)));
        versions.offer(BrowserCells::version(row).text);
        details.offer(row.details);
        // Dates are written once a day: libraries share days, and writing one costs.
        if (row.hasDate) {
            const qint64 day = row.modified.date().toJulianDay();
            if (!days.contains(day)) {
                days.insert(day);
                dates.offer(Fmt::dateOrDash(row.modified));
            }
        }
        missingFiles.offer(BrowserCells::labels(BrowserCells::missingFilesPills(row)));
        plugins.offer(BrowserCells::labels(BrowserCells::pluginPills(row)));
        alerts.offer(BrowserCells::labels(BrowserCells::alertPills(row)));
    }
    // What another gathered from the rows after these.
    void add(const Gathered& later) {
        names.offer(later.names);
        versions.offer(later.versions);
        details.offer(later.details);
        dates.offer(later.dates);
        reasons.offer(later.reasons);
        missingFiles.offer(later.missingFiles);
        plugins.offer(later.plugins);
        alerts.offer(later.alerts);
    }
};

// From this many libraries their rows are gathered on several threads of the work pool: each
// row's pills and version are made to be measured, which costs at 50,000 rows.
constexpr qsizetype kParallelLibraries = 4096;
constexpr qsizetype kLibraryChunks = 32;

Gathered gather(const QList<const BNode*>& libraries) {
    const qsizetype count = libraries.size();
    const qsizetype chunks = count >= kParallelLibraries ? kLibraryChunks : 1;
    std::vector<Gathered> parts(static_cast<size_t>(chunks));
    const qsizetype per = (count + chunks - 1) / chunks;
    const auto work = [&](qsizetype begin, qsizetype end) {
        for (qsizetype chunk = begin; chunk < end; ++chunk) {
            QSet<qint64> days;
            for (qsizetype i = chunk * per; i < std::min(count, (chunk + 1) * per); ++i)
                parts[size_t(chunk)].add(*libraries.at(i), days);
        }
    };
    runShownInChunks(chunks, chunks, work); // one piece runs on the calling thread
    Gathered whole = std::move(parts.front());
    for (size_t chunk = 1; chunk < parts.size(); ++chunk)
        whole.add(parts[chunk]);
    return whole;
}

QHash<QString, double> fromRows(const Rows& rows, const QString& dateMode, const ColumnWidths& widths) {
    QHash<QString, double> table;
    const Gathered libraries = gather(rows.libraries);
    const QString name = QStringLiteral("Name");
    raise(table, name, widths.measure(libraries.names.texts(), 13, Weight::semibold) + kLibraryMargin);
    raise(table, name, widths.measure(rows.events, 13) + kEventMargin);
    raise(table, name, widths.measure(rows.below, 13) + kLeafMargin);
    table[name] += widths.pills(libraries.reasons, kReasonGap);

    raise(table, QStringLiteral("FCP version"),
          widths.measureFigures(libraries.versions.texts(), 13) + kNumberMargin);
    if (const double width = widths.measure(libraries.details.texts(), 12); width > 0)
        raise(table, QStringLiteral("Path"), width);
    if (const double width = widths.measure(libraries.dates.texts(), 13); width > 0)
        raise(table, BrowserColumn::dateTitle(dateMode), width);

    const RowFigures& figures = rows.figures;
    raise(table, QStringLiteral("Size"), widths.measureFigures(figures.size.texts(), 13) + kNumberMargin);
    raise(table, QStringLiteral("Optimized"),
          widths.measureFigures(figures.optimized.texts(), 13) + kNumberMargin);
    raise(table, QStringLiteral("Proxy"), widths.measureFigures(figures.proxy.texts(), 13) + kNumberMargin);
    raise(table, QStringLiteral("Render"), widths.measureFigures(figures.render.texts(), 13) + kNumberMargin);
    raise(table, QStringLiteral("Reclaimable"),
          widths.measureFigures(figures.reclaimable.texts(), 13) + kNumberMargin);

    table.insert(QStringLiteral("Space use"), kBarWidth * widths.scale());
    table.insert(QStringLiteral("Files missing"), widths.pills(libraries.missingFiles, kPillGap));
    table.insert(QStringLiteral("Plug-ins missing"), widths.pills(libraries.plugins, kPillGap));
    table.insert(QStringLiteral("Alerts"), widths.pills(libraries.alerts, kPillGap));
    return table;
}

} // namespace

QHash<QString, double> columnWidths(const QList<BNode>& nodes, const QString& dateMode,
                                    const ColumnWidths& widths) {
    Rows rows;
    const auto figures = [&](const BNode& row) {
        rows.figures.add(row.size, row.optimized, row.proxy, row.render, row.reclaimable());
    };
    for (const BNode& library : nodes) {
        rows.libraries.append(&library);
        figures(library);
    }
    for (const BNode& library : nodes) {
        for (const BNode& event : library.children) {
            rows.events.append(event.name);
            figures(event);
            for (const BNode& below : event.children)
                rows.below.append(below.name);
        }
    }
    return fromRows(rows, dateMode, widths);
}

QHash<QString, double> columnWidths(const TreeInputs& inputs, const BrowserLayout::Layout& layout,
                                    const ColumnWidths& widths) {
    Rows rows;
    rows.libraries.reserve(layout.libraries.size());
    for (const BrowserLayout::Library& library : layout.libraries) {
        rows.libraries.append(&library.node);
        const BNode& row = library.node;
        rows.figures.add(row.size, row.optimized, row.proxy, row.render, row.reclaimable());
    }
    // Events and the rows below them are many, and the rows below mostly not worked out: the
    // layout gathered the names and the event sizes that may be the widest as it laid them out.
    rows.events = layout.eventNames;
    rows.below = layout.belowNames;
    rows.figures.add(layout.eventFigures);
    return fromRows(rows, inputs.dateMode, widths);
}

} // namespace pellimor::BrowserWidths
