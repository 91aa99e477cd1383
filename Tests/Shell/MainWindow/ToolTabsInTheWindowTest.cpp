// The Compare and Plug-ins tabs in the main window, offscreen: the window shows each tool's view
// on its page, makes it afresh each time the tab is shown again (its check boxes and sort start
// anew, the column layout read back), hands it the applied search, presents it again at its
// redraw after the catalogue changed and leaves it alone at a redraw with nothing new; and a
// library's plug-in section in the details panel. What the views show is their own tests'.

#include "Catalogue/Scan/ScanHost.h"
#include "Compare/CompareColumns.h"
#include "Compare/Views/CompareTable.h"
#include "Compare/Views/CompareView.h"
#include "Plugins/Views/LibraryPlugins.h"
#include "Plugins/Views/PluginsModel.h"
#include "Plugins/Views/PluginsView.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"
#include "Widgets/ButtonTreeView.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;
using test::MainWindowHarness;

namespace {

// The window's search field applied, and what it redraws after it done.
void applySearch(MainWindowHarness& window, const QString& text) {
    window.content().setSearch(text);
    ASSERT_TRUE(test::waitUntil([&] { return window.content().state().appliedSearch == text; }));
    window.drain();
}

TEST(ToolTabsInTheWindowTest, theCompareTabIsMadeAfreshFollowsTheSearchAndComparesAgainAtTheRedraw) {
    MainWindowHarness window(QStringLiteral("compare-window"));
    const auto copy = [&](const QString& drive, const QString& name, const QStringList& projects) {
        const QString path = QDir(window.volumes).filePath(drive + QStringLiteral("/") + name + ".fcpbundle");
        QDir().mkpath(path);
        LibraryInfo library = test::libraryRecord(path, drive);
        library.libraryIdentifier = name;
        library.events.first().projects.clear();
        for (const QString& title : projects) {
            ProjectInfo project;
            project.name = title;
            project.modified = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
            project.fingerprint = title;
            library.events.first().projects.append(project);
        }
        return library;
    };
    // "Wedding" in two places, Archive's behind; "Promo" in one.
    const QList<LibraryInfo> libraries = {copy("Studio", "Wedding", {"Ceremony", "Party"}),
                                          copy("Archive", "Wedding", {"Ceremony"}),
                                          copy("Studio", "Promo", {"Cut"})};
    QStringList opened;
    window.startWith(libraries, {QStringLiteral("Studio"), QStringLiteral("Archive")}, Mode::compare, opened);
    EXPECT_EQ(window.page(), QStringLiteral("comparePage"));
    QPointer<CompareView> view = window.content().findChild<CompareView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->groups().size(), 1);
    EXPECT_FALSE(view->showsEmptyState());

    // The window's search reaches the tab.
    applySearch(window, QStringLiteral("Promo"));
    EXPECT_TRUE(view->showsEmptyState());
    applySearch(window, QString());
    EXPECT_FALSE(view->showsEmptyState());

    // The media list replaced: the window's redraw compares again, without being asked.
    const int comparisons = view->comparisons();
    window.catalog().scanHost()->saveMedia({MediaEntry{QStringLiteral("A001.mov"), 1000, "Day 1"}},
                                           libraries[0].path);
    window.catalog().loadAllMedia();
    EXPECT_TRUE(test::waitUntil([&] { return view->comparisons() == comparisons + 1; }));

    // Shown again after another tab: a new view, its check box as it starts, the column the
    // user moved where it was put.
    view->onlyOutOfSyncBox()->setChecked(true);
    QHeaderView* header = view->table()->header();
    header->moveSection(header->visualIndex(CompareColumns::size), 0);
    window.showMode(Mode::libraries);
    window.showMode(Mode::compare);
    EXPECT_TRUE(view.isNull());
    view = window.content().findChild<CompareView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->onlyOutOfSyncBox()->isChecked());
    EXPECT_EQ(view->table()->header()->visualIndex(CompareColumns::size), 0);
    EXPECT_EQ(view->groups().size(), 1);
}

TEST(ToolTabsInTheWindowTest, thePluginsTabIsMadeAfreshFollowsTheSearchAndARedrawWithNothingNewLeavesIt) {
    // A home of its own, where no template is installed.
    const test::ScopedEnvironment home("HOME",
                                       test::TestEnv::freshDir(QStringLiteral("plugins-window-home")));
    MainWindowHarness window(QStringLiteral("plugins-window"));
    const QString path = QDir(window.volumes).filePath(QStringLiteral("Studio/Wedding.fcpbundle"));
    QDir().mkpath(path);
    LibraryInfo wedding = test::libraryRecord(path, QStringLiteral("Studio"));
    wedding.events.first().plugins = QList<PluginUse>{};
    wedding.events.first().projects.first().plugins = {
        PluginUse{QStringLiteral("Title"), QStringLiteral("Glow"), QStringLiteral("Glow"),
                  QStringLiteral("~/Titles.localized/Glow.moti"), 1}};
    QStringList opened;
    window.startWith({wedding}, {QStringLiteral("Studio")}, Mode::plugins, opened);
    // Whatever an earlier test of this process checked is asked again.
    window.catalog().recheckPlugins();
    const auto drain = [&] {
        window.drain();
        ASSERT_TRUE(test::waitUntil([&] {
            const auto* shown = window.content().findChild<PluginsView*>();
            return !window.catalog().isWorkingOutPlugins() && (!shown || !shown->isBuilding());
        }));
    };
    drain();
    EXPECT_EQ(window.page(), QStringLiteral("pluginsPage"));
    QPointer<PluginsView> view = window.content().findChild<PluginsView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->nodes().size(), 1);

    // The window drawn again with nothing new: no build, nothing told to the table.
    const quint64 builds = view->buildsStarted();
    const QSignalSpy reset(view->model(), &QAbstractItemModel::modelReset);
    const QSignalSpy data(view->model(), &QAbstractItemModel::dataChanged);
    window.content().refresh();
    drain();
    EXPECT_EQ(view->buildsStarted(), builds);
    EXPECT_EQ(reset.count() + data.count(), 0);

    // The window's search reaches the tab.
    applySearch(window, QStringLiteral("nothing-uses-this"));
    drain();
    EXPECT_TRUE(view->showsEmptyState());
    applySearch(window, QString());
    drain();
    EXPECT_EQ(view->nodes().size(), 1);

    // Shown again after another tab: a new view, "Only problems" and the sort as they start.
    view->onlyProblemsBox()->setChecked(true);
    view->setSort(view->sort().clicked(PluginSort::Field::name));
    window.showMode(Mode::libraries);
    window.showMode(Mode::plugins);
    drain();
    EXPECT_TRUE(view.isNull());
    view = window.content().findChild<PluginsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->onlyProblemsBox()->isChecked());
    EXPECT_EQ(view->sort(), PluginSort{});

    // The library's section in its details, made afresh for it.
    window.content().setMode(Mode::libraries);
    window.content().setSelection(wedding.path);
    window.content().setShowInspector(true);
    drain();
    auto* section = window.content().findChild<LibraryPlugins*>();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->expanded().isEmpty());
    EXPECT_EQ(section->packIds(), QStringList{"Title|Glow"});
}

} // namespace
