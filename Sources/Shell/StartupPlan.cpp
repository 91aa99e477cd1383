/*
 * Turns the process's arguments and the catalogue's current state into start-up actions, then
 * carries them out when the window first appears. decideStartup works only on the plain
 * StartupFacts and settings it is given, so it can be checked without a Catalog. startUp first
 * traces the UI, records the mounted set and settles an interrupted DeRoom move, and only then
 * gathers the facts. It applies the actions in order: resume first, then either the scan, or the
 * refresh question, or the full refresh. Both answers to the question clear `state.askRefresh`,
 * and only "Refresh" rescans.
 */
#include "Shell/StartupPlan.h"

#include "Catalogue/Store/Catalog.h"
#include "FinalCut/DeRoomPark.h"
#include "Shell/WindowScans.h"
#include "Shell/WindowState.h"
#include "Shell/WindowTrace.h"

#include <QDir>

namespace pellimor::StartupPlan {

namespace {

// Matched as whole arguments anywhere in the list.
const QString kResume = QStringLiteral("--resume");
const QString kScan = QStringLiteral("--scan");

} // namespace

StartupActions decideStartup(const StartupFacts& facts, const WindowSettings& settings,
                             const QDateTime& now) {
    StartupActions actions;
    const bool resume = facts.arguments.contains(kResume);
    actions.resume = resume;

    // Only the first "--scan" counts, and every argument after it goes to scanSwitchJob as a path.
    // For ["tovlin", "--scan"], scanAt is 1 and the size is 2, so 2 < 2 fails and the switch
    // counts as absent.
    const qsizetype scanAt = facts.arguments.indexOf(kScan);
    if (scanAt >= 0 && scanAt + 1 < facts.arguments.size()) {
        // The resumed scan is running by the time the paths come up, and a running scan
        // drops them.
        const bool scanningThen = facts.isScanning || (resume && facts.pausedJob);
        // With ["tovlin", "--resume", "--scan", "/a"] and a paused job, scanningThen is true:
        // `resume` is set, `scan` stays empty and no refresh is asked, so the paths are dropped.
        if (!scanningThen)
            actions.scan = WindowScans::scanSwitchJob(facts.arguments.mid(scanAt + 1), facts.workingFolder,
                                                      settings, now);
        return actions;
    }

    // An empty catalogue never asks the question. With "--resume" but no paused job, an empty
    // catalogue can still get refreshAll.
    if (!facts.catalogueEmpty) {
        actions.askRefresh = !facts.pausedJob && !resume;
    } else if (settings.autoRefresh && !facts.pausedJob) {
        actions.refreshAll = true;
    }
    return actions;
}

void startUp(WindowState& state, Catalog& catalog, const QStringList& arguments) {
    WindowTrace::traceUI(state, catalog);
    catalog.recordMounted();
    // A park or put-back of DeRoom that a kill cut short is settled before anything else can
    // open a library.
    DeRoomPark::recoverAtStartUp(catalog);

    const WindowSettings settings = WindowSettings::read();
    StartupFacts facts;
    facts.arguments = arguments;
    facts.catalogueEmpty = catalog.libraries().isEmpty();
    facts.pausedJob = catalog.pausedJob().has_value();
    facts.isScanning = catalog.isScanning();
    facts.workingFolder = QDir::currentPath();
    const StartupActions actions = decideStartup(facts, settings);

    // Runs before the scan check below, so that a resumed scan is already running when
    // isScanning() is read again.
    if (actions.resume)
        catalog.resumePausedScan();
    if (actions.scan) {
        // Asked again: the decision foresaw the resumed scan, this sees it.
        if (!catalog.isScanning())
            catalog.run(*actions.scan);
        return;
    }
    if (actions.askRefresh)
        state.askRefresh = true;
    if (actions.refreshAll)
        catalog.rescanAllRoots(WindowScans::refreshOptions(settings), std::nullopt);
}

QString refreshQuestionTitle() {
    return QStringLiteral("Refresh the scan?");
}

QString refreshQuestionMessage() {
    return QStringLiteral("The catalog is already saved. Refresh checks the watched folders again. Not now "
                          "leaves it as it is.");
}

// Settings are read again here rather than at start-up, so a change made while the question was
// open takes effect.
void answerRefresh(WindowState& state, Catalog& catalog) {
    state.askRefresh = false;
    catalog.rescanAllRoots(WindowScans::refreshOptions(WindowSettings::read()), std::nullopt);
}

void answerRefreshLater(WindowState& state) {
    state.askRefresh = false;
}

} // namespace pellimor::StartupPlan
