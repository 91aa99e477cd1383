/*
 * Works out the width each browser column needs, keyed by column title, from the rows that may be
 * shown. Both columnWidths overloads gather a Rows: the library rows themselves, the names of
 * events and of the rows below them, and the byte counts of library and event rows. Those byte
 * counts are held in Figures, which keeps only their few longest written texts. fromRows then
 * measures each column through ColumnWidths and keeps the widest need per title. The name column
 * also gets room for the widest row of reason pills.
 */
#include "Browser/BrowserWidths.h"

#include "Browser/BrowserCells.h"
#include "Browser/BrowserColumn.h"
#include "Catalogue/Records/Fmt.h"
#include "Support/Numbers.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

namespace pellimor::BrowserWidths {

namespace {

using Weight = TextMeasurer::Weight;

// Room a row's name needs besides its text, by level: the disclosure, star, icon and dot of a
// library; the disclosure, icon and dot of an event; the icon of a row below.
constexpr double kLibraryMargin = 56;
constexpr double kEventMargin = 34;
constexpr double kLeafMargin = 22;
// Gap between reason pills in the name column; the pill columns use kPillGap, figures get
// kNumberMargin of slack, and kBarWidth is the space-use bar before scaling.
constexpr double kReasonGap = 6;
constexpr double kPillGap = 4;
constexpr double kNumberMargin = 2;
constexpr double kBarWidth = 60;

// Keeps the larger of the stored width and the new one, so each column ends at the widest of its
// measures.
void raise(QHash<QString, double>& table, const QString& key, double width) {
    auto it = table.find(key);
    if (it == table.end())
        table.insert(key, width);
    else
        *it = std::max(*it, width);
}

QStringList names(const QList<const BNode*>& rows) {
    QStringList list;
    for (const BNode* row : rows)
        list.append(row->name);
    return list;
}

// The byte counts of one figure column, kept as the few longest texts: the widest text is among
// them (ColumnWidths measures the longest few), and most of a million sizes are never written.
class Figures {
public:
    // Kept entries stay sorted by written length, longest first. When the list is full, a count
    // written no longer than the shortest kept one is dropped without inserting. upper_bound
    // places a new count after those of equal length, so among equal lengths the earlier count
    // stays.
    void add(qint64 bytes) {
        const qsizetype length = ByteCount::fileLength(bytes);
        if (m_kept.size() >= kKept && length <= m_kept.last().length)
            return;
        const auto at = std::upper_bound(m_kept.begin(), m_kept.end(), length,
                                         [](qsizetype l, const Kept& k) { return l > k.length; });
        m_kept.insert(at, {bytes, length});
        if (m_kept.size() > kKept)
            m_kept.removeLast();
    }
    // Only the kept counts are written, at most kKept per column.
    QStringList texts() const {
        QStringList list;
        for (const Kept& kept : m_kept)
            list.append(ByteCount::file(kept.bytes));
        return list;
    }

private:
    static constexpr qsizetype kKept = 16;
    struct Kept {
        qint64 bytes;
        qsizetype length;
    };
    QList<Kept> m_kept;
};

// What the widths are measured over: the library rows, and the names and sizes of the rows
// below them.
struct Rows {
    QList<const BNode*> libraries;
    QStringList events;
    QStringList below;
    Figures size, optimized, proxy, render, reclaimable;

    void addFigures(qint64 total, qint64 opt, qint64 prox, qint64 rend, qint64 recl) {
        size.add(total);
        optimized.add(opt);
        proxy.add(prox);
        render.add(rend);
        reclaimable.add(recl);
    }
};

QHash<QString, double> fromRows(const Rows& rows, const QString& dateMode, const ColumnWidths& widths) {
    QHash<QString, double> table;
    const QString name = QStringLiteral("Name");
    // The name column takes the widest of three levels, each at 13 points plus its own margin:
    // library names in semibold, event names and the names below them in regular weight.
    raise(table, name, widths.measure(names(rows.libraries), 13, Weight::semibold) + kLibraryMargin);
    raise(table, name, widths.measure(rows.events, 13) + kEventMargin);
    raise(table, name, widths.measure(rows.below, 13) + kLeafMargin);
    QList<QStringList> reasons;
    for (const BNode* row : std::as_const(rows.libraries))
        reasons.append(BrowserCells::labels(BrowserCells::reasonPills(*row)));
    // The name column then grows by the width of the widest row of reason pills, so a library name
    // with its reasons fits.
    table[name] += widths.pills(reasons, kReasonGap);

    QStringList versions;
    QStringList details;
    QStringList dates;
    QList<QStringList> missingFiles;
    QList<QStringList> plugins;
    QList<QStringList> alerts;
    // Dates are written once a day: libraries share days, and writing one costs.
    QSet<qint64> days;
    for (const BNode* row : std::as_const(rows.libraries)) {
        versions.append(BrowserCells::version(*row).text);
        details.append(row->details);
        if (row->hasDate) {
            // Only one date per calendar day is written, taken from the first library with that
            // day.
            const qint64 day = row->modified.date().toJulianDay();
            if (!days.contains(day)) {
                days.insert(day);
                dates.append(Fmt::dateOrDash(row->modified));
            }
        }
        missingFiles.append(BrowserCells::labels(BrowserCells::missingFilesPills(*row)));
        plugins.append(BrowserCells::labels(BrowserCells::pluginPills(*row)));
        alerts.append(BrowserCells::labels(BrowserCells::alertPills(*row)));
    }
    raise(table, QStringLiteral("FCP version"), widths.measureFigures(versions, 13) + kNumberMargin);
    // Path and date widths are set only when some text has width, so an all-empty list adds no
    // entry for that column here.
    if (const double width = widths.measure(details, 12); width > 0)
        raise(table, QStringLiteral("Path"), width);
    if (const double width = widths.measure(dates, 13); width > 0)
        raise(table, BrowserColumn::dateTitle(dateMode), width);

    // Figure columns are measured with figure widths, plus kNumberMargin.
    raise(table, QStringLiteral("Size"), widths.measureFigures(rows.size.texts(), 13) + kNumberMargin);
    raise(table, QStringLiteral("Optimized"),
          widths.measureFigures(rows.optimized.texts(), 13) + kNumberMargin);
    raise(table, QStringLiteral("Proxy"), widths.measureFigures(rows.proxy.texts(), 13) + kNumberMargin);
    raise(table, QStringLiteral("Render"), widths.measureFigures(rows.render.texts(), 13) + kNumberMargin);
    raise(table, QStringLiteral("Reclaimable"),
          widths.measureFigures(rows.reclaimable.texts(), 13) + kNumberMargin);

    // These four columns are set outright rather than raised: the bar gets its scaled fixed width,
    // and the three pill columns are measured from their rows of labels.
    table.insert(QStringLiteral("Space use"), kBarWidth * widths.scale());
    table.insert(QStringLiteral("Files missing"), widths.pills(missingFiles, kPillGap));
    table.insert(QStringLiteral("Plug-ins missing"), widths.pills(plugins, kPillGap));
    table.insert(QStringLiteral("Alerts"), widths.pills(alerts, kPillGap));
    return table;
}

} // namespace

QHash<QString, double> columnWidths(const QList<BNode>& nodes, const QString& dateMode,
                                    const ColumnWidths& widths) {
    Rows rows;
    // Each row gives five figures: total size, optimized, proxy, render, and reclaimable, which is
    // the sum of those last three.
    const auto figures = [&](const BNode& row) {
        rows.addFigures(row.size, row.optimized, row.proxy, row.render, row.reclaimable());
    };
    for (const BNode& library : nodes) {
        rows.libraries.append(&library);
        figures(library);
    }
    // Event rows add their names and figures; the rows below events add only their names.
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

// Measures rows that are not yet built. Library nodes come from the layout, and event names and
// the names below them come from what the layout gathered.
QHash<QString, double> columnWidths(const TreeInputs& inputs, const BrowserLayout::Layout& layout,
                                    const ColumnWidths& widths) {
    Rows rows;
    rows.libraries.reserve(layout.libraries.size());
    for (const BrowserLayout::Library& library : layout.libraries) {
        rows.libraries.append(&library.node);
        const BNode& row = library.node;
        rows.addFigures(row.size, row.optimized, row.proxy, row.render, row.reclaimable());
    }
    // Events and the rows below them are many, and the rows below mostly not worked out: the
    // layout gathered the names that may be the widest as it counted them.
    rows.events = layout.eventNames;
    rows.below = layout.belowNames;
    // Only slots at level 1 are read, each naming an event of its library by index, and an index
    // outside that library's events is skipped. Their figures come straight from EventInfo, with
    // the same sums eventRow uses.
    for (const BrowserLayout::Slot& slot : layout.slots) {
        if (slot.level != 1)
            continue;
        const LibraryInfo& library = inputs.libraries.at(layout.libraries.at(slot.library).index);
        if (slot.event < 0 || slot.event >= library.events.size())
            continue;
        const EventInfo& event = library.events.at(slot.event);
        rows.addFigures(ByteSum::saturatingSum({event.originalSize, event.optimizedSize, event.proxySize,
                                                event.renderSize, event.analysisSize, event.otherSize}),
                        event.optimizedSize, event.proxySize, event.renderSize,
                        ByteSum::saturatingSum({event.optimizedSize, event.proxySize, event.renderSize}));
    }
    return fromRows(rows, inputs.dateMode, widths);
}

} // namespace pellimor::BrowserWidths
