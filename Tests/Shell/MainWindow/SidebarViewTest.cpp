// The sidebar in the main window, offscreen: its buttons clicked where they are drawn ("Select
// all", the role pill, rescan, refresh, remove), favourites clicked and double-clicked, tips,
// the sections' stored open states, the drive menu and the eject from its confirmation (answered
// by scripted prompts) to its report, with a scripted ejector.

#include "Sidebar/Views/SidebarView.h"

#include "App/AppSettings.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Sidebar/Views/SidebarModel.h"
#include "Support/Numbers.h"
#include "Tests/Fakes/FakeEjector.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace pellimor;
using Answer = platform::Ejector::Answer;
using Part = SidebarDelegate::Part;
using Section = SidebarSection::Kind;
using test::FakeEjector;
using test::MainWindowHarness;
using test::ScriptedPrompts;

namespace {

// A window over libraries on two working drives (Studio and Field, plugged in), a backup drive
// (Archive, plugged in), a drive that is not plugged in (Away) and the start-up disk, with one
// favourite and one watched folder, and a scripted ejector.
class SidebarViewTest : public ::testing::Test {
protected:
    // Plugs the three drives before seeding so their library paths sit on mounted folders, while
    // Away is never plugged, so its library reads as not connected. Prompts are cleared after show
    // so each test starts with no questions or notes, whatever showing the window asked. The
    // 900-pixel height gives the list room, though clicks still scroll first.
    void SetUp() override {
        window.create();
        studio = window.plugDrive(QStringLiteral("Studio"));
        field = window.plugDrive(QStringLiteral("Field"));
        archive = window.plugDrive(QStringLiteral("Archive"));
        // Kept as a member because tests use its path for the favourite and for the Studio role
        // checks.
        alpha = test::libraryRecord(QDir(studio).filePath(QStringLiteral("Alpha.fcpbundle")),
                                    QStringLiteral("Studio"));
        // Only this library's folder is made on disk; the others exist as catalogue records.
        QDir().mkpath(alpha.path);
        window.catalog().seed(
            {.libraries = QList<LibraryInfo>{
                 alpha,
                 test::libraryRecord(QDir(field).filePath(QStringLiteral("Beta.fcpbundle")),
                                     QStringLiteral("Field")),
                 test::libraryRecord(QDir(archive).filePath(QStringLiteral("Old.fcpbundle")),
                                     QStringLiteral("Archive")),
                 test::libraryRecord(QDir(window.volumes).filePath(QStringLiteral("Away/Gone.fcpbundle")),
                                     QStringLiteral("Away")),
                 test::libraryRecord(QStringLiteral("/Users/ann/Movies/Home.fcpbundle"),
                                     QStringLiteral("Macintosh HD"))}});
        // Archive becomes the one backup drive, which leaves four drives in the working section:
        // Away, Field, Macintosh HD and Studio.
        window.catalog().setBackup(true, std::nullopt, QStringLiteral("Archive"));
        window.catalog().toggleFavorite(alpha.path);
        // A second seed with only roots keeps the libraries seeded above, as the header counts in
        // the first test show. The watched folder is Studio's mount point.
        window.catalog().seed({.roots = QList<ScanRoot>{ScanRoot{studio, std::nullopt}}});
        window.show();
        window.prompts->questions.clear();
        window.prompts->notes.clear();
        sidebar().resize(sidebar().width(), 900);
        // Without this the first assertion could read a sidebar not yet redrawn from the seeded
        // catalogue.
        drain();
    }

    SidebarView& sidebar() const { return *window.content().sidebarView(); }
    const SidebarModel& model() const { return sidebar().sidebarModel(); }
    QModelIndex drive(const QString& name) const { return model().indexOf(SidebarItem::drive(name)); }
    const SidebarRow* rowOf(const QModelIndex& index) const { return model().row(index); }
    // Reads children in model order, which for working drives comes out sorted by name (Away,
    // Field, Macintosh HD, Studio).
    QStringList rowTitles(Section kind) const {
        QStringList titles;
        const QModelIndex header = model().header(kind);
        for (int i = 0; i < model().rowCount(header); ++i)
            titles.append(model().row(model().index(i, 0, header))->title);
        return titles;
    }

    // Lets queued work run and waits until the sidebar has drawn what it changed.
    void drain() {
        // Draining the window alone is not enough. The sidebar redraws through the refresh
        // scheduler, so the wait holds until its sidebar part is no longer requested.
        window.drain();
        const MainContent& content = window.content();
        ASSERT_TRUE(test::waitUntil(
            [&] { return !content.refreshScheduler().isRequested(content.parts().sidebar); }));
    }
    // A left click on the middle of a part, as drawn now.
    void click(const QModelIndex& index, Part part) {
        // Scrolling first matters because partRect reports where the part is drawn now. An empty
        // rect means the part is not drawn, and the test stops rather than clicking an empty spot.
        sidebar().scrollTo(index);
        const QRectF rect = sidebar().partRect(index, part);
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {}, rect.center().toPoint());
        drain();
    }
    // The middle of a row, once laid out and in view.
    QPoint middleOf(const QModelIndex& index) const {
        // visualRect is only meaningful in viewport coordinates once the row is scrolled into
        // view.
        sidebar().scrollTo(index);
        return sidebar().visualRect(index).center();
    }

    // Chooses an item of the drive's menu.
    void choose(const QString& name, int item) {
        // Item 0 is the update action, 1 a separator and 2 the eject. Triggering the action runs
        // it without showing the menu.
        std::unique_ptr<QMenu> menu = sidebar().menuFor(drive(name));
        ASSERT_NE(menu, nullptr);
        menu->actions().at(item)->trigger();
        drain();
    }

    MainWindowHarness window{QStringLiteral("sidebar")};
    std::shared_ptr<FakeEjector> ejector = std::make_shared<FakeEjector>();
    // Installs the fake ejector into the platform services for the fixture's lifetime. The eject
    // test swaps in a fresh one per case with its own scope.
    platform::ScopedServices ejectorScope{FakeEjector::services(ejector)};
    QString studio, field, archive;
    LibraryInfo alpha;
};

// Top-level rows carry the header text, with counts in the section titles. Home's drive counts as
// a working drive even though it is the start-up disk.
TEST_F(SidebarViewTest, sectionsAndTheirRowsFollowTheCatalogue) {
    QStringList headers;
    for (int i = 0; i < model().rowCount(); ++i)
        headers.append(model().data(model().index(i, 0)).toString());
    EXPECT_EQ(headers, (QStringList{"Library", "Favorites", "Working drives (4)", "Backup drives (1)",
                                    "Watched folders (1)"}));
    EXPECT_EQ(rowTitles(Section::working), (QStringList{"Away", "Field", "Macintosh HD", "Studio"}));
    // The size part comes from ByteCount::file over the record's size, so the expectation follows
    // that formatter rather than a fixed string.
    EXPECT_EQ(model().data(drive(QStringLiteral("Away")), Qt::ToolTipRole).toString(),
              QStringLiteral("Away: 1 libraries, ") + ByteCount::file(1000) +
                  QStringLiteral(" of Final Cut libraries (not connected)"));

    // Unmarking the last favourite takes its section away.
    window.catalog().toggleFavorite(alpha.path);
    drain();
    EXPECT_FALSE(model().header(Section::favorites).isValid());
    // Library, Working, Backup and Watched remain, four rows in all.
    EXPECT_EQ(model().rowCount(), 4);
}

// Starts from a mixed three-item selection so the click must drop items from other sections, not
// just add Archive.
TEST_F(SidebarViewTest, selectAllOfTheBackupDrivesReplacesTheWholeSelection) {
    window.content().setSidebar({SidebarItem::drive(QStringLiteral("Studio")),
                                 SidebarItem::drive(QStringLiteral("Field")),
                                 SidebarItem::favorite(alpha.path)});
    drain();
    ASSERT_EQ(sidebar().selectedItems().size(), 3);

    click(model().header(Section::backup), Part::selectAll);
    const SidebarSelection backups{SidebarItem::drive(QStringLiteral("Archive"))};
    EXPECT_EQ(window.content().state().sidebar, backups);
    EXPECT_EQ(sidebar().selectedItems(), backups);

    // Working's Select all also replaces the selection: four working drives, not the five that
    // adding to Archive would give.
    click(model().header(Section::working), Part::selectAll);
    EXPECT_EQ(window.content().state().sidebar.size(), 4);
}

TEST_F(SidebarViewTest, headersAndWatchedFoldersNeverChangeTheSelection) {
    window.content().setSidebar({SidebarItem::drive(QStringLiteral("Studio"))});
    drain();
    const SidebarSelection before = window.content().state().sidebar;
    // A favourites header and a watched-folder row are both clickable rows that must leave the
    // selection as it was.
    for (const QModelIndex& index : {model().header(Section::favorites), model().watchedRow(studio)}) {
        SCOPED_TRACE(model().data(index).toString().toStdString());
        sidebar().scrollTo(index);
        QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {}, middleOf(index));
        drain();
        EXPECT_EQ(window.content().state().sidebar, before);
    }
    // Nor does the right button, which opens a drive's menu (kept shut here).
    sidebar().setContextMenuPolicy(Qt::NoContextMenu);
    QTest::mouseClick(sidebar().viewport(), Qt::RightButton, {}, middleOf(drive(QStringLiteral("Field"))));
    drain();
    EXPECT_EQ(window.content().state().sidebar, before);
    sidebar().setContextMenuPolicy(Qt::DefaultContextMenu);
    // A plain click on a row replaces the selection; with Ctrl it adds to it.
    QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {}, middleOf(drive(QStringLiteral("Field"))));
    drain();
    EXPECT_EQ(window.content().state().sidebar,
              SidebarSelection{SidebarItem::drive(QStringLiteral("Field"))});
    // The duplicates item is a plain row, so Ctrl adds it beside Field instead of replacing Field.
    QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, Qt::ControlModifier,
                      middleOf(model().indexOf(SidebarItem(SidebarItem::Kind::duplicates))));
    drain();
    EXPECT_EQ(window.content().state().sidebar,
              (SidebarSelection{SidebarItem::drive(QStringLiteral("Field")), SidebarItem::Kind::duplicates}));
}

// The pill on Studio flips its role. alpha lives on Studio, so the catalogue reports alpha as on a
// backup drive, and the backup header's count follows.
TEST_F(SidebarViewTest, theRolePillMovesTheDriveToTheOtherSection) {
    click(drive(QStringLiteral("Studio")), Part::role);
    EXPECT_TRUE(window.catalog().isBackupDrive(alpha));
    EXPECT_EQ(rowTitles(Section::backup), (QStringList{"Archive", "Studio"}));
    EXPECT_EQ(model().data(model().header(Section::backup)).toString(), QStringLiteral("Backup drives (2)"));

    // A second click flips it back, leaving Archive alone in the backup section.
    click(drive(QStringLiteral("Studio")), Part::role);
    EXPECT_FALSE(window.catalog().isBackupDrive(alpha));
    EXPECT_EQ(rowTitles(Section::backup), QStringList{"Archive"});
}

TEST_F(SidebarViewTest, backupDrivesAreDimmedWhileHiddenAndStaySelectable) {
    // Hiding backups dims only backup rows; the assertions below show they remain clickable and
    // selectable.
    AppSettings::setHideBackups(true);
    drain();
    ASSERT_TRUE(rowOf(drive(QStringLiteral("Archive")))->dimmed);
    EXPECT_FALSE(rowOf(drive(QStringLiteral("Studio")))->dimmed);
    QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {}, middleOf(drive(QStringLiteral("Archive"))));
    drain();
    EXPECT_EQ(window.content().state().sidebar,
              SidebarSelection{SidebarItem::drive(QStringLiteral("Archive"))});
}

// The settings are changed before the click so the rescan must read them at click time. Expected:
// no posters and six threads for rescan, but posters and two threads for refresh whatever the
// settings say.
TEST_F(SidebarViewTest, rescanUsesTheSettingsAndRefreshAlwaysMakesPostersWithTwoReads) {
    window.env.settings->setFlag(QStringLiteral("makePosters"), false);
    window.env.settings->setInteger(QStringLiteral("scanThreads"), 6);
    drain();

    click(drive(QStringLiteral("Field")), Part::rescan);
    // The scan may already have finished by the time the click's drain returns, so either state
    // passes.
    ASSERT_TRUE(window.catalog().isScanning() || window.scanned());
    ScanJob job = window.catalog().scanHost()->job();
    EXPECT_EQ(job.roots, QStringList{field});
    EXPECT_FALSE(job.posters);
    EXPECT_EQ(job.concurrency, 6);
    ASSERT_TRUE(window.scanned());
    // Buttons are disabled while any scan runs, as the next test checks. Without this drain the
    // refresh click below could land on a disabled button.
    drain(); // the buttons come back once the scan has ended

    click(model().watchedRow(studio), Part::refresh);
    job = window.catalog().scanHost()->job();
    EXPECT_EQ(job.roots, QStringList{studio});
    EXPECT_TRUE(job.posters);
    EXPECT_EQ(job.concurrency, 2);
    ASSERT_TRUE(window.scanned());
}

// While any scan runs, both the watched folder's refresh and the drive's rescan are disabled.
TEST_F(SidebarViewTest, refreshIsDisabledDuringAnyScanAndWhenTheFolderIsGone) {
    const QModelIndex watched = model().watchedRow(studio);
    EXPECT_TRUE(rowOf(watched)->actionEnabled);

    window.catalog().seed({.scanning = true});
    drain();
    EXPECT_FALSE(rowOf(model().watchedRow(studio))->actionEnabled);
    EXPECT_FALSE(rowOf(drive(QStringLiteral("Studio")))->actionEnabled) << "rescan too";
    // A click on a disabled button starts nothing.
    const ScanJob before = window.catalog().scanHost()->job();
    // Clicks straight at the button's centre, because the disabled button is still drawn and the
    // click must start no job. The roots of the last job are the evidence.
    QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {},
                      sidebar().partRect(model().watchedRow(studio), Part::refresh).center().toPoint());
    drain();
    EXPECT_EQ(window.catalog().scanHost()->job().roots, before.roots);
    window.catalog().seed({.scanning = false});

    // Gone: the drive is unplugged (the sidebar redraws with the mounted set).
    ASSERT_TRUE(QDir(studio).removeRecursively());
    // Removing the folder alone is not seen until the catalogue records the mounted set again.
    window.catalog().recordMounted();
    drain();
    EXPECT_FALSE(rowOf(model().watchedRow(studio))->actionEnabled);
}

// Removing a watched folder needs no confirmation; with Studio's root gone, the watched section
// disappears because it is empty.
TEST_F(SidebarViewTest, removingAWatchedFolderTakesItAwayAtOnce) {
    click(model().watchedRow(studio), Part::remove);
    EXPECT_TRUE(window.catalog().roots().isEmpty());
    EXPECT_TRUE(window.prompts->questions.isEmpty()) << "no confirmation";
    EXPECT_FALSE(model().header(Section::watched).isValid());
}

TEST_F(SidebarViewTest, aFavouriteIsBroughtIntoViewByAClickAndOpenedByADoubleClick) {
    QList<QString> opened;
    window.catalog().setOpener([&](const LibraryInfo& library) { opened.append(library.path); });
    // Starting in the events mode shows the click also switches to the browser mode, not just
    // selects.
    window.content().setMode(Mode::events);
    const QModelIndex favorite = model().indexOf(SidebarItem::favorite(alpha.path));

    QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {}, middleOf(favorite));
    drain();
    // A single click selects the library and shows it, but never opens it; only the double click
    // calls the opener.
    EXPECT_EQ(window.content().state().mode, Mode::browser);
    EXPECT_EQ(window.content().state().selection, std::optional<QString>(alpha.path));
    EXPECT_TRUE(opened.isEmpty());

    QTest::mouseDClick(sidebar().viewport(), Qt::LeftButton, {}, middleOf(favorite));
    drain();
    EXPECT_EQ(opened, QList<QString>{alpha.path});
    EXPECT_EQ(window.content().state().selection, std::optional<QString>(alpha.path));
}

TEST_F(SidebarViewTest, eachPartShowsItsOwnTip) {
    // Hiding the tip first makes an unanswered help event read as empty text instead of the
    // previous tip. The event carries both the viewport point and its global position.
    const auto tipAt = [&](const QPoint& point) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, point, sidebar().viewport()->mapToGlobal(point));
        QApplication::sendEvent(sidebar().viewport(), &help);
        return QToolTip::text();
    };
    const QModelIndex away = drive(QStringLiteral("Away"));
    sidebar().scrollTo(away);
    EXPECT_EQ(tipAt(sidebar().partRect(away, Part::rescan).center().toPoint()),
              QStringLiteral("Away isn't connected"));
    EXPECT_EQ(tipAt(sidebar().partRect(away, Part::role).center().toPoint()),
              QStringLiteral("Working drive. Click to mark it as a backup drive."));
    // Forty pixels left of the row's centre is off the rescan and role buttons, where the row's
    // own help text shows.
    EXPECT_EQ(
        tipAt(QPoint(sidebar().visualRect(away).center().x() - 40, sidebar().visualRect(away).center().y())),
        rowOf(away)->help);
    const QModelIndex backup = model().header(Section::backup);
    EXPECT_EQ(tipAt(sidebar().partRect(backup, Part::selectAll).center().toPoint()),
              QStringLiteral("Select every backup drive at once"));
    const QModelIndex watched = model().watchedRow(studio);
    sidebar().scrollTo(watched);
    EXPECT_EQ(tipAt(sidebar().partRect(watched, Part::remove).center().toPoint()),
              QStringLiteral("Stop watching this folder (its libraries stay in the catalog)"));
    EXPECT_EQ(tipAt(sidebar().partRect(watched, Part::refresh).center().toPoint()),
              QStringLiteral("Refresh just this folder"));
    QToolTip::hideText();
}

TEST_F(SidebarViewTest, anOfflineFavouriteSaysSoOnItsSecondLineAndItsDot) {
    // Index 3 is the library on Away, as the accessible text "Gone, …" below confirms; marking it
    // adds a second favourite.
    const LibraryInfo gone = window.catalog().libraries().at(3);
    window.catalog().toggleFavorite(gone.path);
    drain();
    const QModelIndex favorite = model().indexOf(SidebarItem::favorite(gone.path));
    ASSERT_TRUE(favorite.isValid());
    EXPECT_EQ(rowOf(favorite)->detail, QStringLiteral("Away · not connected"));
    EXPECT_EQ(model().data(favorite, Qt::AccessibleTextRole).toString(),
              QStringLiteral("Gone, Away · not connected"));

    // The dot sits after the star: 12 + 16 + 6 pixels in, half its 7 across.
    sidebar().scrollTo(favorite);
    const QRect row = sidebar().visualRect(favorite);
    // For the dot, x is row.left() + 37 and y is row.top() + 12, which lands inside the status dot
    // instead of the star or the title.
    const QPoint dot(row.left() + 12 + 16 + 6 + 3, row.top() + 4 + 8);
    QHelpEvent help(QEvent::ToolTip, dot, sidebar().viewport()->mapToGlobal(dot));
    QApplication::sendEvent(sidebar().viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Drive not connected"));
    QToolTip::hideText();
}

TEST_F(SidebarViewTest, openStatesAreStoredWhenTheUserTogglesAndKeptForTheNextWindow) {
    const QModelIndex library = model().header(Section::library);
    // The Library section starts open and Watched starts closed when no state is stored. No key is
    // written until the user toggles one.
    EXPECT_TRUE(sidebar().isExpanded(library));
    EXPECT_FALSE(sidebar().isExpanded(model().header(Section::watched))) << "closed on a fresh store";
    EXPECT_FALSE(window.env.settings->contains(QStringLiteral("sidebarLibraryOpen")))
        << "nothing written unasked";

    QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {}, middleOf(library));
    drain();
    EXPECT_FALSE(sidebar().isExpanded(library));
    // The default passed is true, so reading false proves the key was written, not just absent.
    EXPECT_FALSE(window.env.settings->flag(QStringLiteral("sidebarLibraryOpen"), true));

    QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {}, middleOf(model().header(Section::watched)));
    drain();
    // Here the default is false, so reading true likewise proves the write.
    EXPECT_TRUE(window.env.settings->flag(QStringLiteral("sidebarWatchedOpen"), false));

    // "Favorites" does not close.
    const QModelIndex favorites = model().header(Section::favorites);
    // Collapsing Favorites is refused, so it stays expanded even when asked directly.
    sidebar().collapse(favorites);
    EXPECT_TRUE(sidebar().isExpanded(favorites));

    // A new window, as after a restart: the sections as the user left them.
    SidebarView next(window.catalog());
    // The new view reads the same settings. Working was never toggled, so it opens by its default.
    next.refresh({});
    EXPECT_FALSE(next.isExpanded(next.sidebarModel().header(Section::library)));
    EXPECT_TRUE(next.isExpanded(next.sidebarModel().header(Section::watched)));
    EXPECT_TRUE(next.isExpanded(next.sidebarModel().header(Section::working)));
}

TEST_F(SidebarViewTest, theDriveMenuUpdatesAndEjectsOnlyWhileTheDriveIsConnected) {
    std::unique_ptr<QMenu> menu = sidebar().menuFor(drive(QStringLiteral("Studio")));
    ASSERT_NE(menu, nullptr);
    // Three actions: update, separator, eject. The indexes used by choose rely on this order.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Update Libraries on Studio to Final Cut …"));
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Eject"));
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[2]->isEnabled());

    std::unique_ptr<QMenu> away = sidebar().menuFor(drive(QStringLiteral("Away")));
    // Both the update and the eject are disabled for a drive that is not connected, and an item
    // that is not a drive gets no menu at all.
    EXPECT_FALSE(away->actions()[0]->isEnabled());
    EXPECT_FALSE(away->actions()[2]->isEnabled());
    EXPECT_EQ(sidebar().menuFor(model().indexOf(SidebarItem(SidebarItem::Kind::all))), nullptr);

    choose(QStringLiteral("Studio"), 0);
    // No library on Studio needs updating, so the action reports that in the status line and
    // changes nothing.
    EXPECT_EQ(window.catalog().status(), QStringLiteral("Nothing on Studio needs updating."));
}

TEST_F(SidebarViewTest, aNameWithAnAmpersandShowsAsWrittenInTheMenuAndTheQuestion) {
    // A drive plugged after set-up is only seen once its library is seeded and the mounted set is
    // recorded again.
    const QString tom = window.plugDrive(QStringLiteral("Tom & Jerry"));
    QList<LibraryInfo> libraries = window.catalog().libraries();
    libraries.append(test::libraryRecord(QDir(tom).filePath(QStringLiteral("Cartoon.fcpbundle")),
                                         QStringLiteral("Tom & Jerry")));
    window.catalog().seed({.libraries = libraries});
    window.catalog().recordMounted();
    drain();

    std::unique_ptr<QMenu> menu = sidebar().menuFor(drive(QStringLiteral("Tom & Jerry")));
    ASSERT_NE(menu, nullptr);
    // QAction treats a single ampersand as a shortcut marker, so the menu text must double it to
    // show one. The question's title is plain text and keeps a single one.
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Update Libraries on Tom && Jerry to Final Cut …"));
    choose(QStringLiteral("Tom & Jerry"), 2);
    ASSERT_EQ(window.prompts->questions.size(), 1);
    EXPECT_EQ(window.prompts->questions[0].title, QStringLiteral("Eject Tom & Jerry?"));
}

// Each case gives the confirmation's answer, the fake ejector's script, the expected status and
// notes, and whether the ejector is reached. Cancel and a dismissed prompt (no answer) must reach
// neither the ejector nor the status.
TEST_F(SidebarViewTest, ejectAsksFirstThenReportsEveryOutcome) {
    struct Case {
        const char* name;
        QString drive;
        std::optional<QString> answer;
        FakeEjector::Script script;
        QString status;
        QList<ScriptedPrompts::Note> notes;
        bool asked; // the ejector was asked
    };
    const Case cases[] = {
        {"ejected",
         QStringLiteral("Studio"),
         QStringLiteral("Eject"),
         {Answer::done, Answer::unsupported, FakeEjector::Vanish::onUnmount},
         QStringLiteral("Ejected Studio."),
         {},
         true},
        {"in use",
         QStringLiteral("Field"),
         QStringLiteral("Eject"),
         {Answer::busy, Answer::done, FakeEjector::Vanish::never},
         QStringLiteral("Field is in use, so it was left mounted."),
         {{QStringLiteral("Field is in use"),
           QStringLiteral("It was left mounted. Nothing was forced off.")}},
         true},
        {"no disk service",
         QStringLiteral("Archive"),
         QStringLiteral("Eject"),
         {Answer::noConnection, Answer::done, FakeEjector::Vanish::never},
         QStringLiteral("Couldn’t eject Archive. It was left mounted. No disk service (udisks2) runs on this "
                        "computer."),
         {{QStringLiteral("Couldn’t eject Archive"),
           QStringLiteral(
               "Couldn’t eject Archive. It was left mounted. No disk service (udisks2) runs on this "
               "computer.")}},
         true},
        {"the disk service's own words",
         QStringLiteral("Archive"),
         QStringLiteral("Eject"),
         {Answer::other, Answer::done, FakeEjector::Vanish::never,
          QStringLiteral("Error unmounting /dev/sdc1")},
         QStringLiteral(
             "Couldn’t eject Archive. It was left mounted. The disk service answered: Error unmounting "
             "/dev/sdc1."),
         {{QStringLiteral("Couldn’t eject Archive"),
           QStringLiteral("Couldn’t eject Archive. It was left mounted. The disk service answered: Error "
                          "unmounting /dev/sdc1.")}},
         true},
        {"cancelled", QStringLiteral("Field"), QStringLiteral("Cancel"), {}, QString(), {}, false},
        {"dismissed", QStringLiteral("Field"), std::nullopt, {}, QString(), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake and scope per case keep calls from earlier cases out of the count.
        // Reassigning the member also lets the final check read the last fake.
        ejector = std::make_shared<FakeEjector>();
        platform::ScopedServices scope(FakeEjector::services(ejector));
        // Scripts the eject for the drive's mount path under the harness's volumes folder, where
        // plugDrive put it.
        ejector->script(QDir(window.volumes).filePath(c.drive), c.script);
        // Clearing the status lets the wait below tell a new report from an old one. It also makes
        // an empty status the expected result for the cancelled cases.
        window.catalog().setStatus(QString());
        window.prompts->questions.clear();
        window.prompts->notes.clear();
        // A std::nullopt answer stands for the prompt being dismissed without a button.
        window.prompts->answers = {c.answer};

        choose(c.drive, 2);
        ASSERT_EQ(window.prompts->questions.size(), 1);
        const ScriptedPrompts::Question& question = window.prompts->questions[0];
        EXPECT_EQ(question.title, QStringLiteral("Eject ") + c.drive + QStringLiteral("?"));
        EXPECT_EQ(question.message,
                  QStringLiteral(
                      "This unmounts and ejects it the same way Finder does. It will not force the drive "
                      "out. If something is using it, it stays mounted."));
        // Two buttons; the titles helper marks Cancel as the one taken on dismissal.
        EXPECT_EQ(ScriptedPrompts::titles(question), (QStringList{"Eject", "Cancel (cancel)"}));
        // Once the confirmation is answered and drained, no eject is left waiting in the view.
        EXPECT_FALSE(sidebar().pendingEject().has_value());

        // For cases that reach the ejector, waits for the report. For the others the condition
        // holds at once and the status must stay empty.
        ASSERT_TRUE(test::waitUntil([&] { return !c.asked || !window.catalog().status().isEmpty(); }));
        EXPECT_EQ(!ejector->calls().isEmpty(), c.asked);
        EXPECT_EQ(window.catalog().status(), c.status);
        ASSERT_EQ(window.prompts->notes.size(), c.notes.size());
        for (qsizetype i = 0; i < c.notes.size(); ++i) {
            EXPECT_EQ(window.prompts->notes[i].title, c.notes[i].title);
            EXPECT_EQ(window.prompts->notes[i].text, c.notes[i].text);
        }
    }
    // The ejected drive stays in the list, not connected.
    EXPECT_TRUE(rowOf(drive(QStringLiteral("Studio")))->detail.endsWith(QStringLiteral(" · not connected")));
}

TEST_F(SidebarViewTest, theStartupDiskIsNeverEjected) {
    // The start-up disk gets a notice with a single OK button instead of the eject question, and
    // the ejector is never called.
    window.prompts->answers = {QStringLiteral("OK")};
    choose(QStringLiteral("Macintosh HD"), 2);
    ASSERT_EQ(window.prompts->questions.size(), 1);
    EXPECT_EQ(window.prompts->questions[0].title, QStringLiteral("Can’t eject Macintosh HD"));
    EXPECT_EQ(window.prompts->questions[0].message,
              QStringLiteral("This is the startup disk. It stays mounted."));
    EXPECT_EQ(ScriptedPrompts::titles(window.prompts->questions[0]), QStringList{"OK (cancel)"});
    drain();
    EXPECT_TRUE(ejector->calls().isEmpty());
    EXPECT_TRUE(window.prompts->notes.isEmpty());
}

// The menu is built while Field is mounted and the folder is removed before the action fires. The
// eject must then find the drive gone and report it without calling the ejector.
TEST_F(SidebarViewTest, aDriveUnpluggedBeforeTheEjectIsReportedAsNotMounted) {
    window.prompts->answers = {QStringLiteral("Eject")};
    std::unique_ptr<QMenu> menu = sidebar().menuFor(drive(QStringLiteral("Field")));
    ASSERT_TRUE(QDir(field).removeRecursively()); // between the menu and the confirmation
    menu->actions().at(2)->trigger();
    drain();
    EXPECT_TRUE(ejector->calls().isEmpty());
    EXPECT_EQ(window.catalog().status(), QStringLiteral("Field is not mounted."));
    ASSERT_EQ(window.prompts->notes.size(), 1);
    EXPECT_EQ(window.prompts->notes[0].title, QStringLiteral("Field stayed mounted"));
}

} // namespace
