#pragma once

#include "Shell/WindowState.h"
#include "Sidebar/SidebarItem.h"

#include <QString>
#include <optional>

namespace pellimor {

class Catalog;

// The main window's reactions to its sidebar: opening a favourite, a change of the selection
// and a drive's "update", carried out on the window's state. What the lists show for a
// selection is SidebarFilter's. Main thread only (they read the Catalog).
namespace SidebarReactions {

// What opening a favourite left for the window to do. The state changes are already made.
struct FavoriteOutcome {
    enum class Reveal {
        none,     // the path is not catalogued: nothing was done
        now,      // `selection` is the path; post "TovlinRevealRow" with it now
        nextTurn, // the tab was switched to Browser; on the event loop's next turn (after the
                  // tab was rebuilt) call revealFavorite() and post "TovlinRevealRow"
    };
    Reveal reveal = Reveal::none;
    QString path;
    bool hideBackupsSwitchedOff = false; // "hideBackupDrives" was written off
    bool searchCleared = false;          // `search` became "": reschedule the search
    bool modeChanged = false;            // the tab changed: refresh the UI trace
};

// Brings one catalogued library into view: turns "Working drives only" off when the library
// is on a backup drive (writing the setting, so the lists follow at once); when it is still
// not visible, keeps only the favourite items of the selection (or selects just this
// favourite); clears the search field when an applied search does not hold the library;
// shows it in the Browser or Libraries tab, switching to Browser from any other tab.
FavoriteOutcome openFavorite(WindowState& state, Catalog& catalog, const QString& path);

// The deferred half of openFavorite()'s Reveal::nextTurn: selects the path (opening the
// details column).
void revealFavorite(WindowState& state, const QString& path);

// What a change of the sidebar selection left for the window to do.
struct SidebarReaction {
    bool sortsChanged = false;               // the Libraries and Events sorts were replaced
    std::optional<FavoriteOutcome> favorite; // a newly selected favourite was opened
    // Every change refreshes the UI trace as well.
};

// The reactions to a change of `state.sidebar` from `old`: newly selecting `reclaimable`
// sorts the Libraries and Events tables by reclaimable bytes, largest first; a newly selected
// favourite is opened (of several, the one whose path sorts first as plain text). Call it for
// every change of the selection, those made by openFavorite() included (opening the same
// favourite again is harmless).
SidebarReaction sidebarChanged(WindowState& state, Catalog& catalog, const SidebarSelection& old);

// driveUpdate() carried out: sets `state.updateRequest` (the update sheet opens) or the
// catalogue's status line.
void updateDrive(WindowState& state, Catalog& catalog, const QString& volumeName);

} // namespace SidebarReactions

} // namespace pellimor
