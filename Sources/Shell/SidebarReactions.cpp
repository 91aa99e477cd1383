/*
 * Carries out the sidebar's reactions by changing WindowState directly and reporting, in the
 * returned structs, what the window must still do. sidebarChanged() compares the new selection
 * with the old one. It replaces the sorts when reclaimable becomes selected, and it passes the
 * first newly added favourite to openFavorite(). openFavorite() may in turn rewrite the
 * hide-backups setting, state.sidebar, the search field and the mode. updateDrive() passes
 * SidebarFilter's decision to either the window state or the catalogue.
 */
#include "Shell/SidebarReactions.h"

#include "App/AppSettings.h"
#include "Browser/SearchQuery.h"
#include "Catalogue/Store/Catalog.h"
#include "Sidebar/SidebarFilter.h"
#include "Support/Text.h"

#include <algorithm>

namespace pellimor::SidebarReactions {

using SidebarFilter::visibleLibraries;

FavoriteOutcome openFavorite(WindowState& state, Catalog& catalog, const QString& path) {
    FavoriteOutcome outcome;
    const QList<LibraryInfo>& libraries = catalog.libraries();
    // Lookup by exact path; an uncatalogued path returns the default outcome, with reveal none and
    // an empty path.
    const auto found = std::find_if(libraries.cbegin(), libraries.cend(),
                                    [&](const LibraryInfo& library) { return library.path == path; });
    if (found == libraries.cend())
        return outcome;
    const LibraryInfo library = *found;
    outcome.path = path;

    // Written before the lists are looked at, so the library counts as shown below.
    if (AppSettings::hideBackups() && catalog.isBackupDrive(library)) {
        AppSettings::setHideBackups(false);
        outcome.hideBackupsSwitchedOff = true;
    }

    const QList<LibraryInfo> visible = visibleLibraries(catalog, state.sidebar);
    const bool isVisible = std::any_of(visible.cbegin(), visible.cend(),
                                       [&](const LibraryInfo& shown) { return shown.path == path; });
    if (!isVisible) {
        SidebarSelection favorites;
        for (const SidebarItem& item : std::as_const(state.sidebar)) {
            if (item.kind == SidebarItem::Kind::favorite)
                favorites.insert(item);
        }
        if (favorites.isEmpty())
            favorites.insert(SidebarItem::favorite(path));
        state.sidebar = favorites;
    }

    // Only an active applied search that lacks the library counts; an already empty search field
    // is left alone and searchCleared stays false.
    if (SearchQuery(state.appliedSearch).isActive() && !state.searchResult.libraries.contains(path)) {
        if (!state.search.isEmpty()) {
            state.search.clear();
            outcome.searchCleared = true;
        }
    }

    // Browser and Libraries select the row in place; any other tab is switched to Browser, and the
    // selection waits for revealFavorite().
    if (state.mode != Mode::browser && state.mode != Mode::libraries) {
        outcome.modeChanged = state.changeMode(Mode::browser);
        outcome.reveal = FavoriteOutcome::Reveal::nextTurn;
    } else {
        state.changeSelection(path);
        outcome.reveal = FavoriteOutcome::Reveal::now;
    }
    return outcome;
}

void revealFavorite(WindowState& state, const QString& path) {
    state.changeSelection(path);
}

SidebarReaction sidebarChanged(WindowState& state, Catalog& catalog, const SidebarSelection& old) {
    SidebarReaction reaction;
    const SidebarItem reclaimable(SidebarItem::Kind::reclaimable);
    // Only the move into reclaimable replaces the sorts, so a re-sort made while it stays selected
    // survives later changes.
    if (state.sidebar.contains(reclaimable) && !old.contains(reclaimable)) {
        // Each table gets a single sort key, replacing any earlier multi-column sort.
        state.librarySort = {{LibraryField::reclaimable, false}};
        state.eventSort = {{EventField::reclaimable, false}};
        reaction.sortsChanged = true;
    }

    // A set has no order; of several new favourites the first by path, so the same change
    // always opens the same one.
    std::optional<QString> first;
    for (const SidebarItem& item : std::as_const(state.sidebar)) {
        if (item.kind != SidebarItem::Kind::favorite || old.contains(item))
            continue;
        // Plain code-point order: "/Volumes/B" sorts before "/Volumes/a", because 'B' is 0x42 and
        // 'a' is 0x61.
        if (!first || TextCompare::codePointLess(item.payload, *first))
            first = item.payload;
    }
    if (first)
        reaction.favorite = openFavorite(state, catalog, *first);
    return reaction;
}

void updateDrive(WindowState& state, Catalog& catalog, const QString& volumeName) {
    SidebarFilter::DriveUpdate update = SidebarFilter::driveUpdate(catalog, volumeName);
    // A request takes precedence over a status; with neither, nothing changes.
    if (update.request)
        state.updateRequest = std::move(update.request);
    else if (update.status)
        catalog.setStatus(*update.status);
}

} // namespace pellimor::SidebarReactions
