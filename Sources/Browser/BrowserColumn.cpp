/*
 * Builds the table's column declarations by pairing each identifier from BrowserColumns::declared
 * with a fixed table of titles and widths in points. The date column alone is titled at call time,
 * from the date mode.
 */
#include "Browser/BrowserColumn.h"

#include "Browser/BrowserColumns.h"

#include <QHash>

namespace pellimor {

namespace {

// `figures` defaults to true, so only the entries that pass false (name and path) are allowed to
// be cut.
struct Widths {
    const char* title; // empty: the date column, titled by the date mode
    double minimum;
    double ideal;
    bool figures = true;
};

// Built once, on first use, and shared by every call after that.
const QHash<QString, Widths>& widths() {
    static const QHash<QString, Widths> table{
        {QStringLiteral("name"), {"Name", 180, 320, false}},
        {QStringLiteral("fcp"), {"FCP version", 80, 140}},
        {QStringLiteral("details"), {"Path", 120, 230, false}},
        {QStringLiteral("modified"), {"", 90, 100}},
        {QStringLiteral("size"), {"Size", 70, 85}},
        {QStringLiteral("bar"), {"Space use", 60, 110}},
        {QStringLiteral("optimized"), {"Optimized", 70, 85}},
        {QStringLiteral("proxy"), {"Proxy", 70, 85}},
        {QStringLiteral("render"), {"Render", 70, 85}},
        {QStringLiteral("reclaimable"), {"Reclaimable", 70, 105}},
        {QStringLiteral("missingFiles"), {"Files missing", 44, 95}},
        {QStringLiteral("missingPlugins"), {"Plug-ins missing", 44, 120}},
        {QStringLiteral("alerts"), {"Alerts", 60, 80}},
    };
    return table;
}

} // namespace

QList<BrowserColumn> BrowserColumn::all(const QString& dateMode) {
    QList<BrowserColumn> columns;
    for (const QString& id : BrowserColumns::declared()) {
        // An identifier missing from the table falls back to an empty title, zero widths and no
        // figures, so it would be titled as the date column.
        const Widths def = widths().value(id, Widths{"", 0, 0, false});
        // An empty title marks the date column.
        const QString title = *def.title ? QString::fromUtf8(def.title) : dateTitle(dateMode);
        columns.append({id, title, def.minimum, def.ideal, def.figures});
    }
    return columns;
}

QString BrowserColumn::dateTitle(const QString& dateMode) {
    // The comparison is exact and case-sensitive: "Created" is returned only for the mode
    // "created".
    return dateMode == QLatin1StringView("created") ? QStringLiteral("Created") : QStringLiteral("Modified");
}

} // namespace pellimor
