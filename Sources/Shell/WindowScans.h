#pragma once

#include "Catalogue/Records/ScanJob.h"
#include "Catalogue/Records/ScanOptions.h"
#include "Shell/WindowSettings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace pellimor {

class Catalog;
struct WindowState;

// The scans the main window starts on the user's word: the "--scan" switch's, the folder
// chooser's and "Scan Entire Drive"'s jobs with their questions, and the options of the
// window's own refreshes of the watched folders. Plain jobs from the settings; the carry-out
// functions hand them to the Catalog. Main thread only.
namespace WindowScans {

// What the window's own refreshes of the watched folders ask for (at start-up, from the
// refresh question, when a drive is plugged in): the stored settings, but never a full
// rescan, whatever "fullRescan" says, since they only check for what changed.
ScanOptions refreshOptions(const WindowSettings& settings);

// The job of "--scan <paths>": the paths absolute and cleaned (relative ones taken from
// `workingFolder`), no depth limit, watched from now on, full rescan off.
ScanJob scanSwitchJob(const QStringList& paths, const QString& workingFolder, const WindowSettings& settings,
                      const QDateTime& now);
// The job of the folder chooser: the chosen folders, "folderDepth" levels, watched from now
// on, full rescan from "fullRescan".
ScanJob folderChooserJob(const QStringList& folders, const WindowSettings& settings, const QDateTime& now);
// The job of "Scan Entire Drive": the drive alone, no depth limit, not watched, full rescan
// from "fullRescan".
ScanJob wholeDriveJob(const QString& drivePath, const WindowSettings& settings, const QDateTime& now);

// The folder chooser's texts: it picks folders only (several at once), starting in the
// volumes root.
QString folderChooserPrompt();  // "Watch"
QString folderChooserMessage(); // "Choose the folder(s) where your Final Cut Pro libraries live. ..."

// The user confirmed the folder chooser with these folders: a scan of them starts unless one
// is running (or none was chosen). True when the job was handed to the catalogue.
bool chooseFolderConfirmed(Catalog& catalog, const QStringList& folders);

// "Scan all of Media?" for "/Volumes/Media"; "Scan all of this drive?" without a drive.
QString wholeDriveTitle(const std::optional<QString>& drivePath);
QString wholeDriveMessage();      // "This looks through every folder, so a large drive can take hours ..."
QString wholeDriveConfirmTitle(); // "Scan Entire Drive"

// "Scan Entire Drive" answered: the whole-drive scan of `state.pendingDrive` starts unless a
// scan is running; either way `pendingDrive` is cleared. True when the job was handed over.
bool confirmWholeDrive(WindowState& state, Catalog& catalog);
// "Cancel" or dismissed: only clears `pendingDrive`.
void cancelWholeDrive(WindowState& state);

} // namespace WindowScans

} // namespace pellimor
