#pragma once

#include "Catalogue/Records/ScanJob.h"
#include "Shell/WindowSettings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace pellimor {

class Catalog;
struct WindowState;

// What the main window does when it first appears: the decision over the process's arguments
// and the catalogue as it stands, carried out on the Catalog, and the "Refresh the scan?"
// question it may ask. The decision is a plain function over plain facts. Main thread only.
namespace StartupPlan {

// What is known when the window first appears.
struct StartupFacts {
    QStringList arguments;      // the process's arguments (the program's path first is harmless)
    bool catalogueEmpty = true; // Catalog::libraries() is empty
    bool pausedJob = false;     // Catalog::pausedJob() is present
    bool isScanning = false;    // Catalog::isScanning()
    QString workingFolder;      // relative "--scan" paths are taken from here
};

// The start-up actions, in the order they are carried out. At most one of `scan`,
// `askRefresh` and `refreshAll` is set.
struct StartupActions {
    bool resume = false; // "--resume": Catalog::resumePausedScan()
    // "--scan" followed by paths, when no scan will be running by then (one already running,
    // or the paused one just resumed, drops the paths): Catalog::run() with this job.
    std::optional<ScanJob> scan;
    bool askRefresh = false; // ask "Refresh the scan?"
    bool refreshAll = false; // Catalog::rescanAllRoots() over every watched folder, full rescan off
    bool operator==(const StartupActions&) const = default;
};

// The decision. "--scan" as the last argument counts as absent; "--scan" with paths ends the
// sequence whether or not its scan can start. Otherwise a filled catalogue without a paused
// job and without "--resume" asks "Refresh the scan?", and an empty one with "autoRefresh" on
// and no paused job refreshes every watched folder.
StartupActions decideStartup(const StartupFacts& facts, const WindowSettings& settings,
                             const QDateTime& now = QDateTime::currentDateTimeUtc());

// The first-appearance handler carried out: the UI trace, the mounted set and free space, a
// DeRoom move cut short settled (DeRoomPark::recoverAtStartUp), then decideStartup() over the
// process's arguments and the catalogue as it stands. Sets
// `state.askRefresh` when the question is to be asked.
void startUp(WindowState& state, Catalog& catalog, const QStringList& arguments);

// "Refresh the scan?"
QString refreshQuestionTitle();   // "Refresh the scan?"
QString refreshQuestionMessage(); // "The catalog is already saved. Refresh checks ..."
// "Refresh": every watched folder, full rescan off whatever "fullRescan" says. Clears
// `askRefresh`, as "Not now" (answerRefreshLater) and dismissing do.
void answerRefresh(WindowState& state, Catalog& catalog);
void answerRefreshLater(WindowState& state);

} // namespace StartupPlan

} // namespace pellimor
