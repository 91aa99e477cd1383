#pragma once

#include "Shell/WindowSettings.h"

#include <QString>
#include <optional>

namespace pellimor {

class Catalog;

// What the main window does when a volume comes or goes and when the program becomes active:
// plain decisions over plain facts, and their carrying out on the Catalog. Main thread only.
namespace VolumeReactions {

// What a volume event asks of the catalogue. Recording the mounted set is always followed by
// a free-space refresh.
struct VolumeActions {
    bool recordMounted = false;          // Catalog::recordMounted(): "/" and every mounted volume
                                         // become the mounted set, then free space is refreshed
    bool refreshSpace = false;           // Catalog::refreshVolumeSpace() alone
    std::optional<QString> rescanVolume; // rescanAllRoots(), full rescan off, only: this volume
    bool operator==(const VolumeActions&) const = default;
};

// A volume was mounted (at `volumePath` when the notification says where): record the set;
// then, with "autoRefresh" on and no scan running, refresh the watched folders on that
// volume only.
VolumeActions decideMounted(const std::optional<QString>& volumePath, bool autoRefresh, bool isScanning);
// A volume was unmounted: record the set, nothing more.
VolumeActions decideUnmounted();
// The program became active: free space only.
VolumeActions decideActivated();

// Carry a decision out on the catalogue (reading the mounted volumes from the platform's
// volume service).
void apply(const VolumeActions& actions, Catalog& catalog, const WindowSettings& settings);

void volumeMounted(Catalog& catalog, const std::optional<QString>& volumePath);
void volumeUnmounted(Catalog& catalog);
// The program became active: free space as decided, and the installed Final Cut Pro read again.
void activated(Catalog& catalog);

} // namespace VolumeReactions

} // namespace pellimor
