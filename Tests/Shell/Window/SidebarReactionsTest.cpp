// The main window's reactions to its sidebar, on the window's state: opening a favourite, a
// change of the selection and a drive's "update".

#include "Shell/SidebarReactions.h"

#include "Tests/Harness/SmartFilterCatalog.h"

#include <gtest/gtest.h>

using namespace pellimor;
using test::libraryAt;
using test::shown;
using Kind = SidebarItem::Kind;

namespace {

// An empty subclass, so the tests below run as TEST_F on the shared smart-filter catalogue
// harness.
class SidebarReactionsTest : public test::SmartFilterCatalog {};

} // namespace

TEST_F(SidebarReactionsTest, OpeningAFavouriteOnAHiddenBackupDriveShowsIt) {
    // Archive is marked as a backup drive and backups are hidden, so the favourite on it cannot
    // show until opening it turns the hiding off, which the outcome reports.
    w.setDriveRoles({{"Archive", "backup"}});
    hideBackups(true);
    WindowState state;
    state.sidebar = {Kind::all};

    const SidebarReactions::FavoriteOutcome outcome =
        SidebarReactions::openFavorite(state, catalog(), delta.path);
    EXPECT_TRUE(outcome.hideBackupsSwitchedOff);
    // The setting is read with a default of true, so false here proves openFavorite wrote it
    // rather than leaving it unset.
    EXPECT_FALSE(w.env.settings->flag(QStringLiteral("hideBackupDrives"), true));
    // Visible once the setting is off, so the selection keeps its filters.
    EXPECT_EQ(state.sidebar, (SidebarSelection{Kind::all}));
    // Reveal::now means openFavorite sets the selection and shows the inspector itself, with no
    // later call needed.
    EXPECT_EQ(outcome.reveal, SidebarReactions::FavoriteOutcome::Reveal::now);
    EXPECT_EQ(state.selection, delta.path);
    EXPECT_TRUE(state.showInspector);
}

// Each case starts a fresh state with the before selection, opens gamma and expects the after
// selection. A selection that already shows gamma is left as it is; one that hides it is cut down
// to the favourites it already held, or to gamma's favourite alone when it held none.
TEST_F(SidebarReactionsTest, OpeningAFavouriteDropsTheFiltersThatHideIt) {
    struct Case {
        SidebarSelection before;
        SidebarSelection after;
    };
    // A favourite for a different library, so the last case shows an existing favourite surviving
    // while the smart filter next to it goes.
    const SidebarItem other = SidebarItem::favorite(alpha.path);
    const QList<Case> cases = {
        // Visible already: nothing changes.
        {{Kind::damaged}, {Kind::damaged}},
        {{SidebarItem::drive("Media")}, {SidebarItem::drive("Media")}},
        // Hidden: only the favourites stay, or this favourite alone.
        {{SidebarItem::drive("Archive")}, {SidebarItem::favorite(gamma.path)}},
        {{Kind::duplicates, other}, {other}},
    };
    for (const Case& c : cases) {
        WindowState state;
        state.sidebar = c.before;
        SidebarReactions::openFavorite(state, catalog(), gamma.path);
        // The starting selection is streamed so a failure says which case it was.
        EXPECT_EQ(state.sidebar, c.after) << shown(c.before);
        EXPECT_EQ(state.selection, gamma.path);
    }
}

TEST_F(SidebarReactionsTest, OpeningAFavouriteClearsASearchThatMissesItAndLeavesOtherTabs) {
    WindowState state;
    state.changeMode(Mode::events);
    // The typed and the applied search are both set, so state.search shows whether openFavorite
    // cleared them; the empty entry under alpha.path puts alpha in the search's result.
    state.search = state.appliedSearch = QStringLiteral("interview");
    state.searchResult.libraries.insert(alpha.path, {});

    SidebarReactions::FavoriteOutcome outcome = SidebarReactions::openFavorite(state, catalog(), alpha.path);
    EXPECT_FALSE(outcome.searchCleared); // the search holds it
    EXPECT_EQ(state.search, QStringLiteral("interview"));
    EXPECT_TRUE(outcome.modeChanged);
    EXPECT_EQ(state.mode, Mode::browser);
    // Selected only on the next turn, after the tab was rebuilt.
    EXPECT_EQ(outcome.reveal, SidebarReactions::FavoriteOutcome::Reveal::nextTurn);
    // With the reveal deferred nothing is selected yet; the caller has to pass outcome.path to
    // revealFavorite on the next turn, which selects it and shows the inspector.
    EXPECT_EQ(state.selection, std::nullopt);
    SidebarReactions::revealFavorite(state, outcome.path);
    EXPECT_EQ(state.selection, alpha.path);
    EXPECT_TRUE(state.showInspector);

    // The search from the first part is still set, and zeta is not in its result, so this time the
    // search is cleared, and the libraries tab needs no change, so the reveal happens at once.
    state.changeMode(Mode::libraries);
    outcome = SidebarReactions::openFavorite(state, catalog(), zeta.path);
    EXPECT_TRUE(outcome.searchCleared);
    EXPECT_EQ(state.search, QString());
    EXPECT_FALSE(outcome.modeChanged);
    EXPECT_EQ(state.mode, Mode::libraries);
    EXPECT_EQ(outcome.reveal, SidebarReactions::FavoriteOutcome::Reveal::now);
    EXPECT_EQ(state.selection, zeta.path);

    WindowState untouched;
    untouched.sidebar = {Kind::damaged};
    // A path that matches no library: the outcome reveals nothing and neither the sidebar nor the
    // selection moves.
    outcome = SidebarReactions::openFavorite(untouched, catalog(), QStringLiteral("/nowhere/Lib.fcpbundle"));
    EXPECT_EQ(outcome.reveal, SidebarReactions::FavoriteOutcome::Reveal::none);
    EXPECT_EQ(untouched.sidebar, (SidebarSelection{Kind::damaged}));
    EXPECT_EQ(untouched.selection, std::nullopt);
}

TEST_F(SidebarReactionsTest, SelectionChangesSortByReclaimableAndOpenNewFavourites) {
    WindowState state;
    // The old selection is taken before the assignment, because sidebarChanged sees the new one
    // only through state and the old one only through this argument.
    SidebarSelection old = state.sidebar;
    state.sidebar = {Kind::reclaimable};
    // Newly choosing reclaimable sets the library and event sorts to reclaimable with a false flag
    // and reports sortsChanged; projects are expected sorted by modified with a false flag.
    SidebarReactions::SidebarReaction reaction = SidebarReactions::sidebarChanged(state, catalog(), old);
    EXPECT_TRUE(reaction.sortsChanged);
    EXPECT_FALSE(reaction.favorite.has_value());
    EXPECT_EQ(state.librarySort, (SortOrder<LibraryField>{{LibraryField::reclaimable, false}}));
    EXPECT_EQ(state.eventSort, (SortOrder<EventField>{{EventField::reclaimable, false}}));
    EXPECT_EQ(state.projectSort, (SortOrder<ProjectField>{{ProjectField::modified, false}}));

    // Still selected: the user's own sort stays.
    state.librarySort = {{LibraryField::name, true}};
    old = state.sidebar;
    // Reclaimable was already in the old selection, so adding a drive leaves the sort set above
    // untouched.
    state.sidebar = {Kind::reclaimable, SidebarItem::drive("Media")};
    EXPECT_FALSE(SidebarReactions::sidebarChanged(state, catalog(), old).sortsChanged);
    EXPECT_EQ(state.librarySort, (SortOrder<LibraryField>{{LibraryField::name, true}}));

    // Two new favourites: the first by path is opened.
    old = state.sidebar;
    // Zeta comes first in the list, yet alpha is opened, so list order does not decide; the
    // reaction also sets state.selection itself.
    state.sidebar = {SidebarItem::favorite(zeta.path), SidebarItem::favorite(alpha.path)};
    reaction = SidebarReactions::sidebarChanged(state, catalog(), old);
    ASSERT_TRUE(reaction.favorite.has_value());
    EXPECT_EQ(reaction.favorite->path, alpha.path);
    EXPECT_EQ(state.selection, alpha.path);

    // Dropping one opens nothing.
    old = state.sidebar;
    // Removing zeta adds no favourite that was absent before, so the reaction carries none.
    state.sidebar = {SidebarItem::favorite(zeta.path)};
    EXPECT_FALSE(SidebarReactions::sidebarChanged(state, catalog(), old).favorite.has_value());
}

TEST_F(SidebarReactionsTest, UpdatingADriveOpensItsSheetOrSaysThereIsNothing) {
    // Which of these five libraries need updating decides the outcome per drive: Archive has some
    // and Media has none.
    w.setLibraries({alpha, beta, gamma, delta, epsilon});
    WindowState state;
    SidebarReactions::updateDrive(state, catalog(), QStringLiteral("Archive"));
    ASSERT_TRUE(state.updateRequest.has_value());
    const QUuid first = state.updateRequest->id;
    SidebarReactions::updateDrive(state, catalog(), QStringLiteral("Archive"));
    // Each call replaces the request with a new id, so a second update of the same drive is not
    // mistaken for the first.
    EXPECT_NE(state.updateRequest->id, first); // a fresh request each time

    // The old request is cleared first, so the check on Media proves updateDrive made none instead
    // of seeing Archive's.
    state.updateRequest.reset();
    SidebarReactions::updateDrive(state, catalog(), QStringLiteral("Media"));
    EXPECT_FALSE(state.updateRequest.has_value());
    // With nothing to update, the message goes to the catalogue's status instead of opening a
    // sheet.
    EXPECT_EQ(catalog().status(), QStringLiteral("Nothing on Media needs updating."));
}
