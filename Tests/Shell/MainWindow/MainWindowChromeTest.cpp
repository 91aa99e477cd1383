// The controls around the main window's content, offscreen: the toolbar by the window's width,
// its pickers, working-drives button and Scan menu; the tables' double click; the two empty
// states and their buttons; and the status bar's version, paused-scan buttons and summary.

#include "App/AppSettings.h"
#include "Browser/Views/SearchField.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Shell/Views/MainToolbar.h"
#include "Shell/Views/MainWindow.h"
#include "Shell/Views/StatusLine.h"
#include "Tests/Fakes/FakeMainBundle.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"
#include "Widgets/BusySpinner.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace pellimor;
using test::MainWindowHarness;

namespace {

// Turns a menu's actions into one comparable list: separators are skipped and a disabled action
// gets " (off)" after its label, so a single equality checks both the order and which entries are
// enabled, e.g. a greyed refresh entry reads "Refresh Watched Folders (off)".
QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (const QAction* action : actions) {
        if (!action->isSeparator())
            out.append(action->iconText() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    }
    return out;
}

// Returns the first action whose icon text matches, or nullptr when none does; the callers trigger
// the result without a check, so the label must be present in the menu.
QAction* actionNamed(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->iconText() == text)
            return action;
    }
    return nullptr;
}

// Each test gets a fresh harness named "chrome"; the fields keep the seeded records so tests can
// compare against their paths and names.
class MainWindowChromeTest : public ::testing::Test {
protected:
    // Libraries on the plugged drive Media and on Away, a drive that is not plugged in.
    void fill() {
        // plugDrive gives back the mounted drive's path, so Alpha sits on a present drive, while
        // Away is built under the volumes folder without being plugged and stays offline (the
        // double-click test asserts this).
        media = window.plugDrive(QStringLiteral("Media"));
        alpha = test::libraryRecord(QDir(media).filePath(QStringLiteral("Alpha.fcpbundle")),
                                    QStringLiteral("Media"));
        away = test::libraryRecord(QDir(window.volumes).filePath(QStringLiteral("Away/Gone.fcpbundle")),
                                   QStringLiteral("Away"));
        // The catalogue then holds exactly these two libraries, which the status summary later
        // counts as "2 libraries".
        window.catalog().seed({.libraries = QList<LibraryInfo>{alpha, away}});
    }
    // The window is created before the catalogue is seeded and shown after it; the prompt log is
    // cleared last so tests count only the questions their own steps raise.
    void start() {
        window.create();
        fill();
        window.show();
        window.prompts->questions.clear();
    }
    MainToolbar& toolbar() const { return *window.content().toolBar(); }
    StatusLine& status() const { return *window.content().statusLine(); }
    // Looks up a child of the content by object name at any depth; it returns nullptr if no child
    // has that name.
    template <typename T> T* part(const QString& name) const { return window.content().findChild<T*>(name); }
    // Height is held at 900 so only the width changes; draining lets the resize reach the content
    // state before the caller reads winWidth.
    void resizeTo(int width) {
        window.app->mainWindow().resize(width, 900);
        window.drain();
    }

    // A default member initialiser, so every test in the fixture builds its own harness.
    MainWindowHarness window{QStringLiteral("chrome")};
    QString media;
    LibraryInfo alpha;
    LibraryInfo away;
};

TEST_F(MainWindowChromeTest, theToolbarSitsAtTheTopAndFollowsTheWindowsWidthAndTab) {
    start();
    MainWindow& main = window.app->mainWindow();
    ASSERT_EQ(toolbar().parentWidget(), &main);
    EXPECT_EQ(main.toolBarArea(&toolbar()), Qt::TopToolBarArea);
    EXPECT_TRUE(toolbar().isVisible());

    // One row per window width: the style expected on the date and scan buttons, whether the
    // toolbar is in its large form, and the view picker's minimum width.
    struct Case {
        int width;
        Qt::ToolButtonStyle labels;
        bool large;
        int pickerMinimum;
    };
    // The widths fall on either side of two thresholds: at 1100 the toolbar is small with
    // icon-only buttons and no picker minimum; at 1300 it is large but still icon-only, with a 546
    // minimum; at 1600 labels sit beside icons and the minimum is 600.
    const Case cases[] = {
        {1100, Qt::ToolButtonIconOnly, false, 0}, // narrower than both thresholds
        {1300, Qt::ToolButtonIconOnly, true, 546},
        {1600, Qt::ToolButtonTextBesideIcon, true, 600},
    };
    for (const Case& c : cases) {
        // Labels any failure in the loop with the width being checked.
        SCOPED_TRACE(c.width);
        resizeTo(c.width);
        ASSERT_EQ(window.content().state().winWidth, c.width);
        EXPECT_EQ(toolbar().shown().large, c.large);
        EXPECT_EQ(toolbar().viewPicker()->minimumWidth(), c.pickerMinimum);
        // Both buttons are expected to switch label style together at each width.
        for (QToolButton* button : {toolbar().dateButton(), toolbar().scanButton()})
            EXPECT_EQ(button->toolButtonStyle(), c.labels) << button->objectName().toStdString();
    }

    // The view picker and the window's tab are one.
    toolbar().modeAction(Mode::media)->trigger();
    // The mode change travels through the event loop before the state and the picker are read.
    window.drain();
    EXPECT_EQ(window.content().state().mode, Mode::media);
    EXPECT_EQ(toolbar().checkedMode(), Mode::media);
    // The search prompt follows the mode: media mode shows a file-name hint, and events mode falls
    // back to plain "Search".
    EXPECT_EQ(toolbar().searchField()->prompt(), QStringLiteral("File name, e.g. C0006"));
    // The reverse direction: a mode set on the content moves the picker's checked action.
    window.content().setMode(Mode::events);
    window.drain();
    EXPECT_EQ(toolbar().checkedMode(), Mode::events);
    EXPECT_EQ(toolbar().searchField()->prompt(), QStringLiteral("Search"));
}

TEST_F(MainWindowChromeTest, theDatePickerAndWorkingDrivesButtonWriteTheirSettings) {
    start();
    QMenu* dates = toolbar().dateButton()->menu();
    ASSERT_NE(dates, nullptr);
    // Emitted as opening the menu would, because its entries are read right after.
    Q_EMIT dates->aboutToShow();
    EXPECT_EQ(texts(dates->actions()), (QStringList{"Date modified", "Date created"}));
    actionNamed(dates, QStringLiteral("Date created"))->trigger();
    window.drain();
    // The choice is written to the app settings, and the button shows the short form "Created".
    EXPECT_EQ(AppSettings::dateMode(), QStringLiteral("created"));
    EXPECT_EQ(toolbar().dateButton()->text(), QStringLiteral("Created"));

    QToolButton* working = toolbar().workingDrivesButton();
    EXPECT_EQ(working->accessibleName(), QStringLiteral("Working drives only"));
    EXPECT_EQ(working->toolTip(), QStringLiteral("Hide backup drives"));
    // Each click toggles the hide-backups setting; the tooltip changes with it, and the second
    // click sets it back to false.
    working->click();
    window.drain();
    EXPECT_TRUE(AppSettings::hideBackups());
    EXPECT_TRUE(toolbar().shown().workingFilled);
    EXPECT_EQ(working->toolTip(), QStringLiteral("Backup drives hidden. Click to show them"));
    working->click();
    window.drain();
    EXPECT_FALSE(AppSettings::hideBackups());
}

TEST_F(MainWindowChromeTest, theScanMenuFollowsTheCatalogueAndOffersTheDrivesMountedNow) {
    start();
    QMenu* scan = toolbar().scanMenu();
    // No watched folders: nothing to refresh, but a folder can be added.
    EXPECT_EQ(texts(scan->actions()), (QStringList{"Add Folder to Watch…", "Refresh Watched Folders (off)",
                                                   "Scan Entire Drive (slow)…"}));
    // The prompts fake records a folder chooser request rather than showing a dialog.
    actionNamed(scan, QStringLiteral("Add Folder to Watch…"))->trigger();
    window.drain();
    EXPECT_EQ(window.prompts->folderChoices.size(), 1);

    // The drives as mounted when the submenu opens, titled as written.
    const QString tom = window.plugDrive(QStringLiteral("Tom & Jerry"));
    // The root "/" is in the mounted list, yet only two entries appear, so it is left out of the
    // submenu.
    window.env.volumes->setMountedVolumes(QStringList{QStringLiteral("/"), media, tom});
    QMenu* drives = toolbar().entireDriveMenu();
    Q_EMIT drives->aboutToShow();
    ASSERT_EQ(drives->actions().size(), 2);
    EXPECT_EQ(drives->actions().at(0)->text(), QStringLiteral("Media"));
    // The ampersand is doubled in the action text so it is not taken as a shortcut marker; the
    // question title below carries the single form.
    EXPECT_EQ(drives->actions().at(1)->text(), QStringLiteral("Tom && Jerry"));
    // Choosing one asks the whole-drive question; dismissed, nothing runs.
    drives->actions().at(1)->trigger();
    window.drain();
    ASSERT_EQ(window.prompts->questions.size(), 1);
    EXPECT_TRUE(window.prompts->questions.first().title.contains(QStringLiteral("Tom & Jerry")));
    EXPECT_FALSE(window.catalog().isScanning());
    // With nothing mounted the submenu comes up empty, showing it is rebuilt each time it opens.
    window.env.volumes->setMountedVolumes(QStringList{});
    Q_EMIT drives->aboutToShow();
    EXPECT_TRUE(drives->actions().isEmpty());

    // While a scan runs: the menu is off, and Pause and Stop are there until it ends.
    EXPECT_FALSE(toolbar().pauseButton()->isVisibleTo(&toolbar()));
    // isVisibleTo checks visibility relative to the toolbar, so the result does not depend on the
    // window being on screen.
    window.catalog().seed({.scanning = true});
    window.drain();
    EXPECT_FALSE(toolbar().scanButton()->isEnabled());
    EXPECT_TRUE(toolbar().pauseButton()->isVisibleTo(&toolbar()));
    EXPECT_TRUE(toolbar().stopButton()->isVisibleTo(&toolbar()));
    window.catalog().seed({.scanning = false});
    window.drain();
    EXPECT_TRUE(toolbar().scanButton()->isEnabled());
    EXPECT_FALSE(toolbar().stopButton()->isVisibleTo(&toolbar()));
}

TEST_F(MainWindowChromeTest, aDoubleClickHandsTheRowsLibraryToTheOpenerAlsoWhileItsDriveIsAway) {
    start();
    QStringList opened;
    // Collects every path handed to the opener so the test can check it was called exactly once,
    // with the right library.
    window.catalog().setOpener([&](const LibraryInfo& library) { opened.append(library.path); });
    window.content().setMode(Mode::libraries);
    window.drain();
    QTableView* table = window.content().table(Mode::libraries);
    // The row is found by the "Gone" name in the libraries column, and the click lands at the
    // centre of that row's second column.
    const int row = static_cast<int>(window.column(Mode::libraries).indexOf(QStringLiteral("Gone")));
    ASSERT_GE(row, 0);
    ASSERT_FALSE(window.catalog().isOnline(away));
    const QPoint at = table->visualRect(table->model()->index(row, 1)).center();
    // A single click precedes the double click, matching the order a real double click delivers.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    window.drain();
    EXPECT_EQ(opened, QStringList{away.path});
}

TEST_F(MainWindowChromeTest, anEmptyCatalogueOffersTheFolderChooser) {
    // The harness's own start skips the fixture's seeding, so the catalogue is empty and the empty
    // state shows.
    window.start();
    EXPECT_EQ(window.content().content(), MainContent::Content::empty);
    QWidget* page = part<QWidget>(QStringLiteral("emptyState"));
    bool symbol = false;
    // The symbol is found by the accessible name on one of the page's labels.
    for (const QLabel* label : page->findChildren<QLabel*>())
        symbol = symbol || label->accessibleName() == QStringLiteral("film.stack");
    EXPECT_TRUE(symbol);
    part<QPushButton>(QStringLiteral("addFolderToWatch"))->click();
    window.drain();
    ASSERT_EQ(window.prompts->folderChoices.size(), 1);
}

TEST_F(MainWindowChromeTest, theFilteredEmptyStateOffersOneWayOutBySearchOrFilter) {
    start();
    QPushButton* clear = part<QPushButton>(QStringLiteral("clearSearch"));
    QPushButton* everything = part<QPushButton>(QStringLiteral("showEverything"));

    // A search in effect where the filter leaves nothing: "Clear Search" alone, which leaves
    // the filters be.
    window.env.settings->setFlag(QStringLiteral("hideBackupDrives"), true);
    const SidebarSelection duplicates{SidebarItem::Kind::duplicates};
    window.content().setSidebar(duplicates);
    window.content().setMode(Mode::libraries);
    window.content().setSearch(QStringLiteral("nothingcalledthis"));
    // The search is applied asynchronously, so the test waits for the applied text before judging
    // the content.
    ASSERT_TRUE(test::waitUntil(
        [&] { return window.content().state().appliedSearch == QStringLiteral("nothingcalledthis"); }));
    window.drain();
    ASSERT_EQ(window.content().content(), MainContent::Content::filteredEmpty);
    EXPECT_EQ(window.content().contentTitle(), QStringLiteral("No matches"));
    EXPECT_TRUE(clear->isVisibleTo(clear->parentWidget()));
    EXPECT_FALSE(everything->isVisibleTo(everything->parentWidget()));
    EXPECT_EQ(part<QLabel>(QStringLiteral("filteredExplanation"))->text(),
              QStringLiteral("Try fewer words, or open the magnifying glass and turn on All fields."));
    // Clearing the search must leave the duplicates filter and the hidden-backups setting as they
    // were.
    clear->click();
    ASSERT_TRUE(test::waitUntil([&] { return window.content().state().appliedSearch.isEmpty(); }));
    window.drain();
    EXPECT_EQ(toolbar().searchField()->text(), QString());
    EXPECT_EQ(window.content().state().sidebar, duplicates);
    EXPECT_TRUE(AppSettings::hideBackups());

    // Without a search: "Show Everything" alone, which clears the filter and shows backups.
    EXPECT_EQ(window.content().contentTitle(), QStringLiteral("No duplicates"));
    ASSERT_EQ(window.content().content(), MainContent::Content::filteredEmpty);
    EXPECT_FALSE(clear->isVisibleTo(clear->parentWidget()));
    EXPECT_TRUE(everything->isVisibleTo(everything->parentWidget()));
    // Show Everything resets the sidebar to all libraries and turns hiding backups off.
    everything->click();
    window.drain();
    EXPECT_EQ(window.content().state().sidebar, SidebarSelection{SidebarItem::Kind::all});
    EXPECT_FALSE(AppSettings::hideBackups());
}

TEST_F(MainWindowChromeTest, theStatusBarShowsTheVersionCountsAndThePausedScansButtons) {
    // The fake bundle is installed for this test's scope; the label joins its short version and
    // build number as "v1.2 (345)".
    const platform::ScopedServices bundle(
        test::FakeMainBundle::services(std::make_shared<test::FakeMainBundle>(
            QVariantMap{{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "345"}})));
    // A scan paused in the second of two locations, from an earlier run.
    {
        // A separate catalogue writes the job file in an inner scope before the window starts, so
        // start finds a paused job on disk. rootIndex 1 is the second of two roots, giving
        // "/Volumes/Second" in the tooltip and "2 of 2 locations" in the menu.
        const std::unique_ptr<Catalog> earlier = window.env.makeCatalog();
        ScanJob job;
        job.roots = {QStringLiteral("/Volumes/First"), QStringLiteral("/Volumes/Second")};
        job.rootIndex = 1;
        earlier->scanHost()->job() = job;
        CatalogSeeding::writeJob(*earlier);
    }
    start();
    const QLabel* version = part<QLabel>(QStringLiteral("statusVersion"));
    EXPECT_EQ(version->text(), QStringLiteral("v1.2 (345)"));
    EXPECT_TRUE(version->isVisibleTo(&status()));
    EXPECT_EQ(status().summary(), QStringLiteral("2 libraries · 2 projects · 2 KB"));
    // A status far longer than the bar wraps and is shortened at its end; the summary stays whole.
    const QString longStatus = QStringLiteral("Searching ") + QString(400, u'x') + QStringLiteral(" end");
    // The narrower window together with a 400-character status forces the shortening.
    resizeTo(1250);
    window.catalog().setStatus(longStatus);
    window.drain();
    const QLabel* summary = part<QLabel>(QStringLiteral("statusSummary"));
    // The summary label is never squeezed below its size hint, however long the status is.
    EXPECT_GE(summary->width(), summary->sizeHint().width());
    const QString shown = status().shownStatus();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Searching"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
    EXPECT_LT(shown.size(), longStatus.size());

    QPushButton* resume = part<QPushButton>(QStringLiteral("statusResume"));
    QPushButton* discard = part<QPushButton>(QStringLiteral("statusDiscard"));
    ASSERT_TRUE(window.catalog().pausedJob().has_value());
    EXPECT_TRUE(resume->isVisibleTo(&status()));
    EXPECT_TRUE(discard->isVisibleTo(&status()));
    EXPECT_EQ(resume->toolTip(), QStringLiteral("Carry on the interrupted scan of /Volumes/Second"));
    EXPECT_EQ(texts(toolbar().scanMenu()->actions()).value(1),
              QStringLiteral("Resume Paused Scan (2 of 2 locations)"));

    // Another scan runs: neither button; its count once a total is known.
    window.catalog().seed({.scanning = true});
    // A progress of 0 of 0 has no total, so the progress text stays empty while the spinner shows.
    window.catalog().seed({.progress = std::optional<Catalog::Progress>(Catalog::Progress{0, 0})});
    window.drain();
    EXPECT_FALSE(resume->isVisibleTo(&status()));
    EXPECT_FALSE(discard->isVisibleTo(&status()));
    EXPECT_TRUE(part<BusySpinner>(QStringLiteral("busySpinner"))->isVisibleTo(&status()));
    EXPECT_EQ(status().progressText(), QString());
    // With a total of 10 the text reads "3/10 libraries", though it is redrawn only when the
    // scheduler next runs, hence the wait.
    window.catalog().seed({.progress = std::optional<Catalog::Progress>(Catalog::Progress{3, 10})});
    // Drawn at the scheduler's pace while a scan runs.
    EXPECT_TRUE(test::waitUntil([&] { return status().progressText() == QStringLiteral("3/10 libraries"); },
                                "the progress drawn"));
    // Progress is cleared before scanning stops, so the spinner check sees both ended.
    window.catalog().seed({.progress = std::optional<Catalog::Progress>(std::nullopt)});
    window.catalog().seed({.scanning = false});
    window.drain();
    EXPECT_FALSE(part<BusySpinner>(QStringLiteral("busySpinner"))->isVisibleTo(&status()));

    // "Discard" forgets the job and keeps the catalogue.
    const QString jobFile = QDir(window.env.dataDir).filePath(QStringLiteral("scanjob.json"));
    // The job file lives in the data folder under the name scanjob.json.
    ASSERT_TRUE(QFile::exists(jobFile));
    discard->click();
    window.drain();
    EXPECT_FALSE(QFile::exists(jobFile));
    EXPECT_FALSE(window.catalog().pausedJob().has_value());
    EXPECT_EQ(window.catalog().libraries().size(), 2);
    EXPECT_FALSE(resume->isVisibleTo(&status()));
    // Without a paused job the resume entry is gone, leaving the scan menu's three entries.
    EXPECT_EQ(texts(toolbar().scanMenu()->actions()).size(), 3);
}

TEST_F(MainWindowChromeTest, withoutABuildNumberThereIsNoVersionLabel) {
    // Only the short version is present here; with no build number the version label stays hidden.
    const platform::ScopedServices bundle(test::FakeMainBundle::services(
        std::make_shared<test::FakeMainBundle>(QVariantMap{{"CFBundleShortVersionString", "1.2"}})));
    start();
    EXPECT_FALSE(part<QLabel>(QStringLiteral("statusVersion"))->isVisibleTo(&status()));
}

} // namespace
