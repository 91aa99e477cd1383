#pragma once

#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Records/PluginStats.h"
#include "Catalogue/Store/PluginCounter.h"
#include "Plugins/PluginStatus.h"

namespace pellimor {

// The counting behind Catalog::pluginStats, and the counter the application gives the
// catalogue so that its statistics come from the checker. Main thread only (the counter's
// batches do their checks on a worker, from a copy of the checker's answers).
struct PackStats {
    // The library's packs (packSummaries), and how many of them are missing, partial and
    // unverified by their health (packHealth).
    static PluginStats count(const LibraryInfo& library);
    // One pack of that health more in `stats` (packs are counted by the caller).
    static void tally(PluginStats& stats, PluginStatus status);

    // count(), a forget that empties the shared checker's cache and drops its FxPlug index, and
    // the batches that work out digests (PackDigests::work): for Catalog::setPluginCounter.
    static PluginCounter counter();
};

} // namespace pellimor
