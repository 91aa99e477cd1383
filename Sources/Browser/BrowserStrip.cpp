/*
 * Gives the fixed titles, tips and symbol names of the library browser's strip buttons, picks the
 * libraries the update and missing-files buttons act on, and words the search summary from a
 * TreeStats. Each function stands alone and keeps no state; summaryText builds on summaryParts,
 * and traceCounts reads the same counters.
 */
#include "Browser/BrowserStrip.h"

namespace pellimor::BrowserStrip {

namespace {

// Example: 1 with "library" and "libraries" gives "1 library", 3 gives "3 libraries"; 0 also takes
// the plural.
QString counted(qint64 n, const QString& one, const QString& many) {
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

} // namespace

QString expandAllTitle() {
    return QStringLiteral("Expand All");
}

QString expandAllTip() {
    return QStringLiteral("Show every event and project");
}

QString collapseAllTitle() {
    return QStringLiteral("Collapse All");
}

QString collapseAllTip() {
    return QStringLiteral("Fold everything back to one line per library");
}

QList<LibraryInfo> updateTargets(const QList<LibraryInfo>& libraries, const QList<bool>& online,
                                 const std::function<UpdateStatus(const LibraryInfo&)>& status) {
    QList<LibraryInfo> targets;
    for (qsizetype i = 0; i < libraries.size(); ++i) {
        const LibraryInfo& library = libraries.at(i);
        // The checks run in order: a library with problem text is skipped before status() is
        // asked, and status() is asked before the online list is read, so it also runs for
        // libraries past that list's end.
        if (library.problem || status(library) != UpdateStatus::needsUpdate || i >= online.size() ||
            !online.at(i))
            continue;
        targets.append(library);
    }
    return targets;
}

QString updateTitle(qsizetype count, const QString& installed) {
    // With installed empty the title reads "Update 2 to Final Cut " and then the ellipsis.
    return QStringLiteral("Update ") + QString::number(count) + QStringLiteral(" to Final Cut ") + installed +
           u'…';
}

QString updateTip() {
    return QStringLiteral(
        "Open each of the libraries listed here in Final Cut Pro, one at a time, and update "
        "it. Narrow the list first (pick a drive in the sidebar, or search).");
}

QString updateSymbol() {
    return QStringLiteral("arrow.up.circle");
}

QList<LibraryInfo> missingTargets(const QList<LibraryInfo>& libraries, bool missingForList, bool canOpen) {
    QList<LibraryInfo> targets;
    // Both flags must hold; otherwise no library is examined and the list is empty.
    if (!missingForList || !canOpen)
        return targets;
    for (const LibraryInfo& library : libraries) {
        // A single broken link anywhere in the library qualifies it.
        if (library.brokenLinks() >= 1)
            targets.append(library);
    }
    return targets;
}

QString missingTitle(qsizetype count) {
    // Only a count of exactly 1 takes the singular; 0 reads "These 0 Libraries".
    const QString which =
        count == 1 ? QStringLiteral("This Library")
                   : QStringLiteral("These ") + QString::number(count) + QStringLiteral(" Libraries");
    return QStringLiteral("Find Missing Files in ") + which + u'…';
}

QString missingTip() {
    return QStringLiteral("Name every linked file that can't be found in the libraries listed here, look for "
                          "them on your drives, and put them back. For one library, right-click it instead.");
}

QString missingSymbol() {
    return QStringLiteral("questionmark.folder");
}

QStringList summaryParts(const TreeStats& found) {
    QStringList parts;
    // The order is fixed: libraries, projects, events, then areas in allSearchAreas() order; a
    // zero count adds no part.
    if (found.libraries >= 1)
        parts.append(counted(found.libraries, QStringLiteral("library"), QStringLiteral("libraries")));
    if (found.projects > 0)
        parts.append(counted(found.projects, QStringLiteral("project"), QStringLiteral("projects")));
    if (found.events > 0)
        parts.append(counted(found.events, QStringLiteral("event"), QStringLiteral("events")));
    for (const SearchArea area : allSearchAreas()) {
        // An area absent from the map counts as 0 and is left out.
        const qint64 n = found.areas.value(area, 0);
        if (n > 0)
            parts.append(count(area, n));
    }
    return parts;
}

QString summaryText(const TreeStats& found, bool noResults) {
    // noResults wins over the counts; with it false and every count zero the text is just "Found
    // ".
    if (noResults)
        return QStringLiteral("Nothing found. Turn on another choice next to the search field, or try fewer "
                              "words.");
    return QStringLiteral("Found ") + summaryParts(found).join(QStringLiteral(" · "));
}

QString summarySymbol(bool noResults) {
    return noResults ? QStringLiteral("questionmark.circle") : QStringLiteral("text.magnifyingglass");
}

QString summaryHint() {
    return QStringLiteral("Each library shows why it matched. Click its arrow to see everything inside it.");
}

TraceCounts traceCounts(bool searching, const TreeStats& found, qint64 topLevelRows) {
    // Not searching, the top-level row count goes in the libraries slot and events and projects
    // are 0.
    if (searching)
        return {found.libraries, found.events, found.projects};
    return {topLevelRows, 0, 0};
}

} // namespace pellimor::BrowserStrip
