/*
 * Counts a library's packs by health on the main thread. It also builds the PluginCounter the
 * catalogue uses: count does direct checks, forget clears the shared checker, and work makes
 * digest batches for checks off the thread.
 */
#include "Plugins/PackStats.h"

#include "Plugins/PackDigest.h"
#include "Plugins/PackHealth.h"
#include "Plugins/PackSummary.h"
#include "Plugins/PluginChecker.h"

namespace pellimor {

PluginStats PackStats::count(const LibraryInfo& library) {
    const QList<PackSummary> summaries = packSummaries(library);
    PluginStats stats;
    stats.packs = int(summaries.size());
    for (const PackSummary& summary : summaries)
        tally(stats, packHealth(summary).status);
    return stats;
}

void PackStats::tally(PluginStats& stats, PluginStatus status) {
    switch (status) {
    case PluginStatus::missing:
        ++stats.missing;
        break;
    case PluginStatus::partial:
        ++stats.partial;
        break;
    case PluginStatus::unverified:
        ++stats.unverified;
        break;
    // Installed packs add nothing here; they are counted only in the total that the caller sets.
    case PluginStatus::installed:
        break;
    }
}

PluginCounter PackStats::counter() {
    PluginCounter counter;
    counter.count = &PackStats::count;
    // This lambda can reach the private forget() because PackStats is the checker's friend.
    counter.forget = [] { PluginChecker::shared().forget(); };
    counter.work = &PackDigests::work;
    return counter;
}

} // namespace pellimor
