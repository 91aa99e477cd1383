/*
 * Takes one snapshot of the stored scan and app settings and turns it into the ScanOptions that a
 * scan starts from. The raw stored numbers go through ScanSettings' rules only when concurrency or
 * options are built.
 */
#include "Shell/WindowSettings.h"

namespace pellimor {

WindowSettings WindowSettings::read() {
    WindowSettings s;
    s.fullRescan = ScanSettings::fullRescan();
    s.makePosters = ScanSettings::makePosters();
    s.scanThreads = ScanSettings::scanThreads();
    s.autoRefresh = ScanSettings::autoRefresh();
    s.folderDepth = ScanSettings::folderDepth();
    s.skipSafetyNet = ScanSettings::skipSafetyNet();
    s.skipFCPBackups = ScanSettings::skipFCPBackups();
    s.hideBackups = AppSettings::hideBackups();
    s.dateMode = AppSettings::dateMode();
    return s;
}

int WindowSettings::concurrency() const {
    return ScanSettings::scanThreadsFrom(scanThreads);
}

ScanOptions WindowSettings::scanOptions() const {
    ScanOptions options;
    options.fullRescan = fullRescan;
    options.posters = makePosters;
    options.concurrency = concurrency();
    // folderDepthFrom yields an optional depth; callers that reset() it scan without a limit.
    options.depth = ScanSettings::folderDepthFrom(folderDepth);
    return options;
}

} // namespace pellimor
