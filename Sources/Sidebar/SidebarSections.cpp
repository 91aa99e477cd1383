/*
 * Builds the sidebar's sections from the catalogue as it is now. build() appends them in a fixed
 * order and makes each row with a helper that fills only the fields its kind draws, leaving the
 * rest at SidebarRow's defaults. The scanning flag and the hide-backups setting are read once per
 * build and handed to every row, so all rows of one build agree. The remaining functions work on
 * plain values: a watched folder's short name, help text, refresh state and scan options, and the
 * drive items a section's "Select all" selects.
 */
#include "Sidebar/SidebarSections.h"

#include "App/AppSettings.h"
#include "Catalogue/Records/Fmt.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/VolumesRoot.h"
#include "Sidebar/SidebarDrives.h"

#include <QFileInfo>

namespace pellimor::SidebarSections {

namespace {

// The concurrency refreshOptions forces for a single folder's refresh.
constexpr int kRefreshReads = 2;

// Example: "Working drives" and 3 give "Working drives (3)".
QString counted(const QString& title, qsizetype count) {
    return title + QStringLiteral(" (") + QString::number(count) + QStringLiteral(")");
}

// A filter row has no detail, help or action; online keeps its default true.
SidebarRow filterRow(const Filter& filter) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::filter;
    row.item = SidebarItem(filter.kind);
    row.symbol = filter.symbol;
    row.title = filter.title;
    return row;
}

// Online is asked once and used for both the dot and the second line.
SidebarRow favoriteRow(const Catalog& catalog, const LibraryInfo& library) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::favorite;
    row.item = SidebarItem::favorite(library.path);
    row.symbol = QStringLiteral("star.fill");
    row.title = library.name;
    row.online = catalog.isOnline(library);
    row.detail = favoriteDetail(library, row.online);
    row.help = QString(kFavoriteHelp);
    row.path = library.path;
    return row;
}

SidebarRow driveRow(const DriveSummary& drive, bool scanning, bool hideBackups) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::drive;
    row.item = SidebarItem::drive(drive.name);
    row.symbol = SidebarDrives::symbol(drive);
    row.title = drive.name;
    row.detail = SidebarDrives::detailLine(drive);
    row.help = SidebarDrives::helpText(drive);
    row.online = drive.online;
    row.dimmed = SidebarDrives::dimmed(drive, hideBackups);
    row.drive = drive;
    row.actionEnabled = SidebarDrives::canRescan(drive, scanning);
    row.actionTip = SidebarDrives::rescanTip(drive);
    return row;
}

// No item, so clicking the row selects nothing; whether refresh is enabled depends on the folder
// existing on disk at build time.
SidebarRow watchedRow(const ScanRoot& root, bool scanning) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::watched;
    row.symbol = QStringLiteral("folder");
    row.title = shortRoot(root.path);
    row.help = watchedHelp(root);
    row.path = root.path;
    row.root = root;
    row.actionEnabled = canRefresh(root, scanning);
    row.actionTip = QStringLiteral("Refresh just this folder");
    return row;
}

} // namespace

// Built once, on first call. The order differs from the Kind enum: Missing files comes last, and
// `damaged` has no row here.
const QList<Filter>& filters() {
    using K = SidebarItem::Kind;
    static const QList<Filter> table = {
        {QStringLiteral("Everything"), QStringLiteral("tray.full"), K::all},
        {QStringLiteral("Duplicates"), QStringLiteral("square.on.square"), K::duplicates},
        {QStringLiteral("Drive not connected"), QStringLiteral("eject"), K::offline},
        {QStringLiteral("Over 1 GB reclaimable"), QStringLiteral("arrow.3.trianglepath"), K::reclaimable},
        {QStringLiteral("Needs FCP update"), QStringLiteral("arrow.up.circle"), K::needsUpdate},
        {QStringLiteral("Missing plug-ins"), QStringLiteral("puzzlepiece.extension"), K::missingPlugins},
        {QStringLiteral("Missing files"), QStringLiteral("questionmark.folder"), K::broken},
    };
    return table;
}

QList<SidebarSection> build(const Catalog& catalog) {
    using Kind = SidebarSection::Kind;
    const bool scanning = catalog.isScanning();
    QList<SidebarSection> sections;

    SidebarSection library{Kind::library, QStringLiteral("Library"), {}};
    for (const Filter& filter : filters())
        library.rows.append(filterRow(filter));
    sections.append(library);

    // Listing the favourites copies the catalogue's list; most catalogues mark none.
    if (!catalog.favorites().isEmpty()) {
        SidebarSection favorites{Kind::favorites, QStringLiteral("Favorites"), {}};
        // The section is added only if favoriteLibraries() gives at least one row, whatever
        // favorites() holds.
        for (const LibraryInfo& favorite : catalog.favoriteLibraries())
            favorites.rows.append(favoriteRow(catalog, favorite));
        if (!favorites.rows.isEmpty())
            sections.append(favorites);
    }

    const bool hideBackups = AppSettings::hideBackups();
    QList<SidebarRow> working;
    QList<SidebarRow> backup;
    // Each drive goes to one section by isBackup, keeping the name order of drives() within each.
    for (const DriveSummary& drive : SidebarDrives::drives(catalog))
        (drive.isBackup ? backup : working).append(driveRow(drive, scanning, hideBackups));
    // Added even with no working drive, as "Working drives (0)".
    sections.append(
        SidebarSection{Kind::working, counted(QStringLiteral("Working drives"), working.size()), working});
    if (!backup.isEmpty())
        sections.append(
            SidebarSection{Kind::backup, counted(QStringLiteral("Backup drives"), backup.size()), backup});

    if (!catalog.roots().isEmpty()) {
        SidebarSection watched{
            Kind::watched, counted(QStringLiteral("Watched folders"), catalog.roots().size()), {}};
        for (const ScanRoot& root : catalog.roots())
            watched.rows.append(watchedRow(root, scanning));
        sections.append(watched);
    }
    return sections;
}

// Splitting drops empty pieces, so doubled or trailing slashes do not matter. With volumesRoot
// "/Volumes": "/Volumes/Studio" gives "Studio", "/Volumes/Studio/Projects/Cuts" gives "Studio …
// Cuts", "/Volumes" itself gives "Volumes", and "/Users/editor/Films" gives "Films". An empty
// volumesRoot never matches.
QString shortRoot(const QString& path, const QString& volumesRoot) {
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return path;
    const QStringList root = volumesRoot.split(u'/', Qt::SkipEmptyParts);
    if (!root.isEmpty() && pieces.size() > root.size() && pieces.mid(0, root.size()) == root) {
        const QString& drive = pieces.at(root.size());
        if (pieces.size() == root.size() + 1)
            return drive;
        return drive + QStringLiteral(" … ") + pieces.last();
    }
    return pieces.last();
}

QString shortRoot(const QString& path) {
    return shortRoot(path, VolumesRoot::root());
}

QString watchedHelp(const ScanRoot& root) {
    if (!root.lastScan)
        return root.path + QStringLiteral(" — not finished");
    return root.path + QStringLiteral(" — scanned ") + Fmt::dateOrDash(*root.lastScan);
}

// Checked on disk at each call, so a folder on an unplugged drive cannot be refreshed.
bool canRefresh(const ScanRoot& root, bool scanning) {
    return !scanning && QFileInfo::exists(root.path);
}

// Takes the settings by value and returns the changed copy; the caller's settings stay as they
// were.
ScanOptions refreshOptions(ScanOptions settings) {
    settings.posters = true;
    settings.concurrency = kRefreshReads;
    return settings;
}

// Example: "Studio" offline gives "Studio · not connected".
QString favoriteDetail(const LibraryInfo& library, bool online) {
    return online ? library.volumeName : library.volumeName + QStringLiteral(" · not connected");
}

// Matches rows by their drive, not their item, and returns only drive items; whatever was selected
// before is not part of the result.
SidebarSelection selectAll(const QList<SidebarSection>& sections, SidebarSection::Kind section) {
    SidebarSelection selection;
    for (const SidebarSection& each : sections) {
        if (each.kind != section)
            continue;
        for (const SidebarRow& row : each.rows) {
            if (row.drive)
                selection.insert(SidebarItem::drive(row.drive->name));
        }
    }
    return selection;
}

} // namespace pellimor::SidebarSections
