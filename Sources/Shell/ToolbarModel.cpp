/*
 * Turns one moment's Inputs into a Toolbar value that the toolbar widget only draws. currentInputs
 * gathers those inputs from the window state, the stored settings and the catalogue. build depends
 * on nothing but its Inputs, so the same inputs always give an equal Toolbar. The hidden-item
 * functions read and write the stored list of item ids, and build reads that list through
 * Inputs.hiddenItems. The remaining functions return the toolbar's fixed texts and the drive
 * entries of "Scan Entire Drive (slow)…".
 */
#include "Shell/ToolbarModel.h"

#include "App/AppSettings.h"
#include "Catalogue/Store/Catalog.h"
#include "Shell/MenuModel.h"
#include "Shell/WindowState.h"

#include <QFileInfo>
#include <algorithm>

namespace pellimor::ToolbarModel {

namespace {

// The picker's minimum width is 42% of the window, capped at 600. A 1300-wide window gives 546; a
// 1500-wide window gives 630, capped to 600.
constexpr double kPickerShare = 0.42;
constexpr double kPickerMaxMinimum = 600;

} // namespace

Toolbar build(const Inputs& in) {
    Toolbar bar;
    // Since kWideFrom is 1550 and kLargeFrom is 1250, a wide bar is always large. Widths from 1250
    // to 1549 get large controls without titles.
    bar.wide = in.winWidth >= kWideFrom;
    bar.large = in.winWidth >= kLargeFrom;

    if (bar.large)
        bar.pickerMinWidth = std::min(kPickerShare * in.winWidth, kPickerMaxMinimum);
    bar.pickerTrailingPadding = bar.large ? 14 : 4;

    // Any date mode other than "created", including an empty or unknown one, shows "Modified".
    bar.dateLabel =
        in.dateMode == QStringLiteral("created") ? QStringLiteral("Created") : QStringLiteral("Modified");
    bar.datePadding = bar.large ? 6 : 2;

    bar.workingFilled = in.hideBackups;
    bar.workingIcon = in.hideBackups ? QStringLiteral("externaldrive.fill.badge.checkmark")
                                     : QStringLiteral("externaldrive.badge.checkmark");
    bar.workingTip = in.hideBackups ? QStringLiteral("Backup drives hidden. Click to show them")
                                    : QStringLiteral("Hide backup drives");
    bar.workingPadH = bar.large ? 9 : 6;
    bar.workingPadV = bar.large ? 4 : 3;

    // The entries are still built while a scan runs; only the menu as a whole is disabled.
    bar.scanEnabled = !in.scanning;
    using Kind = ScanEntry::Kind;
    bar.scanEntries.append({Kind::addFolder, QStringLiteral("Add Folder to Watch…"), true});
    if (in.pausedJob)
        bar.scanEntries.append({Kind::resume, MenuModel::resumeTitle(*in.pausedJob), true});
    // With no watched folders, "Refresh" is listed but disabled.
    bar.scanEntries.append({Kind::refresh, QStringLiteral("Refresh Watched Folders"), in.watchedFolders > 0});
    bar.scanEntries.append({Kind::entireDrive, entireDriveTitle(), true});

    bar.hiddenItems = in.hiddenItems;
    // Only "scanControls" is folded into a flag here; the other hidden ids reach the widget
    // through `hiddenItems`.
    bar.scanControls = in.scanning && !in.hiddenItems.contains(QStringLiteral("scanControls"));
    bar.searchPrompt =
        in.mode == Mode::media ? QStringLiteral("File name, e.g. C0006") : QStringLiteral("Search");
    return bar;
}

Inputs currentInputs(const Catalog& catalog, const WindowState& state) {
    Inputs in;
    in.winWidth = state.winWidth;
    in.mode = state.mode;
    in.dateMode = AppSettings::dateMode();
    in.hideBackups = AppSettings::hideBackups();
    in.scanning = catalog.isScanning();
    in.pausedJob = catalog.pausedJob();
    in.watchedFolders = catalog.roots().size();
    in.hiddenItems = AppSettings::hiddenToolbarItems();
    return in;
}

const QList<ItemChoice>& customizableItems() {
    static const QList<ItemChoice> items{
        {QStringLiteral("viewPicker"), QStringLiteral("View Picker")},
        {QStringLiteral("datePicker"), QStringLiteral("Date Picker")},
        {QStringLiteral("workingDrives"), QStringLiteral("Working Drives Only")},
        {QStringLiteral("scanMenu"), QStringLiteral("Scan Menu")},
        {QStringLiteral("scanControls"), QStringLiteral("Pause and Stop")}};
    return items;
}

bool itemShown(const QString& id) {
    return !AppSettings::hiddenToolbarItems().contains(id);
}

void setItemShown(const QString& id, bool shown) {
    QStringList hidden = AppSettings::hiddenToolbarItems();
    // When the item is already in the asked state, the stored list is not written again. For
    // example, with ["datePicker"] stored, hiding "datePicker" returns here.
    if (shown == !hidden.contains(id))
        return;
    if (shown)
        hidden.removeAll(id);
    else
        hidden.append(id);
    AppSettings::setHiddenToolbarItems(hidden);
}

QList<DriveEntry> driveEntries(const QStringList& mountPaths) {
    QList<DriveEntry> entries;
    entries.reserve(mountPaths.size());
    for (const QString& path : mountPaths)
        entries.append({QFileInfo(path).fileName(), path});
    return entries;
}

QString viewPickerTitle() {
    return QStringLiteral("View");
}

QString dateTip() {
    return QStringLiteral(
        "Choose which date the date columns show: when things were last changed, or when they were created.");
}

QString workingDrivesName() {
    return QStringLiteral("Working drives only");
}

QString scanTitle() {
    return QStringLiteral("Scan");
}

QString scanTip() {
    return QStringLiteral(
        "Search a drive or folder for Final Cut Pro libraries. Scan options live in Settings.");
}

QString entireDriveTitle() {
    return QStringLiteral("Scan Entire Drive (slow)…");
}

QString pauseTip() {
    return QStringLiteral("Pause the scan. Resume it later, even after quitting the app");
}

QString stopTip() {
    return QStringLiteral("Stop the scan. The catalog stays. It will not resume on its own.");
}

QString dateChoiceTitle(const QString& dateMode) {
    // Uses the same fallback as build's date label: anything but "created" reads as modified.
    return dateMode == QStringLiteral("created") ? QStringLiteral("Date created")
                                                 : QStringLiteral("Date modified");
}

} // namespace pellimor::ToolbarModel
