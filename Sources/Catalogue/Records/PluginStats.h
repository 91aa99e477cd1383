#pragma once

namespace pellimor {

// A library's plug-in pack counts: its packs, and those missing, partly installed or
// undecidable on this computer.
struct PluginStats {
    int packs = 0;
    int missing = 0;
    int partial = 0;
    int unverified = 0;
    bool operator==(const PluginStats&) const = default;
};

} // namespace pellimor
