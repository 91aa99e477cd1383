// The windowed application offscreen: its windows, their look, the menus drawn from the menu
// model and kept current, and the first showing of the main window.

#include "Shell/Views/PellimorApp.h"

#include "App/Appearance.h"
#include "App/NotificationHub.h"
#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Opener.h"
#include "Platform/SystemServices.h"
#include "Shell/MenuModel.h"
#include "Shell/ToolbarModel.h"
#include "Shell/Views/AppMenuBar.h"
#include "Shell/Views/DetailsPanel.h"
#include "Shell/Views/MainContent.h"
#include "Shell/Views/MainToolbar.h"
#include "Shell/Views/MainWindow.h"
#include "Shell/Views/ManualWindow.h"
#include "Shell/Views/ReportWindow.h"
#include "Shell/Views/SettingsWindow.h"
#include "Shell/Views/WindowLook.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/ScriptedPrompts.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <memory>

using namespace pellimor;
using test::CatalogTestEnv;
using test::TestEnv;

namespace {

class PellimorAppTest : public ::testing::Test {
protected:
    CatalogTestEnv env{QStringLiteral("app")};
    const QString volumes = TestEnv::freshDir(QStringLiteral("app-volumes"));
    test::ScopedEnvironment volumesRoot{"TOVLIN_VOLUMES_ROOT", volumes};
    std::unique_ptr<PellimorApp> app = std::make_unique<PellimorApp>();
    // The main window's questions are answered as dismissed dialogs, never waited for.
    const std::shared_ptr<test::ScriptedPrompts> prompts = std::make_shared<test::ScriptedPrompts>();

    PellimorAppTest() {
        app->mainContent().setPrompts(prompts);
        // The catalogue loads on a worker; the menus and windows are looked at once it is open.
        EXPECT_TRUE(test::waitUntil([this] { return app->catalog().isOpen(); }));
    }

    QAction* action(const QString& id) const {
        QAction* found = app->menus().action(id);
        EXPECT_NE(found, nullptr) << id.toStdString();
        return found;
    }
    // Lets the coalesced menu rebuild run.
    static void drain() { test::drain(); }

    static int windowsOfType(const char* className) {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += widget->inherits(className) ? 1 : 0;
        return count;
    }
};

TEST_F(PellimorAppTest, mainWindowWithItsMenus) {
    MainWindow& main = app->mainWindow();
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Tovlin"));
    // The offscreen screen is 800 × 600: smaller than the design's 1400 × 900 and its least
    // size, so the window takes the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(screen.width(), 1000);
    EXPECT_EQ(main.geometry(), screen);
    EXPECT_EQ(main.minimumSize(), QSize(1000, 640).boundedTo(screen.size()));
    // No desktop font offscreen: the body is 10 points, the application's font.
    EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), 10.0);
    EXPECT_EQ(main.font(), QApplication::font());
    ASSERT_NE(main.centralWidget(), nullptr);

    // As shown, and as written with the mnemonics marked.
    QStringList titles;
    QStringList marked;
    for (QAction* menu : main.menuBar()->actions()) {
        titles.append(menu->iconText());
        marked.append(menu->text());
    }
    EXPECT_EQ(titles, (QStringList{"Tovlin", "File", "Edit", "View", "Scan", "Final Cut", "Help"}));
    EXPECT_EQ(marked, (QStringList{"&Tovlin", "&File", "&Edit", "&View", "&Scan", "Final &Cut", "&Help"}));

    EXPECT_EQ(action("file.addWatchFolder")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    EXPECT_EQ(action("view.mode:Compare")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_7));
    EXPECT_EQ(action("view.largerText")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    EXPECT_FALSE(action("scan.refresh")->isEnabled()); // no watched folders yet
    EXPECT_FALSE(action("scan.pause")->isVisible());
    EXPECT_FALSE(action("scan.resume")->isVisible());
    EXPECT_FALSE(action("finalCut.putDeRoomBack")->isEnabled());
    EXPECT_FALSE(action("app.checkForUpdates")->isVisible());

    app->showMainWindow();
    EXPECT_TRUE(main.isVisible());
}

TEST_F(PellimorAppTest, menusFollowTheCatalogueAndTheSettings) {
    const QString folder = TestEnv::freshDir(QStringLiteral("watched"));
    app->catalog().seed({.roots = QList<ScanRoot>{ScanRoot{folder, std::nullopt}}});
    QDir().mkpath(QDir(volumes).filePath(QStringLiteral("Media")));
    drain();
    ASSERT_TRUE(action("scan.refresh")->isEnabled());

    action("scan.refresh")->trigger();
    ASSERT_TRUE(app->catalog().isScanning());
    // A scan of an empty folder may end within one turn of the event loop; the menus are
    // looked at while it surely runs.
    app->refreshMenus();
    EXPECT_TRUE(action("scan.pause")->isVisible());
    EXPECT_TRUE(action("scan.stop")->isVisible());
    EXPECT_FALSE(action("file.addWatchFolder")->isEnabled());
    EXPECT_FALSE(action("scan.entireDrive")->isEnabled());
    ASSERT_NE(action("scan.drive:" + QDir(volumes).filePath("Media")), nullptr);

    ASSERT_TRUE(test::waitUntil([&] { return !app->catalog().isScanning(); }));
    drain();
    EXPECT_FALSE(action("scan.pause")->isVisible());
    EXPECT_TRUE(action("file.addWatchFolder")->isEnabled());

    env.settings->setFlag(QStringLiteral("hideBackupDrives"), true);
    drain();
    EXPECT_TRUE(action("view.workingDrivesOnly")->isChecked());
}

TEST_F(PellimorAppTest, drivePlugsInAndOutOfTheWholeDriveMenu) {
    const QString media = QDir(volumes).filePath(QStringLiteral("Media"));
    QDir().mkpath(media);
    app->refreshMenus();
    ASSERT_NE(app->menus().action("scan.drive:" + media), nullptr);
    EXPECT_EQ(app->menus().action("scan.drive:" + media)->text(), QStringLiteral("Media"));

    test::HubRecorder hub;
    app->menus().action("scan.drive:" + media)->trigger();
    ASSERT_EQ(hub.posts.size(), 1);
    EXPECT_EQ(hub.posts[0].first, QStringLiteral("fcp.ScanEntireDrive"));
    EXPECT_EQ(hub.posts[0].second, media);

    drain();
    QDir(media).removeRecursively();
    app->refreshMenus();
    EXPECT_EQ(app->menus().action("scan.drive:" + media), nullptr);
    EXPECT_TRUE(app->menus().menu(QStringLiteral("scan.entireDrive"))->actions().isEmpty());
}

// One road per command: what the toolbar offers that the menu bar offers too is handed on as
// the menu bar's item for the same command and carried out as choosing that item would, so the
// two can never drift apart (the menu refuses a disabled item; so does the toolbar).
TEST_F(PellimorAppTest, theToolbarsCommandsTakeTheMenusRoad) {
    const QString folder = TestEnv::freshDir(QStringLiteral("watched"));
    app->catalog().seed({.roots = QList<ScanRoot>{ScanRoot{folder, std::nullopt}}});
    const QString media = QDir(volumes).filePath(QStringLiteral("Media"));
    QDir().mkpath(media);
    drain();
    MainToolbar& toolbar = *app->mainContent().toolBar();
    QList<MenuModel::Item> chosen;
    QObject::connect(&toolbar, &MainToolbar::commandChosen,
                     [&chosen](const MenuModel::Item& item) { chosen.append(item); });
    test::HubRecorder hub;
    const auto choose = [](const QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->iconText() == text)
                return action->trigger();
        }
        ADD_FAILURE() << "no " << text.toStdString();
    };
    // The last command the toolbar handed on is the menu bar's item `id`, enabled.
    const auto tookTheMenusRoad = [&](const QString& id) -> ::testing::AssertionResult {
        const std::optional<MenuModel::Item> item =
            MenuModel::find(MenuModel::build(MenuModel::currentInputs(app->catalog())), id);
        if (!item)
            return ::testing::AssertionFailure() << "the menus have no " << id.toStdString();
        if (chosen.isEmpty())
            return ::testing::AssertionFailure() << "the toolbar handed nothing on for " << id.toStdString();
        const MenuModel::Item& last = chosen.takeLast();
        if (last.command != item->command || last.argument != item->argument || !last.enabled)
            return ::testing::AssertionFailure()
                   << "the toolbar's command is not the menu's " << id.toStdString();
        return ::testing::AssertionSuccess();
    };

    choose(toolbar.scanMenu(), QStringLiteral("Add Folder to Watch…"));
    EXPECT_TRUE(tookTheMenusRoad(QStringLiteral("file.addWatchFolder")));
    drain();
    EXPECT_EQ(prompts->folderChoices.size(), 1);

    Q_EMIT toolbar.entireDriveMenu()->aboutToShow();
    choose(toolbar.entireDriveMenu(), QStringLiteral("Media"));
    EXPECT_TRUE(tookTheMenusRoad(QStringLiteral("scan.drive:") + media));
    drain();
    ASSERT_EQ(hub.posts.size(), 2);
    EXPECT_EQ(hub.posts[0].first, QStringLiteral("fcp.AddWatchFolder"));
    EXPECT_EQ(hub.posts[1],
              std::make_pair(QStringLiteral("fcp.ScanEntireDrive"), std::optional<QString>(media)));

    toolbar.workingDrivesButton()->click();
    EXPECT_TRUE(tookTheMenusRoad(QStringLiteral("view.workingDrivesOnly")));
    EXPECT_TRUE(env.settings->flag(QStringLiteral("hideBackupDrives"), false));
    choose(toolbar.dateButton()->menu(), ToolbarModel::dateChoiceTitle(QStringLiteral("created")));
    EXPECT_TRUE(tookTheMenusRoad(QStringLiteral("view.dateMode:created")));
    EXPECT_EQ(env.settings->text(QStringLiteral("dateMode")), QStringLiteral("created"));

    choose(toolbar.scanMenu(), QStringLiteral("Refresh Watched Folders"));
    EXPECT_TRUE(tookTheMenusRoad(QStringLiteral("scan.refresh")));
    ASSERT_TRUE(app->catalog().isScanning());
    ASSERT_TRUE(test::waitUntil([&] { return !app->catalog().isScanning(); }));

    // "Pause" and "Stop" are there (and can be clicked) while a scan runs.
    app->catalog().seed({.scanning = true});
    drain();
    toolbar.stopButton()->click();
    EXPECT_TRUE(tookTheMenusRoad(QStringLiteral("scan.stop")));
    EXPECT_TRUE(app->catalog().stopDiscardsResume());
    toolbar.pauseButton()->click();
    EXPECT_TRUE(tookTheMenusRoad(QStringLiteral("scan.pause")));
    EXPECT_FALSE(app->catalog().stopDiscardsResume());
    app->catalog().seed({.scanning = false});
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(PellimorAppTest, menuItemsPostAndWrite) {
    test::HubRecorder hub;
    action("view.mode:Media Files")->trigger();
    action("file.exportCSV")->trigger();
    ASSERT_EQ(hub.posts.size(), 2);
    EXPECT_EQ(hub.posts[0].first, QStringLiteral("fcp.SetMode"));
    EXPECT_EQ(hub.posts[0].second, QStringLiteral("Media Files"));
    EXPECT_EQ(hub.posts[1].first, QStringLiteral("fcp.ExportCSV"));

    action("view.dateMode:created")->trigger();
    EXPECT_EQ(env.settings->text(QStringLiteral("dateMode")), QStringLiteral("created"));
    drain();
    EXPECT_TRUE(action("view.dateMode:created")->isChecked());
    EXPECT_FALSE(action("view.dateMode:modified")->isChecked());
    // Choosing the checked choice again keeps its check mark.
    action("view.dateMode:created")->trigger();
    drain();
    EXPECT_TRUE(action("view.dateMode:created")->isChecked());
}

// The View menu's window commands: the sidebar and inspector toggles with their keys, their
// check marks following the window however the column was opened or closed, and the toolbar's
// items shown or hidden through "Customize Toolbar", kept in the settings.
TEST_F(PellimorAppTest, viewMenuShowsAndHidesTheSidebarTheInspectorAndToolbarItems) {
    app->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    MainContent& content = app->mainContent();
    QWidget* sidebar = content.findChild<QWidget*>(QStringLiteral("sidebarView"));
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(action("view.sidebar")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(action("view.inspector")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_TRUE(action("view.sidebar")->isChecked());
    // The window redraws what a command changed at its next refresh, which a busy machine may
    // hold back past a settle: each change is waited for.
    const auto shown = [](const QWidget* widget, bool visible) {
        return test::waitUntil([&] { return widget->isVisible() == visible; });
    };

    action("view.sidebar")->trigger();
    EXPECT_TRUE(shown(sidebar, false));
    EXPECT_FALSE(action("view.sidebar")->isChecked());
    QTest::keyClick(&app->mainWindow(), Qt::Key_F9);
    EXPECT_TRUE(shown(sidebar, true));
    EXPECT_TRUE(action("view.sidebar")->isChecked());

    EXPECT_FALSE(action("view.inspector")->isChecked());
    action("view.inspector")->trigger();
    EXPECT_TRUE(shown(content.detailsPanel(), true));
    EXPECT_TRUE(action("view.inspector")->isChecked());
    // Closed from the window (its close button clears the selection), the check mark follows.
    content.setShowInspector(false);
    EXPECT_TRUE(shown(content.detailsPanel(), false));
    EXPECT_FALSE(action("view.inspector")->isChecked());

    QWidget* datePicker = content.toolBar()->findChild<QWidget*>(QStringLiteral("datePicker"));
    ASSERT_NE(datePicker, nullptr);
    EXPECT_TRUE(datePicker->isVisible());
    EXPECT_TRUE(action("view.toolbar:datePicker")->isChecked());
    action("view.toolbar:datePicker")->trigger();
    EXPECT_EQ(env.settings->text(QStringLiteral("hiddenToolbarItems")), QStringLiteral("datePicker"));
    EXPECT_TRUE(shown(datePicker, false));
    EXPECT_FALSE(action("view.toolbar:datePicker")->isChecked());
    action("view.toolbar:datePicker")->trigger();
    EXPECT_TRUE(shown(datePicker, true));

    // A right click on the toolbar offers the same checks.
    MainToolbar* toolbar = content.toolBar();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(toolbar->width() / 2, 5),
                            toolbar->mapToGlobal(QPoint(toolbar->width() / 2, 5)));
    QApplication::sendEvent(toolbar, &click);
    QMenu* items = toolbar->itemsMenu();
    ASSERT_TRUE(items->isVisible());
    QStringList checked;
    for (QAction* item : items->actions())
        checked.append(item->iconText() + (item->isChecked() ? QStringLiteral(" ✓") : QString()));
    EXPECT_EQ(checked, (QStringList{"View Picker ✓", "Date Picker ✓", "Working Drives Only ✓", "Scan Menu ✓",
                                    "Pause and Stop ✓"}));
    items->actions().at(3)->trigger();
    items->close();
    EXPECT_EQ(env.settings->text(QStringLiteral("hiddenToolbarItems")), QStringLiteral("scanMenu"));
    EXPECT_TRUE(shown(toolbar->scanButton(), false));
    EXPECT_FALSE(action("view.toolbar:scanMenu")->isChecked());
}

TEST_F(PellimorAppTest, largerTextScalesTheWholeApplicationAtOnce) {
    app->openManual();
    app->openReport();
    app->openSettings();
    QDialog sheet(&app->mainWindow());
    auto* sheetButton = new QPushButton(QStringLiteral("Close"), &sheet);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tovlin"), QStringLiteral("Something happened."),
                    QMessageBox::Ok, &app->mainWindow());
    QMenu* menu = app->menus().menu(QStringLiteral("view"));
    ASSERT_NE(menu, nullptr);
    // What is made before and after the change alike, the platform's own dialogs included.
    const auto shareTheBody = [&](double points) {
        const auto message = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Tovlin"),
                                                           QStringLiteral("Done."));
        const QList<std::pair<const char*, const QWidget*>> widgets{
            {"main window", &app->mainWindow()},       {"manual", app->manualWindow()},
            {"report", app->reportWindow()},           {"settings", app->settingsWindow()},
            {"sheet's button", sheetButton},           {"message box", &box},
            {"message box made now", message.get()},   {"menu", menu},
            {"menu bar", app->mainWindow().menuBar()},
        };
        // Widgets that stand follow the application's font as its change is delivered.
        EXPECT_TRUE(test::waitUntil([&] {
            return std::all_of(widgets.begin(), widgets.end(), [&](const auto& entry) {
                return entry.second->font().pointSizeF() == points;
            });
        }));
        for (const auto& [what, widget] : widgets)
            EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), points) << what;
        EXPECT_DOUBLE_EQ(QApplication::font("QMenu").pointSizeF(), points);
        EXPECT_DOUBLE_EQ(QApplication::font("QMessageBox").pointSizeF(), points);
    };
    shareTheBody(10);

    env.settings->setFlag(QStringLiteral("comfortableText"), true);
    shareTheBody(13);
    // The least size grows, but never past the screen.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(app->mainWindow().minimumSize(), QSize(1250, 760).boundedTo(screen));

    action("view.largerText")->trigger();
    EXPECT_FALSE(env.settings->flag(QStringLiteral("comfortableText"), true));
    shareTheBody(10);
}

TEST_F(PellimorAppTest, theMainWindowKeepsItsPlaceOnTheScreenBetweenRuns) {
    // As wide as the screen, which is narrower than the window's least width; lower than it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect place(screen.x(), screen.y() + 40, screen.width(), 700);
    ASSERT_LE(place.bottom(), screen.bottom());
    app->showMainWindow();
    app->mainWindow().setGeometry(place);
    app->mainWindow().close();
    EXPECT_EQ(env.settings->text(QStringLiteral("mainWindowGeometry")),
              QStringLiteral("%1,%2,%3,700").arg(place.x()).arg(place.y()).arg(place.width()));
    EXPECT_FALSE(env.settings->flag(QStringLiteral("mainWindowMaximized"), true));

    const auto again = [this] {
        app.reset();
        app = std::make_unique<PellimorApp>();
        EXPECT_TRUE(test::waitUntil([this] { return app->catalog().isOpen(); }));
    };
    again();
    EXPECT_EQ(app->mainWindow().geometry(), place);

    // Saved on a screen that is no longer there: it opens on this one.
    env.settings->setText(QStringLiteral("mainWindowGeometry"), QStringLiteral("3000,200,700,500"));
    again();
    EXPECT_EQ(app->mainWindow().geometry(), Appearance::mainOpeningGeometry(std::nullopt, {screen}));
}

TEST_F(PellimorAppTest, appearanceColorsEveryWindow) {
    app->openManual();
    app->openReport();
    app->openSettings();
    const QColor dark = WindowLook::darkPalette().color(QPalette::Window);
    const QColor light = WindowLook::lightPalette().color(QPalette::Window);
    ASSERT_NE(dark, light);

    env.settings->setText(QStringLiteral("appearance"), QStringLiteral("dark"));
    for (QWidget* window : QList<QWidget*>{&app->mainWindow(), app->manualWindow(), app->reportWindow(),
                                           app->settingsWindow()}) {
        EXPECT_EQ(window->palette().color(QPalette::Window), dark) << window->objectName().toStdString();
        EXPECT_TRUE(window->testAttribute(Qt::WA_SetPalette));
    }
    // Child widgets inherit it.
    EXPECT_EQ(app->mainWindow().centralWidget()->palette().color(QPalette::WindowText),
              WindowLook::darkPalette().color(QPalette::WindowText));
    // Menus pop up as windows of their own; they are dark too.
    EXPECT_EQ(app->menus().menu(QStringLiteral("view"))->palette().color(QPalette::Window), dark);
    EXPECT_EQ(app->menus().menu(QStringLiteral("scan.entireDrive"))->palette().color(QPalette::Window), dark);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));

    env.settings->setText(QStringLiteral("appearance"), QStringLiteral("light"));
    EXPECT_EQ(app->reportWindow()->palette().color(QPalette::Window), light);

    // Spelled with a capital, it is no scheme: the windows follow the system again.
    env.settings->setText(QStringLiteral("appearance"), QStringLiteral("Dark"));
    for (QWidget* window : QList<QWidget*>{&app->mainWindow(), app->manualWindow(), app->reportWindow(),
                                           app->settingsWindow()}) {
        EXPECT_FALSE(window->testAttribute(Qt::WA_SetPalette)) << window->objectName().toStdString();
        EXPECT_EQ(window->palette().color(QPalette::Window),
                  QApplication::palette(window).color(QPalette::Window));
    }
}

TEST_F(PellimorAppTest, manualAndReportAreSingleWindows) {
    action("help.manual")->trigger();
    ManualWindow* manual = app->manualWindow();
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(env.settings->text(QStringLiteral("manualDoc")), QStringLiteral("Manual"));
    action("help.whatsNew")->trigger();
    EXPECT_EQ(env.settings->text(QStringLiteral("manualDoc")), QStringLiteral("What's New"));
    manual->close();
    action("help.manual")->trigger();
    EXPECT_EQ(app->manualWindow(), manual);
    EXPECT_TRUE(manual->isVisible());
    EXPECT_EQ(manual->windowTitle(), QStringLiteral("Tovlin Manual"));
    EXPECT_EQ(windowsOfType("pellimor::ManualWindow"), 1);

    action("help.reportProblem")->trigger();
    action("help.reportProblem")->trigger();
    ASSERT_NE(app->reportWindow(), nullptr);
    EXPECT_EQ(windowsOfType("pellimor::ReportWindow"), 1);
    EXPECT_EQ(app->reportWindow()->windowTitle(), QStringLiteral("Report a Problem"));
    EXPECT_EQ(app->reportWindow()->size(), QSize(700, 720));

    action("app.settings")->trigger();
    action("app.settings")->trigger();
    EXPECT_EQ(windowsOfType("pellimor::SettingsWindow"), 1);

    // None of them keeps the program running once the main window closes.
    EXPECT_FALSE(manual->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(app->reportWindow()->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(app->settingsWindow()->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(PellimorAppTest, reportAProblemRaisesAnOpenReportWithoutReadingItAgain) {
    const auto logLine = [](const QString& message) {
        ErrorLog::write(ErrorLog::Level::error, QStringLiteral("scan"), message, std::nullopt,
                        ErrorLog::url(), ErrorLog::capBytes, QDateTime::currentDateTimeUtc());
    };
    const auto shown = [this] {
        return app->reportWindow()->findChild<QPlainTextEdit*>(QStringLiteral("report"))->toPlainText();
    };
    logLine(QStringLiteral("First problem."));
    action("help.reportProblem")->trigger();
    ReportWindow* window = app->reportWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->minimumSize(), QSize(620, 600));
    EXPECT_TRUE(shown().contains(QStringLiteral("First problem.")));

    logLine(QStringLiteral("Second problem."));
    action("help.reportProblem")->trigger();
    EXPECT_EQ(app->reportWindow(), window);
    EXPECT_FALSE(shown().contains(QStringLiteral("Second problem.")));

    // Shown anew, it reads the log again.
    window->close();
    action("help.reportProblem")->trigger();
    EXPECT_TRUE(shown().contains(QStringLiteral("Second problem.")));
}

// The platform layer reaches the desktop only through the opener the windowed application
// installs: while it stands, what is opened goes to QDesktopServices; once it is gone, opening
// says there is no desktop again.
TEST_F(PellimorAppTest, itemsOpenOnTheDesktopWhileTheApplicationStands) {
    QTextBrowser desktop; // stands in for the desktop's program for web pages
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "setSource");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
    const QUrl page(QStringLiteral("https://tovlin.app/help"));
    platform::SystemFileManagerShell().openUrl(page);
    EXPECT_EQ(desktop.source(), page);

    app.reset();
    EXPECT_FALSE(platform::Opener::current());
}

TEST_F(PellimorAppTest, firstShowingStartsTheWatchdogAndWritesTheStartMarkerOnce) {
    const bool alreadyHandled = PellimorApp::firstShowHandled();
    const bool headless = ErrorLog::headless();
    ErrorLog::setHeadless(false);
    const auto startLines = [] {
        QFile log(ErrorLog::url());
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return int(QString::fromUtf8(log.readAll()).count(QStringLiteral(" INFO start: ")));
    };

    app->showMainWindow();
    EXPECT_TRUE(PellimorApp::firstShowHandled());
    app->mainWindow().close();
    app->showMainWindow();
    auto second = std::make_unique<PellimorApp>();
    second->showMainWindow();
    second.reset();
    ErrorLog::setHeadless(headless);

    // Once per process: when an earlier test in this process showed a main window first, this
    // test's data folder gets no marker at all.
    EXPECT_EQ(startLines(), alreadyHandled ? 0 : 1);
}

// The fault this guards: the process ends without tearing the catalogue down, and tearing it
// down was what waited for its last writes; a save still queued when the user quits would be
// lost with the process, and a catalogue never saved before would not be there at all.
TEST_F(PellimorAppTest, theEndingPutsTheLastCatalogueAskedForOnTheDisk) {
    const QString file = QDir(env.dataDir).filePath(QStringLiteral("catalog.json"));
    ASSERT_FALSE(QFile::exists(file));
    const auto library = [&](const QString& name) {
        LibraryInfo record;
        record.name = name;
        record.path = volumes + QStringLiteral("/Films/") + name + QStringLiteral(".fcpbundle");
        record.scannedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
        return record;
    };

    // Every thread of the work pool held, so the catalogue's writer cannot start before the
    // ending: what is on the disk afterwards the ending wrote itself.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const auto unblock = qScopeGuard([&] {
        release.set_value();
        workPool()->waitForDone();
    });
    std::atomic<int> holding{0};
    const int threads = workPool()->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        workPool()->start([released, &holding] {
            ++holding;
            released.wait();
        });
    ASSERT_TRUE(test::waitUntil([&] { return holding.load() == threads; }));

    // Two saves queued as a scan queues them: the later takes the place of the earlier.
    const std::unique_ptr<ScanHost> host = app->catalog().scanHost();
    app->catalog().seed({.libraries = QList<LibraryInfo>{library(QStringLiteral("Wedding"))}});
    host->save();
    app->catalog().seed({.libraries = QList<LibraryInfo>{library(QStringLiteral("Wedding")),
                                                         library(QStringLiteral("Corporate"))}});
    host->save();
    ASSERT_FALSE(QFile::exists(file));

    app->prepareToEnd();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QStringList names;
    for (const QJsonValue& record :
         QJsonDocument::fromJson(saved.readAll()).object().value(QStringLiteral("libraries")).toArray())
        names.append(record.toObject().value(QStringLiteral("name")).toString());
    EXPECT_EQ(names, (QStringList{QStringLiteral("Wedding"), QStringLiteral("Corporate")}));
}

} // namespace
