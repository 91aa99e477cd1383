/*
 * Reduces the window's state to four trace fields (search length, tab, sidebar text, scanning) and
 * stores them in the shared UITrace. traceFields() does all the work without touching UITrace.
 * traceUI() then copies its result in under the trace's lock.
 */
#include "Shell/WindowTrace.h"

#include "Catalogue/Logs/UITrace.h"
#include "Catalogue/Store/Catalog.h"
#include "Shell/WindowState.h"
#include "Sidebar/SidebarFilter.h"
#include "Support/Text.h"

#include <QSet>
#include <QStringList>

namespace pellimor::WindowTrace {

QString sidebarTrace(const SidebarSelection& sidebar) {
    const QSet<QString> drives = SidebarFilter::selectedDrives(sidebar);
    const QSet<QString> favorites = SidebarFilter::selectedFavorites(sidebar);
    QStringList parts;
    // At most one smart item is named here; drive and favourite items are counted after the switch
    // from their own sets.
    if (const std::optional<SidebarItem::Kind> smart = SidebarFilter::smartItem(sidebar)) {
        switch (*smart) {
        case SidebarItem::Kind::all:
            // "All" together with drives is traced as the drive count alone, for example "1
            // drives".
            if (drives.isEmpty() && favorites.isEmpty())
                parts.append(QStringLiteral("Everything"));
            break;
        case SidebarItem::Kind::duplicates:
            parts.append(QStringLiteral("Duplicates"));
            break;
        case SidebarItem::Kind::offline:
            parts.append(QStringLiteral("Drive not connected"));
            break;
        case SidebarItem::Kind::reclaimable:
            parts.append(QStringLiteral("Over 1 GB reclaimable"));
            break;
        case SidebarItem::Kind::broken:
            parts.append(QStringLiteral("Missing files"));
            break;
        case SidebarItem::Kind::needsUpdate:
            parts.append(QStringLiteral("Needs FCP update"));
            break;
        case SidebarItem::Kind::missingPlugins:
            parts.append(QStringLiteral("Missing plug-ins"));
            break;
        case SidebarItem::Kind::damaged:
            parts.append(QStringLiteral("Damaged"));
            break;
        case SidebarItem::Kind::drive:
        case SidebarItem::Kind::favorite:
            break;
        }
    }
    if (!drives.isEmpty())
        parts.append(QString::number(drives.size()) + QStringLiteral(" drives"));
    if (!favorites.isEmpty())
        parts.append(QString::number(favorites.size()) + QStringLiteral(" favorites"));
    // With no smart item and no drives or favourites, parts stays empty and "Everything" is
    // returned. Duplicates with one drive gives "Duplicates+1 drives".
    return parts.isEmpty() ? QStringLiteral("Everything") : parts.join(u'+');
}

qint64 characterCount(const QString& text) {
    // Counts user-perceived characters, not UTF-16 units: an "é" written as e plus a combining
    // accent has QString length 2 but counts as 1.
    return Graphemes::count(text);
}

TraceFields traceFields(const WindowState& state, bool isScanning) {
    TraceFields fields;
    fields.queryLen = characterCount(state.appliedSearch);
    fields.tab = rawValue(state.mode);
    fields.sidebar = sidebarTrace(state.sidebar);
    fields.scanning = isScanning;
    return fields;
}

void traceUI(const WindowState& state, const Catalog& catalog) {
    // Worked out before the lock is taken: the watchdog reads under it, possibly while the
    // main thread is stalled, so the lock is held only for the plain stores.
    const TraceFields fields = traceFields(state, catalog.isScanning());
    // The lambda only assigns the precomputed values. queryLen, tab, sidebar and scanning are the
    // only fields it writes.
    UITrace::shared().update([&](UITrace::Fields& f) {
        f.queryLen = fields.queryLen;
        f.tab = fields.tab;
        f.sidebar = fields.sidebar;
        f.scanning = fields.scanning;
    });
}

} // namespace pellimor::WindowTrace
