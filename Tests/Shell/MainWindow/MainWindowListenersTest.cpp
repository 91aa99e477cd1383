// The main window's reactions, offscreen: menu notifications, the selection and the details
// column, the content rules, the two questions and the folder chooser (answered by scripted
// prompts), sorting by a header, the sheets' stand-ins and the media list being replaced.

#include "App/AppAction.h"
#include "Browser/Views/BrowserView.h"
#include "Catalogue/Logs/UITrace.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Shell/Views/DetailsPanel.h"
#include "Shell/Views/MainToolbar.h"
#include "Shell/Views/StatusLine.h"
#include "Sidebar/Views/SidebarModel.h"
#include "Sidebar/Views/SidebarView.h"
#include "Tests/Fakes/VirtualClock.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace pellimor;
using test::MainWindowHarness;
using test::ScriptedPrompts;
using test::TestEnv;

namespace {

// A window over three catalogued libraries that are not on disk: two on the drive Media (one
// of them twice over, as copies with one identifier) and one on Archive. The refresh question
// of the filled catalogue is dismissed.
class MainWindowListenersTest : public ::testing::Test {
protected:
    // The drives are plugged before the records are built so each library path lies under its
    // drive's folder; the libraries themselves are never written there. The catalogue is seeded
    // before the window is shown, so the first drawing already has all three.
    void SetUp() override {
        window.create();
        media = window.plugDrive(QStringLiteral("Media"));
        archive = window.plugDrive(QStringLiteral("Archive"));
        alpha = test::libraryRecord(QDir(media).filePath(QStringLiteral("Alpha.fcpbundle")),
                                    QStringLiteral("Media"));
        // Beta alone is given "Interviews", which later shows up as the middle part of its project
        // row's identifier.
        beta = test::libraryRecord(QDir(media).filePath(QStringLiteral("Beta.fcpbundle")),
                                   QStringLiteral("Media"), QStringLiteral("Interviews"));
        old = test::libraryRecord(QDir(archive).filePath(QStringLiteral("Old.fcpbundle")),
                                  QStringLiteral("Archive"));
        // Only the libraries field of the seed is set, so this replaces the catalogue's library
        // list and nothing else.
        window.catalog().seed({.libraries = QList<LibraryInfo>{alpha, beta, old}});
        window.show();
        // Emptied after show, so any test that counts questions sees only the ones it causes
        // itself.
        window.prompts->questions.clear();
    }

    // Selects through the table view, as a click would, then drains so the window has reacted to
    // the new selection before the caller asserts.
    void selectRow(Mode mode, int row) {
        window.content().table(mode)->selectRow(row);
        window.drain();
    }

    // The harness owns the window, the scripted prompts and the settings; the fields below keep
    // the drive folders and records so tests can compare against them.
    MainWindowHarness window{QStringLiteral("listeners")};
    QString media;
    QString archive;
    LibraryInfo alpha;
    LibraryInfo beta;
    LibraryInfo old;
};

TEST_F(MainWindowListenersTest, setModeSwitchesTabsAndClearsTheSelection) {
    // The argument is the tab's shown text; the window applies it before post returns, so the
    // toolbar can be checked at once.
    window.post(AppAction::setMode(), QStringLiteral("Events"));
    EXPECT_EQ(window.content().toolBar()->checkedMode(), Mode::events);
    EXPECT_TRUE(UITrace::shared().snapshot().contains(QStringLiteral("tab=Events")));

    // A selection is made first so the next switch can show that changing tab drops it and hides
    // the details column.
    selectRow(Mode::events, 0);
    ASSERT_TRUE(window.content().state().selection.has_value());
    EXPECT_TRUE(window.content().detailsPanel()->isVisible());

    window.post(AppAction::setMode(), QStringLiteral("Plug-ins"));
    EXPECT_EQ(window.content().state().mode, Mode::plugins);
    EXPECT_EQ(window.page(), QStringLiteral("pluginsPage"));
    EXPECT_FALSE(window.content().state().selection.has_value());
    EXPECT_FALSE(window.content().detailsPanel()->isVisible());

    // Not the raw value of a tab, or no text at all: nothing happens.
    window.post(AppAction::setMode(), QStringLiteral("Plugins"));
    // With no argument at all the action is ignored too, so the mode set by the last valid post
    // stays.
    window.post(AppAction::setMode());
    EXPECT_EQ(window.content().state().mode, Mode::plugins);

    // Picking a tab in the toolbar is the same as the menu.
    window.content().toolBar()->modeAction(Mode::compare)->trigger();
    window.drain();
    EXPECT_EQ(window.content().state().mode, Mode::compare);
    EXPECT_EQ(window.page(), QStringLiteral("comparePage"));
}

TEST_F(MainWindowListenersTest, selectingARowOpensItsLibraryInTheDetailsAndClosingClearsIt) {
    window.post(AppAction::setMode(), QStringLiteral("Projects"));
    // The row is found by the library name in column 2 of the projects table; indexOf gives -1
    // when no row has it, hence the assertion that follows.
    const int betaRow = static_cast<int>(window.column(Mode::projects, 2).indexOf(QStringLiteral("Beta")));
    ASSERT_GE(betaRow, 0);
    selectRow(Mode::projects, betaRow);

    // A project row's identifier joins library path, event and project with "|": here beta.path,
    // "Interviews" and "Main Edit".
    EXPECT_EQ(window.content().state().selection, beta.path + QStringLiteral("|Interviews|Main Edit"));
    DetailsPanel* panel = window.content().detailsPanel();
    ASSERT_TRUE(panel->isVisible());
    // The panel's text starts with the library name on its own line, and the selected project is
    // listed with "(focused)" after it.
    const QString shown = panel->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Beta\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\nMain Edit (focused)"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(beta.path));

    // A row whose library is no longer catalogued leaves the details column saying so.
    window.content().setSelection(QStringLiteral("/nowhere/Gone.fcpbundle|Day 1|Cut"));
    EXPECT_EQ(panel->shownText(), QStringLiteral("No Selection\nSelect a library to see details."));

    // Selected again so the close button has something to clear.
    selectRow(Mode::projects, betaRow);
    auto* close = panel->findChild<QToolButton*>(QStringLiteral("detailsClose"));
    ASSERT_NE(close, nullptr);
    close->click();
    window.drain();
    EXPECT_FALSE(window.content().state().selection.has_value());
    EXPECT_FALSE(panel->isVisible());
    // Closing clears the table's own selection model too, not only the window's state, so the row
    // no longer looks selected.
    EXPECT_TRUE(window.content().table(Mode::projects)->selectionModel()->selectedRows().isEmpty());
}

TEST_F(MainWindowListenersTest, headerClickReplacesTheSortOrder) {
    window.post(AppAction::setMode(), QStringLiteral("Libraries"));
    QHeaderView* header = window.content().table(Mode::libraries)->horizontalHeader();
    // Largest first, then by name (column 0): ascending, and again: descending.
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Emitting the signal stands in for a click on the first header section; the first click on a
    // new column sorts it ascending.
    Q_EMIT header->sectionClicked(0);
    window.drain();
    EXPECT_EQ(window.column(Mode::libraries), (QStringList{"Alpha", "Beta", "Old"}));
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    Q_EMIT header->sectionClicked(0);
    window.drain();
    // A second click on the same column turns the order round.
    EXPECT_EQ(window.column(Mode::libraries), (QStringList{"Old", "Beta", "Alpha"}));
    // The click replaced the sort rather than adding a key to it: one key is left, not a name key
    // on top of the initial size order.
    EXPECT_EQ(window.content().state().librarySort.size(), 1);
}

TEST_F(MainWindowListenersTest, sidebarSelectionFiltersAndFallsBackToTheRightState) {
    window.post(AppAction::setMode(), QStringLiteral("Libraries"));
    SidebarView* sidebar = window.content().sidebarView();
    // Maps a sidebar item to its index in the sidebar's model; the index is invalid when the model
    // has no such row.
    const auto row = [sidebar](const SidebarItem& item) { return sidebar->sidebarModel().indexOf(item); };
    ASSERT_TRUE(row(SidebarItem::drive(QStringLiteral("Archive"))).isValid());

    // Picking a drive in the list filters by it and traces it.
    sidebar->clearSelection();
    sidebar->selectionModel()->select(row(SidebarItem::drive(QStringLiteral("Media"))),
                                      QItemSelectionModel::Select);
    window.drain();
    EXPECT_EQ(window.content().state().sidebar,
              SidebarSelection{SidebarItem::drive(QStringLiteral("Media"))});
    // Old is missing because it sits on Archive; only Media's two libraries pass the filter.
    EXPECT_EQ(window.sortedColumn(Mode::libraries), (QStringList{"Alpha", "Beta"}));
    EXPECT_TRUE(UITrace::shared().snapshot().contains(QStringLiteral("sidebar=1 drives")));

    // A smart filter that leaves nothing: the filtered-empty state, and its way out.
    window.content().setSidebar({SidebarItem::Kind::duplicates});
    EXPECT_EQ(window.content().content(), MainContent::Content::filteredEmpty);
    EXPECT_EQ(window.content().contentTitle(), QStringLiteral("No duplicates"));
    window.content().findChild<QPushButton*>(QStringLiteral("showEverything"))->click();
    window.drain();
    // The button resets the sidebar to All, which brings the normal tab back.
    EXPECT_EQ(window.content().state().sidebar, SidebarSelection{SidebarItem::Kind::all});
    EXPECT_EQ(window.content().content(), MainContent::Content::tab);
    // The sidebar view follows the state: its All row becomes selected.
    EXPECT_TRUE(sidebar->selectionModel()->isSelected(row(SidebarItem(SidebarItem::Kind::all))));
}

TEST_F(MainWindowListenersTest, hiddenBackupDriveNoticeReplacesEveryTabUntilBackupsAreShown) {
    // Archive is marked as a backup drive, and the setting below hides backup drives, while the
    // sidebar points at Archive.
    window.catalog().setBackup(true, std::nullopt, QStringLiteral("Archive"));
    window.env.settings->setFlag(QStringLiteral("hideBackupDrives"), true);
    window.content().setSidebar({SidebarItem::drive(QStringLiteral("Archive"))});
    // Every mode is tried, since the notice must take the place of whichever tab is active.
    for (const Mode mode : allModes()) {
        window.content().setMode(mode);
        EXPECT_EQ(window.content().content(), MainContent::Content::hiddenBackup)
            << rawValue(mode).toStdString();
    }
    EXPECT_EQ(window.content().contentTitle(), QStringLiteral("“Archive” is a backup drive"));
    EXPECT_EQ(window.page(), QStringLiteral("hiddenBackupNotice"));

    // Libraries is chosen before the click so the table checked at the end is the libraries one.
    window.content().setMode(Mode::libraries);
    window.content().findChild<QPushButton*>(QStringLiteral("showBackupDrives"))->click();
    window.drain();
    // The stored flag is read with true as its default, so false here means the button really
    // stored false.
    EXPECT_FALSE(window.env.settings->flag(QStringLiteral("hideBackupDrives"), true));
    EXPECT_EQ(window.content().content(), MainContent::Content::tab);
    // The sidebar still points at Archive, so the now-visible table holds only Old.
    EXPECT_EQ(window.column(Mode::libraries), QStringList{"Old"});
}

TEST_F(MainWindowListenersTest, emptyCatalogueShowsTheEmptyStateWhateverTheTab) {
    // An empty list replaces the three libraries; the drain lets the window draw the change before
    // the modes are stepped through.
    window.catalog().seed({.libraries = QList<LibraryInfo>{}});
    window.drain();
    for (const Mode mode : allModes()) {
        window.content().setMode(mode);
        EXPECT_EQ(window.content().content(), MainContent::Content::empty) << rawValue(mode).toStdString();
        EXPECT_EQ(window.page(), QStringLiteral("emptyState"));
    }
    EXPECT_EQ(window.content().contentTitle(), QStringLiteral("No libraries yet"));
}

// The whole-drive question by its answer: only "Scan Entire Drive" scans, and the drive does
// not become a watched folder.
TEST_F(MainWindowListenersTest, wholeDriveQuestionScansOnlyWhenConfirmed) {
    // A new drive with a library two folders deep, which can only be found by walking the whole
    // drive.
    const QString drive = window.plugDrive(QStringLiteral("Footage"));
    const QString found =
        test::writeLibrary(QDir(drive).filePath(QStringLiteral("Deep/Down")), QStringLiteral("Found"));
    // Three passes: the question dismissed with no answer, answered Cancel, and answered Scan
    // Entire Drive.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("Cancel")),
          std::optional<QString>(QStringLiteral("Scan Entire Drive"))}) {
        SCOPED_TRACE(answer.value_or(QStringLiteral("dismissed")).toStdString());
        // Reset on every pass so each pass's question count is exactly one, and the next scripted
        // answer is the pass's own.
        window.prompts->questions.clear();
        window.prompts->answers = {answer};
        window.post(AppAction::scanEntireDrive(), drive);

        ASSERT_EQ(window.prompts->questions.size(), 1);
        const ScriptedPrompts::Question& question = window.prompts->questions.first();
        EXPECT_EQ(question.title, QStringLiteral("Scan all of Footage?"));
        EXPECT_EQ(question.message,
                  QStringLiteral(
                      "This looks through every folder, so a large drive can take hours (a NAS even "
                      "longer). Watching specific folders is much faster. You can stop it at any time."));
        EXPECT_EQ(ScriptedPrompts::titles(question), (QStringList{"Scan Entire Drive", "Cancel (cancel)"}));
        // Once the question has been answered, in any way, the window no longer holds the drive as
        // pending.
        EXPECT_FALSE(window.content().state().pendingDrive.has_value());
        ASSERT_TRUE(window.scanned());

        bool catalogued = false;
        for (const LibraryInfo& library : window.catalog().libraries())
            catalogued = catalogued || library.path == found;
        // Comparing the optional with a string is true only when it holds that string, so the
        // dismissed and Cancel passes must leave Found uncatalogued.
        EXPECT_EQ(catalogued, answer == QStringLiteral("Scan Entire Drive"));
        // Checked in every pass, including the confirmed one: a whole-drive scan adds no watched
        // folder.
        EXPECT_TRUE(window.catalog().roots().isEmpty());
    }
}

TEST_F(MainWindowListenersTest, folderChooserWatchesEveryChosenFolder) {
    const QString first = TestEnv::freshDir(QStringLiteral("chosen-one"));
    const QString second = TestEnv::freshDir(QStringLiteral("chosen-two"));
    const QString one = test::writeLibrary(first, QStringLiteral("One"));
    const QString two = test::writeLibrary(second, QStringLiteral("Two"));

    // Cancelled: nothing starts.
    window.post(AppAction::addWatchFolder());
    ASSERT_EQ(window.prompts->folderChoices.size(), 1);
    EXPECT_FALSE(window.catalog().isScanning());

    // The next chooser returns both folders at once.
    window.prompts->folders = {QStringList{first, second}};
    window.post(AppAction::addWatchFolder());
    ASSERT_EQ(window.prompts->folderChoices.size(), 2);
    const ScriptedPrompts::FolderChoice& choice = window.prompts->folderChoices.last();
    EXPECT_EQ(choice.start, VolumesRoot::root());
    EXPECT_EQ(choice.button, QStringLiteral("Watch"));
    EXPECT_EQ(choice.message,
              QStringLiteral("Choose the folder(s) where your Final Cut Pro libraries live. They "
                             "are re-checked automatically."));
    ASSERT_TRUE(window.scanned());

    QStringList roots;
    for (const ScanRoot& root : window.catalog().roots())
        roots.append(root.path);
    // Both chosen folders become watched folders, in the order they were chosen.
    EXPECT_EQ(roots, (QStringList{first, second}));
    QStringList paths;
    for (const LibraryInfo& library : window.catalog().libraries())
        paths.append(library.path);
    EXPECT_TRUE(paths.contains(one));
    EXPECT_TRUE(paths.contains(two));
}

TEST_F(MainWindowListenersTest, sheetRequestsShowTheirSheetOnceAndAreCleared) {
    // The sheets (free up space, missing files, update) open over the main window
    // without waiting; the test closes each in turn with its "Close" button.
    const auto openSheets = [&] {
        // Looks through all dialogs under the top-level window and keeps the visible ones, since
        // closed sheets may remain as hidden children.
        QList<QDialog*> open;
        for (QDialog* dialog : window.content().window()->findChildren<QDialog*>())
            if (dialog->isVisible())
                open.append(dialog);
        return open;
    };
    const auto sheetTitle = [](QDialog* dialog) {
        const auto* title = dialog->findChild<QLabel*>(QStringLiteral("sheetTitle"));
        // An empty string when the dialog has no title label, so a wrong dialog fails the
        // comparison instead of crashing.
        return title ? title->text() : QString();
    };
    const auto closeTheSheet = [&] {
        const QList<QDialog*> open = openSheets();
        // An ASSERT inside the lambda returns from the lambda only; the test goes on and later
        // checks report the failure.
        ASSERT_EQ(open.size(), 1);
        for (QPushButton* button : open[0]->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Close")) {
                button->click();
                break;
            }
        window.drain();
    };

    // Requested in the order cleanup, update, missing, while the sheets appear below as cleanup,
    // missing, update, so the display order does not follow the order of the requests.
    window.content().requestCleanup(alpha);
    window.content().requestUpdate({alpha, beta});
    window.content().requestMissing({beta});
    // The request is recorded at once, before any drain.
    EXPECT_TRUE(window.content().state().cleanupLib.has_value());
    window.drain();

    // One sheet at a time; its request stays set until it closes, and the others wait.
    QList<QDialog*> open = openSheets();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheetTitle(open[0]), QStringLiteral("Free up space in “Alpha”"));
    EXPECT_TRUE(window.content().state().cleanupLib.has_value());
    EXPECT_TRUE(window.content().state().missingRequest.has_value());
    EXPECT_TRUE(window.content().state().updateRequest.has_value());
    closeTheSheet();
    EXPECT_FALSE(window.content().state().cleanupLib.has_value());

    open = openSheets();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(sheetTitle(open[0]), QStringLiteral("Missing files"));
    closeTheSheet();
    EXPECT_FALSE(window.content().state().missingRequest.has_value());

    open = openSheets();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheetTitle(open[0]), QStringLiteral("Update libraries for Final Cut Pro ?"));
    closeTheSheet();
    EXPECT_FALSE(window.content().state().updateRequest.has_value());
    EXPECT_TRUE(openSheets().isEmpty());

    // A request made while a sheet is open replaces the waiting one, and is shown after it.
    window.content().requestCleanup(alpha);
    window.drain();
    window.content().requestCleanup(beta);
    window.drain();
    ASSERT_EQ(openSheets().size(), 1);
    EXPECT_EQ(sheetTitle(openSheets()[0]), QStringLiteral("Free up space in “Alpha”"));
    // The state already holds Beta's waiting request while Alpha's sheet is still on screen.
    EXPECT_EQ(window.content().state().cleanupLib, beta);
    closeTheSheet();
    ASSERT_EQ(openSheets().size(), 1);
    EXPECT_EQ(sheetTitle(openSheets()[0]), QStringLiteral("Free up space in “Beta”"));
    closeTheSheet();
    EXPECT_FALSE(window.content().state().cleanupLib.has_value());
    EXPECT_TRUE(openSheets().isEmpty());

    // A drive with nothing to update opens no sheet and says so on the status line.
    window.content().updateDrive(QStringLiteral("Media"));
    window.drain();
    EXPECT_TRUE(openSheets().isEmpty());
    EXPECT_EQ(window.content().statusLine()->statusText(),
              QStringLiteral("Nothing on Media needs updating."));
}

TEST_F(MainWindowListenersTest, revealRowScrollsTheLibrariesTableAndTheBrowserAfterTheDelay) {
    QList<LibraryInfo> many;
    // Names are padded to two digits ("Lib 00" to "Lib 79"), so "Lib 40" matches exactly one row
    // and names sort in their numeric order.
    for (int i = 0; i < 80; ++i)
        many.append(test::libraryRecord(
            QDir(media).filePath(QStringLiteral("Lib %1.fcpbundle").arg(i, 2, 10, QChar(u'0'))),
            QStringLiteral("Media")));
    window.catalog().seed({.libraries = many});
    window.drain();
    // Started after the seed and drain, so from here on the reveal delay runs only when the test
    // advances this clock.
    test::ScopedVirtualClock clock;

    // The row is brought to the middle of the view, a quarter second after the request.
    for (const Mode mode : {Mode::libraries, Mode::browser}) {
        window.content().setMode(mode);
        window.drain();
        // The libraries tab uses the content's table, the browser its own view; the cast gives
        // both branches one type.
        QAbstractItemView* view = mode == Mode::libraries
                                      ? static_cast<QAbstractItemView*>(window.content().table(mode))
                                      : window.content().browserView()->table();
        // Starting from the top makes any later scrolling come from the reveal alone.
        view->scrollToTop();
        ASSERT_EQ(view->verticalScrollBar()->value(), 0) << rawValue(mode).toStdString();

        window.post(AppAction::revealRow(), many[40].path);
        // Right after the request nothing has moved yet: the scroll waits for the delay.
        EXPECT_EQ(view->verticalScrollBar()->value(), 0) << rawValue(mode).toStdString();
        clock->advance(std::chrono::milliseconds(250));
        // Searches column 0 for the shown name, stopping at the first exact match.
        const QModelIndexList rows = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                          QStringLiteral("Lib 40"), 1, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << rawValue(mode).toStdString();
        const QRect shown = view->visualRect(rows.first());
        // A table scrolls by whole rows, so "the middle" is within a row or two of it; a row
        // merely scrolled into view would sit at an edge, half the view away.
        EXPECT_LE(std::abs(shown.center().y() - view->viewport()->height() / 2), 2 * shown.height())
            << rawValue(mode).toStdString();
    }
}

TEST_F(MainWindowListenersTest, replacedMediaListClearsAMediaRowSelectionOnly) {
    // Stores a media list of the given length for Alpha, reloads it, and waits, because loading
    // finishes on its own time, until the catalogue holds that many entries.
    const auto publish = [&](int files) {
        QList<MediaEntry> entries;
        for (int i = 0; i < files; ++i)
            entries.append(MediaEntry{QStringLiteral("C%1.mp4").arg(i), 10, QStringLiteral("Day 1")});
        window.catalog().scanHost()->saveMedia(entries, alpha.path);
        window.catalog().loadAllMedia();
        // As in any lambda, a failed ASSERT here ends only the lambda, not the test.
        ASSERT_TRUE(test::waitUntil([&] { return window.catalog().media().size() == files; }));
        window.drain();
    };

    // A library row names a path: a new media list leaves it alone.
    window.content().setMode(Mode::libraries);
    // A library row's identifier is the library path alone.
    window.content().setSelection(alpha.path);
    publish(1);
    EXPECT_EQ(window.content().state().selection, alpha.path);

    // A media row names a position in the list: after a new list it would name another file.
    window.content().setMode(Mode::media);
    // A media row's identifier is its position in the list, here the first entry.
    window.content().setSelection(QStringLiteral("0"));
    ASSERT_TRUE(window.content().detailsPanel()->isVisible());
    // Two entries replace the one-entry list, so position "0" now refers to a list that was
    // rebuilt.
    publish(2);
    EXPECT_FALSE(window.content().state().selection.has_value());
    EXPECT_FALSE(window.content().detailsPanel()->isVisible());
}

} // namespace
