/*
 * Decides which of the catalogue's shown libraries the window lists for a sidebar selection, and
 * what it says when none are left. The selection helpers pull out the selected volume names,
 * favourite paths and the single smart filter. visibleLibraries joins the drive test with
 * passesSmart, and builds copy counts only for the duplicates filter. hiddenBackupDrive,
 * showsFilteredEmpty and filterEmptyTitle choose the empty-list notice, and driveUpdate gathers
 * one drive's libraries for an update request.
 */
#include "Sidebar/SidebarFilter.h"

#include "App/AppSettings.h"
#include "Browser/SearchQuery.h"
#include "Catalogue/Store/Catalog.h"

#include <algorithm>

namespace pellimor::SidebarFilter {

namespace {

// More than this many bytes of rebuildable media makes a library "reclaimable".
constexpr qint64 kReclaimableThreshold = 1'000'000'000;

// Whether one library passes the smart filter. No filter, `all` and the payload kinds pass
// everything; each other kind asks the catalogue one question. Reclaimable is strictly greater, so
// exactly 1,000,000,000 clearable bytes does not count.
bool passesSmart(Catalog& catalog, const LibraryInfo& library, std::optional<SidebarItem::Kind> smart,
                 const QHash<QString, qint64>& counts) {
    if (!smart)
        return true;
    switch (*smart) {
    case SidebarItem::Kind::all:
    case SidebarItem::Kind::drive:
    case SidebarItem::Kind::favorite:
        return true;
    case SidebarItem::Kind::duplicates:
        // The counts are filled only for this filter, and a library without an identifier never
        // passes. Example: identifiers A, A, B give {A: 2, B: 1}, so both A copies pass and B does
        // not.
        return library.libraryIdentifier && counts.value(*library.libraryIdentifier) > 1;
    case SidebarItem::Kind::offline:
        return !catalog.isOnline(library);
    case SidebarItem::Kind::reclaimable:
        return catalog.sums(library).clearableSize > kReclaimableThreshold;
    case SidebarItem::Kind::broken:
        return catalog.sums(library).brokenLinks > 0;
    case SidebarItem::Kind::needsUpdate:
        return catalog.updateStatus(library) == Catalog::UpdateStatus::needsUpdate;
    case SidebarItem::Kind::missingPlugins: {
        const Catalog::PluginStats stats = catalog.pluginStats(library);
        return stats.missing > 0 || stats.partial > 0;
    }
    case SidebarItem::Kind::damaged:
        return library.problem.has_value();
    }
    return true;
}

} // namespace

// Only drive items count; an empty result means visibleLibraries applies no drive restriction.
QSet<QString> selectedDrives(const SidebarSelection& sidebar) {
    QSet<QString> drives;
    for (const SidebarItem& item : sidebar) {
        if (item.kind == SidebarItem::Kind::drive)
            drives.insert(item.payload);
    }
    return drives;
}

QSet<QString> selectedFavorites(const SidebarSelection& sidebar) {
    QSet<QString> favorites;
    for (const SidebarItem& item : sidebar) {
        if (item.kind == SidebarItem::Kind::favorite)
            favorites.insert(item.payload);
    }
    return favorites;
}

// Example: {all, drive "Studio"} gives `all`, since drive items are not smart; {all, duplicates}
// gives none; a selection of drives only also gives none.
std::optional<SidebarItem::Kind> smartItem(const SidebarSelection& sidebar) {
    std::optional<SidebarItem::Kind> found;
    for (const SidebarItem& item : sidebar) {
        if (!item.isSmart())
            continue;
        if (found)
            return std::nullopt; // two or more: none applies
        found = item.kind;
    }
    return found;
}

QHash<QString, qint64> copyCounts(const QList<LibraryInfo>& shown) {
    QHash<QString, qint64> counts;
    for (const LibraryInfo& library : shown) {
        if (library.libraryIdentifier)
            ++counts[*library.libraryIdentifier];
    }
    return counts;
}

QHash<QString, qint64> copyCounts(const Catalog& catalog) {
    return copyCounts(catalog.shownLibraries());
}

// Counts come from every shown library, not only those on the selected drives: with "Studio" and
// Duplicates selected, a Studio library whose twin lies on another drive still passes. Two smart
// filters give none, which passes everything.
QList<LibraryInfo> visibleLibraries(Catalog& catalog, const SidebarSelection& sidebar) {
    const QList<LibraryInfo> shown = catalog.shownLibraries();
    const QSet<QString> drives = selectedDrives(sidebar);
    const std::optional<SidebarItem::Kind> smart = smartItem(sidebar);
    // Everything passes: the list itself, shared, rather than a copy of thousands of records.
    const bool everything = !smart || *smart == SidebarItem::Kind::all ||
                            *smart == SidebarItem::Kind::drive || *smart == SidebarItem::Kind::favorite;
    if (drives.isEmpty() && everything)
        return shown;
    // An empty optional compares unequal to duplicates, so without a smart filter no counts are
    // built.
    const QHash<QString, qint64> counts =
        smart == SidebarItem::Kind::duplicates ? copyCounts(shown) : QHash<QString, qint64>();

    QList<LibraryInfo> visible;
    for (const LibraryInfo& library : shown) {
        if (!drives.isEmpty() && !drives.contains(library.volumeName))
            continue;
        if (passesSmart(catalog, library, smart, counts))
            visible.append(library);
    }
    return visible;
}

// Checks each catalogued volume whose name is selected by the role of its first library, and stops
// at the first that is not a backup. Selected names with no comparable volume are ignored:
// "Archive" (backup) plus a name matching nothing still gives the plural sentence, since two names
// are selected.
std::optional<QString> hiddenBackupDrive(const Catalog& catalog, const SidebarSelection& sidebar) {
    const QSet<QString> drives = selectedDrives(sidebar);
    if (!AppSettings::hideBackups() || drives.isEmpty())
        return std::nullopt;

    // The role is the same for every library of one volume name and UUID: the catalogue's
    // totals by volume answer for all of them, without a walk on each redraw.
    bool any = false;
    for (const Catalog::VolumeTotals& volume : catalog.comparableVolumes()) {
        if (!drives.contains(volume.volumeName))
            continue;
        any = true;
        if (!catalog.isBackupDrive(catalog.libraries().at(volume.first)))
            return std::nullopt;
    }
    if (!any)
        return std::nullopt;
    if (drives.size() == 1)
        return QStringLiteral("“") + *drives.cbegin() + QStringLiteral("” is a backup drive");
    return QStringLiteral("The selected drives are backup drives");
}

// libraries() is the whole catalogue, so libraries hidden by "Working drives only" still make it
// non-empty.
bool showsFilteredEmpty(const Catalog& catalog, Mode mode, const QList<LibraryInfo>& visible) {
    return !catalog.libraries().isEmpty() && mode != Mode::media && mode != Mode::compare &&
           visible.isEmpty();
}

// Checked in a fixed order, search first. `all` reaches the default and falls through to the drive
// test: {all, drive "Studio"} gives "Nothing on the selected drives". The reclaimable wording
// matches kReclaimableThreshold.
QString filterEmptyTitle(const QString& appliedSearch, const SidebarSelection& sidebar) {
    if (SearchQuery(appliedSearch).isActive())
        return QStringLiteral("No matches");
    if (const std::optional<SidebarItem::Kind> smart = smartItem(sidebar)) {
        switch (*smart) {
        case SidebarItem::Kind::duplicates:
            return QStringLiteral("No duplicates");
        case SidebarItem::Kind::offline:
            return QStringLiteral("Every drive is connected");
        case SidebarItem::Kind::reclaimable:
            return QStringLiteral("Nothing over 1 GB reclaimable");
        case SidebarItem::Kind::broken:
            return QStringLiteral("No missing files");
        case SidebarItem::Kind::needsUpdate:
            return QStringLiteral("Nothing needs a Final Cut update");
        case SidebarItem::Kind::missingPlugins:
            return QStringLiteral("No missing plug-ins");
        case SidebarItem::Kind::damaged:
            return QStringLiteral("No damaged libraries");
        default:
            break;
        }
    }
    if (!selectedDrives(sidebar).isEmpty())
        return QStringLiteral("Nothing on the selected drives");
    return QStringLiteral("Nothing to show");
}

// Matches by volume name alone, so libraries on two volumes that share a name are gathered
// together, in catalogue order. Exactly one of request and status is set.
DriveUpdate driveUpdate(const Catalog& catalog, const QString& volumeName) {
    QList<LibraryInfo> needing;
    // Const, so the loop reads the catalogue's list without detaching a copy of it.
    const QList<LibraryInfo> comparable = catalog.comparableLibraries();
    for (const LibraryInfo& library : comparable) {
        if (library.volumeName == volumeName &&
            catalog.updateStatus(library) == Catalog::UpdateStatus::needsUpdate &&
            catalog.isOnline(library) && !library.problem)
            needing.append(library);
    }
    DriveUpdate update;
    if (needing.isEmpty())
        update.status = QStringLiteral("Nothing on ") + volumeName + QStringLiteral(" needs updating.");
    else
        update.request = UpdateRequest(std::move(needing));
    return update;
}

} // namespace pellimor::SidebarFilter
