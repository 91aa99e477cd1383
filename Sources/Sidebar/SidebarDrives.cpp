/*
 * Builds the sidebar's drive list from the catalogue's per-volume totals, and derives each drive
 * row's texts, icon name, usage bar and eject dialog from a DriveSummary. drives() merges volumes
 * that share a name into one row and sorts the rows by name. The other functions depend only on a
 * summary and a few flags, except finishEject. finishEject re-reads the mounted volumes, sets the
 * catalogue status and logs failures after an eject attempt.
 */
#include "Sidebar/SidebarDrives.h"

#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/VolumesRoot.h"
#include "Support/Numbers.h"
#include "Support/Text.h"

#include <QHash>
#include <algorithm>

namespace pellimor::SidebarDrives {

QList<DriveSummary> drives(const Catalog& catalog) {
    // Asked on every redraw while a scan adds libraries: the catalogue's running totals by
    // volume, never a walk over every library.
    const QList<LibraryInfo>& libraries = catalog.libraries();
    QList<DriveSummary> list;
    QHash<QString, qsizetype> byName;
    // In the order of each volume's first library, so the first met of a name is the drive's first.
    for (const Catalog::VolumeTotals& volume : catalog.comparableVolumes()) {
        const auto found = byName.constFind(volume.volumeName);
        if (found != byName.cend()) {
            DriveSummary& drive = list[*found];
            drive.count += volume.count;
            // Saturating, so a total past the qint64 range stays at the maximum instead of
            // wrapping.
            drive.size = ByteSum::saturatingAdd(drive.size, volume.totalSize);
            // The first UUID met is kept; later volumes never overwrite it.
            if (!drive.uuid && volume.volumeUUID)
                drive.uuid = volume.volumeUUID;
            continue;
        }
        // The library at volume.first sets the row's mount, role, online state and kind; volumes
        // merged into the row later change none of these.
        const LibraryInfo& library = libraries.at(volume.first);
        DriveSummary drive;
        drive.name = volume.volumeName;
        drive.mount = VolumesRoot::mountOf(library.path);
        drive.uuid = volume.volumeUUID;
        // Without a UUID, the key is the volume name itself.
        drive.key = volume.volumeUUID.value_or(volume.volumeName);
        drive.isBackup = catalog.isBackupDrive(library);
        drive.count = volume.count;
        drive.size = volume.totalSize;
        drive.online = catalog.mounted().contains(drive.mount);
        drive.network = library.isNetwork;
        drive.isInternal = library.isInternal;
        // An offline drive keeps total and free at 0, which the texts and usage() treat as
        // unknown.
        if (drive.online) {
            const auto space = catalog.volumeSpace().constFind(drive.mount);
            if (space != catalog.volumeSpace().cend()) {
                drive.total = space->total;
                drive.free = space->free;
            }
        }
        // list.size() before the append is the new row's index.
        byName.insert(drive.name, list.size());
        list.append(drive);
    }
    // The sort is stable, so rows whose names compare equal keep the catalogue's order.
    std::stable_sort(list.begin(), list.end(), [](const DriveSummary& a, const DriveSummary& b) {
        return TextCompare::localizedStandard(a.name, b.name) < 0;
    });
    return list;
}

QString symbol(const DriveSummary& drive) {
    // Network takes precedence over internal or external.
    if (drive.network)
        return QStringLiteral("network");
    return drive.isInternal ? QStringLiteral("internaldrive") : QStringLiteral("externaldrive");
}

QString detailLine(const DriveSummary& drive) {
    QString line = QString::number(drive.count) + QStringLiteral(" libs · ") + ByteCount::file(drive.size);
    // A known capacity adds the free space. An online drive with unknown capacity adds nothing,
    // and an offline one says it is not connected.
    if (drive.total >= 1)
        line += QStringLiteral(" · ") + ByteCount::file(drive.free) + QStringLiteral(" free");
    else if (!drive.online)
        line += QStringLiteral(" · not connected");
    return line;
}

QString helpText(const DriveSummary& drive) {
    QString text = drive.name + QStringLiteral(": ") + QString::number(drive.count) +
                   QStringLiteral(" libraries, ") + ByteCount::file(drive.size) +
                   QStringLiteral(" of Final Cut libraries");
    // The same three cases as in detailLine(), with the capacity named as well.
    if (drive.total >= 1)
        text += QStringLiteral(", ") + ByteCount::file(drive.free) + QStringLiteral(" free of ") +
                ByteCount::file(drive.total);
    else if (!drive.online)
        text += QStringLiteral(" (not connected)");
    return text;
}

bool canRescan(const DriveSummary& drive, bool scanning) {
    return drive.online && !scanning;
}

QString rescanTip(const DriveSummary& drive) {
    if (!drive.online)
        return drive.name + QStringLiteral(" isn't connected");
    return QStringLiteral("Rescan ") + drive.name +
           QStringLiteral(": refreshes its watched folders, or searches the drive if it has none");
}

QString roleLabel(const DriveSummary& drive) {
    return drive.isBackup ? QStringLiteral("Backup") : QStringLiteral("Work");
}

QString roleTip(const DriveSummary& drive) {
    return drive.isBackup ? QStringLiteral("Backup drive. Click to mark it as a working drive.")
                          : QStringLiteral("Working drive. Click to mark it as a backup drive.");
}

bool dimmed(const DriveSummary& drive, bool hideBackups) {
    return drive.isBackup && hideBackups;
}

std::optional<Usage> usage(const DriveSummary& drive) {
    // No usage without a known capacity, which also keeps the divisions below from dividing by
    // zero.
    if (drive.total < 1)
        return std::nullopt;
    const double total = double(drive.total);
    // With total 1000 and free 250, used is 0.75. A size of 900 gives 0.9 for libraries, which the
    // return caps at 0.75, so the library share never exceeds the used share.
    const double used = std::clamp((total - double(drive.free)) / total, 0.0, 1.0);
    const double libraries = std::clamp(double(drive.size) / total, 0.0, 1.0);
    return Usage{used, std::min(libraries, used)};
}

QString updateTitle(const QString& name, const std::optional<QString>& installedVersion) {
    return QStringLiteral("Update Libraries on ") + name + QStringLiteral(" to Final Cut ") +
           installedVersion.value_or(QString()) + QStringLiteral("…");
}

bool canUpdateOrEject(const DriveSummary& drive) {
    return drive.online;
}

EjectQuestion ejectQuestion(const std::optional<DriveSummary>& pending, bool startupDisk) {
    // With no pending drive, the question is generic.
    if (!pending)
        return {QStringLiteral("Eject this drive?"), QString(), QStringLiteral("Eject"),
                QStringLiteral("Cancel")};
    // For the startup disk the third text is empty and the last is "OK", so no Eject choice is
    // offered.
    if (startupDisk)
        return {QStringLiteral("Can’t eject ") + pending->name,
                QStringLiteral("This is the startup disk. It stays mounted."), QString(),
                QStringLiteral("OK")};
    return {QStringLiteral("Eject ") + pending->name + QStringLiteral("?"),
            QStringLiteral(
                "This unmounts and ejects it the same way Finder does. It will not force the drive out. "
                "If something is using it, it stays mounted."),
            QStringLiteral("Eject"), QStringLiteral("Cancel")};
}

EjectReport report(const VolumeEject::Outcome& outcome, const QString& name) {
    using Kind = VolumeEject::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::ejected:
        return {QStringLiteral("Ejected ") + name + QStringLiteral("."), std::nullopt, QString(), false};
    case Kind::busy:
        return {name + QStringLiteral(" is in use, so it was left mounted."),
                name + QStringLiteral(" is in use"),
                QStringLiteral("It was left mounted. Nothing was forced off."), false};
    case Kind::refused:
        // A refusal reuses the platform's message as both the first and the third text.
        return {outcome.message, name + QStringLiteral(" stayed mounted"), outcome.message, false};
    case Kind::failed:
        // Failed reaches the return below, the only outcome whose report logs an error.
        break;
    }
    return {outcome.message, QStringLiteral("Couldn’t eject ") + name, outcome.message, true};
}

EjectReport finishEject(Catalog& catalog, const VolumeEject::Outcome& outcome, const QString& name) {
    // Recorded first, whatever the outcome, so the mounted set matches the system's state after
    // the attempt.
    catalog.recordMounted();
    const EjectReport told = report(outcome, name);
    catalog.setStatus(told.status);
    if (told.logsError)
        ErrorLog::log(ErrorLog::Level::error, QString(kEjectLogArea), outcome.message);
    return told;
}

} // namespace pellimor::SidebarDrives
