/*
 * Turns volume and activation events into a VolumeActions value, then carries it out on the
 * Catalog. Each public entry point reads a fresh WindowSettings snapshot, calls the matching
 * decide function and passes the result to apply(). The decide functions depend only on their
 * arguments, so their results can be compared with operator==.
 */
#include "Shell/VolumeReactions.h"

#include "Catalogue/Store/Catalog.h"
#include "Shell/WindowScans.h"

#include <QDir>

namespace pellimor::VolumeReactions {

VolumeActions decideMounted(const std::optional<QString>& volumePath, bool autoRefresh, bool isScanning) {
    VolumeActions actions;
    actions.recordMounted = true;
    // A missing or empty path, a running scan or autoRefresh off leaves rescanVolume empty, so
    // only the mounted set is recorded.
    if (autoRefresh && !isScanning && volumePath && !volumePath->isEmpty())
        actions.rescanVolume = QDir::cleanPath(*volumePath);
    return actions;
}

VolumeActions decideUnmounted() {
    VolumeActions actions;
    actions.recordMounted = true;
    return actions;
}

VolumeActions decideActivated() {
    VolumeActions actions;
    actions.refreshSpace = true;
    return actions;
}

void apply(const VolumeActions& actions, Catalog& catalog, const WindowSettings& settings) {
    if (actions.recordMounted) {
        catalog.recordMounted(); // the whole set is stored anew, never patched
    } else if (actions.refreshSpace) {
        catalog.refreshVolumeSpace();
    }
    if (actions.rescanVolume)
        catalog.rescanAllRoots(WindowScans::refreshOptions(settings), actions.rescanVolume);
}

void volumeMounted(Catalog& catalog, const std::optional<QString>& volumePath) {
    const WindowSettings settings = WindowSettings::read();
    apply(decideMounted(volumePath, settings.autoRefresh, catalog.isScanning()), catalog, settings);
}

void volumeUnmounted(Catalog& catalog) {
    apply(decideUnmounted(), catalog, WindowSettings::read());
}

void activated(Catalog& catalog) {
    apply(decideActivated(), catalog, WindowSettings::read());
    // Final Cut Pro may have been installed, updated or removed while the user was away.
    catalog.refreshInstalledFCP();
}

} // namespace pellimor::VolumeReactions
