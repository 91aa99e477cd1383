/*
 * Builds a library's plug-ins section as plain texts with a tone. content() takes the library's
 * pack summaries, asks the caller's health function about each one, orders them most urgent first
 * and counts the problems. summary(), shownRows() and toggleTitle() decide what appears under the
 * title, and details() writes out the lines of one opened row. The health function is called once
 * per pack, before sorting.
 */
#include "Plugins/PluginPanel.h"

#include "Support/Text.h"

#include <algorithm>

namespace pellimor::PluginPanel {

namespace {

// The leading space puts the mark one space after the joined list, as in "a, b …".
const QString kEllipsis = QStringLiteral(" \u2026");

// Sorts by code point, so the order does not depend on the user's locale. It works on a copy taken
// by value.
QStringList sortedPlain(QStringList texts) {
    std::sort(texts.begin(), texts.end(), TextCompare::codePointLess);
    return texts;
}

// Unverified breaks out of the switch so that it, and any value outside the enumerators, gets the
// shared fallback line.
QString statusLine(PluginStatus status) {
    switch (status) {
    case PluginStatus::installed:
        return QStringLiteral("Installed on this Mac.");
    case PluginStatus::missing:
        return QStringLiteral("Not installed on this Mac. Projects that use it will show it as missing.");
    case PluginStatus::unverified:
        break;
    case PluginStatus::partial:
        return QStringLiteral("Installed, but some of the items these projects use are missing.");
    }
    return QStringLiteral("Tovlin can't tell whether this is installed.");
}

} // namespace

// The notRead scan is separate from building the rows: the rows are still built, but summary()
// shows only the not-read line when notRead is set.
Content content(const LibraryInfo& library, const Health& health) {
    Content c;
    for (const EventInfo& event : library.events) {
        for (const ProjectInfo& project : event.projects) {
            if (!project.plugins)
                c.notRead = true;
        }
    }
    // health() must read summary before the move empties it. The temporary list from packSummaries
    // stays alive for the whole loop.
    for (PackSummary& summary : packSummaries(library)) {
        PackHealth h = health(summary);
        c.rows.append(Row{std::move(summary), std::move(h)});
    }
    // Sorts by rank, then by pack name in the user's order, then by kind in code-point order. The
    // sort is stable, so rows that tie on all three keep their packSummaries order.
    std::stable_sort(c.rows.begin(), c.rows.end(), [](const Row& a, const Row& b) {
        const int ra = statusRank(a.health.status);
        const int rb = statusRank(b.health.status);
        if (ra != rb)
            return ra < rb;
        const int byName = TextCompare::localizedStandard(a.summary.pack, b.summary.pack);
        if (byName != 0)
            return byName < 0;
        // One name under two kinds: the same order every time.
        return TextCompare::codePointLess(a.summary.kind, b.summary.kind);
    });
    // Unverified rows are not counted as problems.
    for (const Row& row : c.rows) {
        if (row.health.status == PluginStatus::missing || row.health.status == PluginStatus::partial)
            ++c.problems;
    }
    return c;
}

QString title() {
    return QStringLiteral("Third-party plug-ins used");
}

// The checks run in priority order, so unread projects hide even a known problem count. For
// example, 12 rows with 3 problems give "3 of 12 packs have missing items…" in red.
Line summary(const Content& content) {
    if (content.notRead)
        return {QStringLiteral("Not read yet \u2014 use Scan \u25b8 Refresh Watched Folders."),
                Tone::secondary};
    if (content.rows.isEmpty())
        return {QStringLiteral("This library uses no third-party effects."), Tone::secondary};
    const QString rows = QString::number(content.rows.size());
    if (content.problems == 0)
        return {rows + QStringLiteral(" packs, all found on this Mac."), Tone::secondary};
    return {QString::number(content.problems) + QStringLiteral(" of ") + rows +
                QStringLiteral(
                    " packs have missing items on this Mac \u2014 projects using them can show an error."),
            Tone::red};
}

// For example, 20 rows without showAll give 8, and 5 rows give 5 either way.
qsizetype shownRows(qsizetype rows, bool showAll) {
    return showAll || rows <= 8 ? rows : 8;
}

// The threshold matches shownRows: a toggle appears only when rows could be hidden. For example,
// 20 rows give "Show all 20".
std::optional<QString> toggleTitle(qsizetype rows, bool showAll) {
    if (rows < 9)
        return std::nullopt;
    return showAll ? QStringLiteral("Show fewer") : QStringLiteral("Show all ") + QString::number(rows);
}

QString placesText(const PackSummary& summary) {
    return QString::number(summary.projects.size()) + QStringLiteral(" proj");
}

QString rowTip(bool expanded) {
    return expanded ? QStringLiteral("Hide the details")
                    : QStringLiteral("Show which items are used, which are missing, and in which projects");
}

// The opened row always has a status line, a "Used:" line and an "In:" line, with a "Missing" line
// between the first two when some items are missing.
QList<Line> details(const Row& row) {
    QList<Line> lines;
    const PluginStatus status = row.health.status;
    lines.append({statusLine(status), statusTone(status)});
    const QStringList& missing = row.health.missing;
    if (!missing.isEmpty()) {
        // Lists at most six missing names. For example, 9 missing of 14 gives "Missing 9 of 14: a,
        // b, c, d, e, f …".
        QString text = QStringLiteral("Missing ") + QString::number(missing.size()) + QStringLiteral(" of ") +
                       QString::number(row.health.total) + QStringLiteral(": ") +
                       QStringList(missing.mid(0, 6)).join(QStringLiteral(", "));
        if (missing.size() >= 7)
            text += kEllipsis;
        // Red for a pack that is wholly missing, orange for any other status that has missing
        // items.
        lines.append({text, status == PluginStatus::missing ? Tone::red : Tone::orange});
    }
    // Item names are sorted by code point, and the first six are each shown with their use count
    // after a "×".
    QStringList names = sortedPlain(row.summary.items.keys());
    QStringList used;
    for (const QString& name : names.mid(0, 6))
        used.append(name + QStringLiteral(" \u00d7") + QString::number(row.summary.items.value(name)));
    lines.append({QStringLiteral("Used: ") + used.join(QStringLiteral(", ")), Tone::secondary});
    // Shows at most five places, with the ellipsis added from six places on.
    const QStringList places =
        sortedPlain(QStringList(row.summary.projects.cbegin(), row.summary.projects.cend()));
    QString in = QStringLiteral("In: ") + QStringList(places.mid(0, 5)).join(QStringLiteral(", "));
    if (places.size() >= 6)
        in += kEllipsis;
    lines.append({in, Tone::secondary});
    return lines;
}

} // namespace pellimor::PluginPanel
