/*
 * Validates a request handed over by a later start, then acts on it through the Catalog, reusing
 * StartupPlan::decideStartup so that arguments mean what they mean at a first start. wellFormed is
 * checked first. A request for neither a resume nor a scan returns at once, and a running scan
 * refuses the rest. Only then are the facts gathered and the plan carried out, with the Outcome
 * naming which of these happened.
 */
#include "Shell/HandedStart.h"

#include "Catalogue/Store/Catalog.h"
#include "Shell/StartupPlan.h"
#include "Shell/WindowSettings.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace pellimor::HandedStart {

using SingleInstance::Outcome;

namespace {

const QString kScan = QStringLiteral("--scan");

bool fileNameText(const QString& text) {
    // A round trip through the local file-name encoding changes any text it cannot hold, such as a
    // lone surrogate, so inequality means "not a file name".
    return !text.contains(QChar(0)) && QFile::decodeName(QFile::encodeName(text)) == text;
}

} // namespace

bool canBeAPath(const QString& text) {
    return !text.isEmpty() && fileNameText(text);
}

bool wellFormed(const SingleInstance::Request& request) {
    if (!canBeAPath(request.workingFolder) || !QDir::isAbsolutePath(request.workingFolder))
        return false;
    const QStringList& arguments = request.arguments;
    // Here arguments are only checked with fileNameText, so an empty one passes; only the paths
    // after "--scan" must also be non-empty.
    if (!std::all_of(arguments.begin(), arguments.end(), fileNameText))
        return false;
    const qsizetype scanAt = arguments.indexOf(kScan);
    // Paths are counted from the first "--scan" onward; nothing after it passes trivially.
    return scanAt < 0 || std::all_of(arguments.begin() + scanAt + 1, arguments.end(), canBeAPath);
}

Outcome carryOut(Catalog& catalog, const SingleInstance::Request& request) {
    if (!wellFormed(request))
        return Outcome::notAPath;
    const QStringList& arguments = request.arguments;
    const bool wantsResume = arguments.contains(QStringLiteral("--resume"));
    const qsizetype scanAt = arguments.indexOf(kScan);
    // A "--scan" given last, with no path after it, is not a scan request.
    const bool wantsScan = scanAt >= 0 && scanAt + 1 < arguments.size();
    if (!wantsResume && !wantsScan)
        return Outcome::broughtForward;
    if (catalog.isScanning())
        return Outcome::busy;

    StartupPlan::StartupFacts facts;
    facts.arguments = arguments;
    facts.catalogueEmpty = catalog.libraries().isEmpty();
    facts.pausedJob = catalog.pausedJob().has_value();
    facts.workingFolder = request.workingFolder;
    const StartupPlan::StartupActions actions = StartupPlan::decideStartup(facts, WindowSettings::read());

    if (actions.resume)
        catalog.resumePausedScan();
    if (actions.scan) {
        catalog.run(*actions.scan);
        // run may decline to start (for example when the plan's scan is refused), and that is
        // reported as busy.
        return catalog.isScanning() ? Outcome::scanStarted : Outcome::busy;
    }
    // With paths given, the only reason for no scan of them is the paused scan resumed first.
    if (wantsScan)
        return Outcome::resumedInstead;
    // A "--resume" with no paused job left nothing to do.
    return facts.pausedJob ? Outcome::resumed : Outcome::nothingToResume;
}

} // namespace pellimor::HandedStart
