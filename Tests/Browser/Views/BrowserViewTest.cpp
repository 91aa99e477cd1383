// The library browser offscreen over a real catalogue: rows opening and closing as scripted
// sequences (with Qt's model tester watching), by the triangle and the keyboard, the columns'
// arrangement, the strips and the summary, the row menu and the double click, the path card,
// and the UI trace. The view builds its tree on the work pool: every step waits until the
// newest build has come back.

#include "Browser/Views/BrowserView.h"

#include "App/AppAction.h"
#include "App/NotificationHub.h"
#include "Browser/BrowserColumns.h"
#include "Browser/Views/BrowserDelegate.h"
#include "Browser/Views/BrowserModel.h"
#include "Browser/Views/PathHoverCard.h"
#include "Catalogue/Logs/UITrace.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/RecordingFileManager.h"
#include "Tests/Fakes/VirtualClock.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Wait.h"
#include "Widgets/ColumnChooser.h"
#include "Widgets/ColumnPrefs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace pellimor;
using namespace std::chrono_literals;

namespace {

using Projects = QStringList;

// Fixture with a real catalogue from the test environment, a shown BrowserView built over it, and
// the window's side of things: shown, search, result, dateMode, selection and the two flags. A
// test edits those fields and calls present() as the window would on a redraw, so every check sees
// the tree built from exactly what the fields hold at that moment.
class BrowserViewTest : public ::testing::Test {
protected:
    // The catalogue is made before the view because makeView passes *catalog to it. The opener
    // only records the library's path in opened, so tests check an open by reading that list.
    void SetUp() override {
        catalog = env.makeCatalog();
        catalog->setOpener([this](const LibraryInfo& library) { opened.append(library.path); });
        makeView();
    }
    // The view goes first because it was built from *catalog. Resetting the catalogue first would
    // destroy the view after what it was made from.
    void TearDown() override {
        view.reset();
        catalog.reset();
    }

    // Assigning to view destroys any earlier view, so tests call this again for a fresh one that
    // reads the stored column arrangement anew. The size and show() give the table real geometry
    // for visualRect, indexAt and the scroll bar.
    void makeView() {
        view = std::make_unique<BrowserView>(*catalog);
        view->resize(1400, 500);
        view->show();
        // The view is the connection's context, so the lambda dies with it. selection is written
        // here and handed back on the next present(), the same round trip the window makes.
        QObject::connect(view.get(), &BrowserView::selectionEdited, view.get(),
                         [this](const std::optional<QString>& id) { selection = id; });
    }

    // A library in the test's folder with events of projects; online unless said otherwise
    // (its bundle folder exists).
    LibraryInfo library(const QString& name, const QList<std::pair<QString, Projects>>& events,
                        bool online = true) {
        LibraryInfo info;
        // The path is <folder>/<name>.fcpbundle, for example <folder>/Alpha.fcpbundle for "Alpha".
        // It is also the library's row id, which id() builds on.
        info.path = QDir(folder).filePath(name + QStringLiteral(".fcpbundle"));
        info.name = name;
        info.volumeName = QStringLiteral("Macintosh HD");
        // A fixed scan time keeps the date cells the same on every run.
        info.scannedAt = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
        for (const auto& [eventName, projects] : events) {
            EventInfo event;
            event.name = eventName;
            // Every event starts at 1000. The scan test adds 4096 to it to stand for a library
            // read again larger.
            event.originalSize = 1000;
            for (const QString& projectName : projects) {
                ProjectInfo project;
                project.name = projectName;
                event.projects.append(project);
            }
            info.events.append(event);
        }
        // Only an online library gets its bundle folder on disk. The menu test, the update button
        // test and the missing-folder checks rely on an offline one having none.
        if (online)
            QDir().mkpath(info.path);
        return info;
    }

    // Seeds the catalogue and makes the window show the same list. Tests that need the two to
    // differ assign shown directly afterwards, as the missing files and path card tests do.
    void catalogue(const QList<LibraryInfo>& libraries) {
        catalog->seed({.libraries = libraries});
        shown = libraries;
    }

    // The window's redraw: the browser gets what the window holds now.
    void present() {
        // A fresh Inputs is filled on each call, so a field left at its default, such as an empty
        // result, is handed over as it is.
        BrowserView::Inputs in;
        in.libraries = shown;
        // The query is rebuilt from the search text each time; expectInStep builds the same one to
        // ask the expansion state.
        in.query = SearchQuery(search);
        in.result = result;
        in.dateMode = dateMode;
        in.selection = selection;
        in.groupByDrive = groupByDrive;
        in.missingForList = missingForList;
        view->present(in);
        // Each redraw waits for its build, so the checks that follow never see an older tree.
        drain();
    }
    // Until the newest build is applied.
    void drain() const {
        // test::drain runs the pending work first. The ASSERT ends only this helper on failure,
        // not the calling test, but the failure is still recorded.
        test::drain();
        ASSERT_TRUE(test::waitUntil([this] { return view->isSettled(); }, "the browser's tree"));
    }

    QTableView& table() const { return *view->table(); }
    BrowserModel& model() const { return *view->model(); }
    // Callers treat an invalid index as "not shown now", as expectInStep does for a selection
    // whose row is hidden.
    QModelIndex at(const QString& id, int column = 0) const { return model().indexOf(id, column); }
    // Ids are the library path with the event and project names appended after '|'. For example,
    // id(alpha, "E1", "P1") gives "<alpha path>|E1|P1", and a hit row passes "#keywords|zoom" as
    // the project. The project is appended even when the event is empty.
    QString id(const LibraryInfo& library, const QString& event = {}, const QString& project = {}) const {
        QString text = library.path;
        if (!event.isEmpty())
            text += u'|' + event;
        if (!project.isEmpty())
            text += u'|' + project;
        return text;
    }

    // The rows the table shows, in order, each indented by two blanks per level.
    QStringList visibleRows() const {
        QStringList rows;
        for (int row = 0; row < model().rowCount(); ++row) {
            const QModelIndex index = model().index(row, 0);
            rows.append(QString(index.data(BrowserModel::kLevelRole).toInt() * 2, u' ') +
                        index.data().toString());
        }
        return rows;
    }
    bool disclosable(const QString& rowId) const {
        return at(rowId).data(BrowserModel::kDisclosableRole).toBool();
    }
    // The rows one level below the row, listed after it while it is open.
    int childCount(const QString& rowId) const {
        const QModelIndex index = at(rowId);
        const int level = index.data(BrowserModel::kLevelRole).toInt();
        int count = 0;
        for (int row = index.row() + 1; row < model().rowCount(); ++row) {
            const int below = model().index(row, 0).data(BrowserModel::kLevelRole).toInt();
            if (below <= level)
                break;
            count += below == level + 1 ? 1 : 0;
        }
        return count;
    }

    // Every row that can open is open exactly when the expansion state says so, only an open
    // row is followed by rows below it, and the table selects the window's selection.
    void expectInStep(const char* step) const {
        SCOPED_TRACE(step);
        const SearchQuery query(search);
        for (int row = 0; row < model().rowCount(); ++row) {
            const QModelIndex index = model().index(row, 0);
            const BNode* node = model().node(index);
            const int level = index.data(BrowserModel::kLevelRole).toInt();
            const bool open = index.data(BrowserModel::kOpenRole).toBool();
            if (index.data(BrowserModel::kDisclosableRole).toBool()) {
                // The open role must agree with the expansion state for the same id, library,
                // autoOpen and query. Rows opened by a search, not only by hand, are therefore
                // held to it too.
                EXPECT_EQ(open, view->expansion().isShown(node->id, model().row(index)->library->id,
                                                          node->autoOpen, query))
                    << node->id.toStdString();
            }
            // Past the last row the index is invalid, so the last row is never checked against a
            // follower.
            const QModelIndex next = model().index(row + 1, 0);
            // A deeper row may only follow an open row, and only one level deeper. A jump from
            // level 0 to level 2 fails here.
            if (next.isValid() && next.data(BrowserModel::kLevelRole).toInt() > level) {
                EXPECT_TRUE(open) << node->id.toStdString();
                EXPECT_EQ(next.data(BrowserModel::kLevelRole).toInt(), level + 1) << node->id.toStdString();
            }
        }
        // A selection whose row is in the tree must be the one selected row. A selection with no
        // row shown, such as an event of a closed library, must leave the table selecting nothing.
        const QModelIndexList selected = table().selectionModel()->selectedRows();
        if (selection && at(*selection).isValid()) {
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(selected.first().data(BrowserModel::kIdRole).toString(), *selection);
        } else {
            EXPECT_TRUE(selected.isEmpty());
        }
    }

    // A user's click on a row's name.
    void click(const QString& rowId) {
        // Clicks the centre of the row's fcp cell instead of column 0. The present() afterwards
        // hands back the selection that selectionEdited wrote into the fixture.
        const QRect rect = table().visualRect(at(rowId, model().columnOf(QStringLiteral("fcp"))));
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, rect.center());
        present();
    }
    // A user's press on a row's disclosure triangle.
    void disclose(const QString& rowId, bool open) {
        // Goes straight through setRowOpen instead of hitting the triangle. drain waits for any
        // build the change started before the window redraws.
        view->setRowOpen(rowId, open);
        drain();
        present();
    }
    void clickButton(QPushButton* button) {
        button->click();
        drain();
    }

    test::CatalogTestEnv env{QStringLiteral("browser-view")};
    // The reveal and hover card tests advance this clock instead of waiting in real time.
    test::ScopedVirtualClock clock;
    // Shared with the services below, so the menu test can read what was revealed and opened.
    std::shared_ptr<test::RecordingFileManager> files = std::make_shared<test::RecordingFileManager>();
    // Installs the recording file manager for the life of the fixture. It is declared after files,
    // so it is built from the already-made pointer.
    platform::ScopedServices shell{test::RecordingFileManager::services(files)};
    // A fresh folder per fixture, so bundle folders made by library() do not leak between tests.
    const QString folder = test::TestEnv::freshDir(QStringLiteral("browser-libraries"));
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<BrowserView> view;
    // Paths that the catalogue's opener received, in order.
    QStringList opened;

    // What the window holds.
    QList<LibraryInfo> shown;
    QString search;
    SearchResult result;
    // Passed on every redraw, including the hand-built Inputs in the newest-build test.
    QString dateMode = QStringLiteral("modified");
    std::optional<QString> selection;
    bool groupByDrive = false;
    bool missingForList = false;
};

// ---- Rows ---------------------------------------------------------------------------------------

TEST_F(BrowserViewTest, scriptedSequencesKeepTheOpenRowsAndTheSelectionInStep) {
    // Fatal mode stops the test at the first model signal that breaks Qt's rules. Every insert,
    // remove and change below is checked as it happens.
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // E3 has no projects, so it must not be disclosable once Alpha is open.
    const LibraryInfo alpha =
        library(QStringLiteral("Alpha"), {{"E1", {"P1", "P2"}}, {"E2", {"P3"}}, {"E3", {}}});
    const LibraryInfo beta = library(QStringLiteral("Beta"), {{"F1", {"Q1"}}});
    const LibraryInfo gamma = library(QStringLiteral("Gamma"), {});
    // Handed over out of order; the rows come back sorted by name as Alpha, Beta, Gamma.
    catalogue({beta, gamma, alpha});
    present();
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "Beta", "Gamma"}));
    // A closed library reports its events without having them; one without events cannot open.
    EXPECT_TRUE(disclosable(alpha.path));
    EXPECT_EQ(childCount(alpha.path), 0);
    EXPECT_FALSE(disclosable(gamma.path));
    expectInStep("first");

    click(alpha.path);
    // The click reached the fixture only through selectionEdited and present().
    ASSERT_EQ(selection, alpha.path);

    disclose(alpha.path, true);
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "  E1", "  E2", "  E3", "Beta", "Gamma"}));
    EXPECT_FALSE(disclosable(id(alpha, "E3")));
    expectInStep("library opened");

    disclose(id(alpha, "E1"), true);
    EXPECT_EQ(visibleRows(),
              (QStringList{"Alpha", "  E1", "    P1", "    P2", "  E2", "  E3", "Beta", "Gamma"}));
    // No fourth level.
    EXPECT_FALSE(disclosable(id(alpha, "E1", "P1")));
    EXPECT_TRUE(model().flags(at(id(alpha, "E1", "P1"))) & Qt::ItemNeverHasChildren);
    expectInStep("event opened");

    disclose(id(alpha, "E1"), false);
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "  E1", "  E2", "  E3", "Beta", "Gamma"}));
    expectInStep("event closed");

    // A search that found a keyword and a project in E1 opens Alpha and E1 by itself.
    search = QStringLiteral("zoom");
    // Each search in these tests carries a result id that the earlier results did not have.
    result.id = 1;
    SearchResult::Event e1;
    e1.hits = {{SearchArea::keywords, QStringLiteral("zoom")}};
    e1.projects.insert(QStringLiteral("P1"), {{SearchArea::projectName, QStringLiteral("P1")}});
    result.libraries[alpha.path].events.insert(QStringLiteral("E1"), e1);
    present();
    // Only the matching library, event and project show, with the keyword hit as a row under E1
    // after P1. Beta, Gamma, E2, E3 and P2 are left out.
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "  E1", "    P1", "    zoom"}));
    expectInStep("search");

    disclose(alpha.path, false);
    EXPECT_EQ(visibleRows(), QStringList{"Alpha"});
    expectInStep("search-opened library closed");

    // While searching, Expand All opens every event of the matched library, showing P2, E2, P3 and
    // E3. Beta and Gamma stay out.
    clickButton(view->expandAllButton());
    EXPECT_EQ(visibleRows(),
              (QStringList{"Alpha", "  E1", "    P1", "    P2", "    zoom", "  E2", "    P3", "  E3"}));
    expectInStep("Expand All while searching");

    // Clearing the search forgets what was opened for it.
    search.clear();
    result = SearchResult::empty();
    present();
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "Beta", "Gamma"}));
    expectInStep("search cleared");

    clickButton(view->expandAllButton());
    // Without a search, Expand All opens all three levels of every library. Gamma has no events,
    // so nothing appears under it.
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "  E1", "    P1", "    P2", "  E2", "    P3", "  E3",
                                          "Beta", "  F1", "    Q1", "Gamma"}));
    expectInStep("Expand All");

    clickButton(view->collapseAllButton());
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "Beta", "Gamma"}));
    expectInStep("Collapse All");
    // Collapsing everything leaves the selected library selected.
    EXPECT_EQ(selection, alpha.path);
}

TEST_F(BrowserViewTest, theTriangleAndTheArrowKeysOpenAndCloseRows) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {{"E1", {"P1"}}, {"E2", {}}});
    const LibraryInfo beta = library(QStringLiteral("Beta"), {{"F1", {}}});
    catalogue({alpha, beta});
    present();
    // The triangle's rectangle comes from the delegate, computed from the name cell's rectangle
    // and the row's level, so a deeper row's triangle sits further in.
    const auto pressTriangle = [&](const QString& rowId) {
        const QModelIndex name = at(rowId, model().columnOf(QStringLiteral("name")));
        const QRect triangle = BrowserDelegate::disclosureRect(table().visualRect(name),
                                                               name.data(BrowserModel::kLevelRole).toInt());
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, triangle.center());
        drain();
        present();
    };
    pressTriangle(alpha.path);
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "  E1", "  E2", "Beta"}));
    // The press opened the row without selecting it.
    EXPECT_EQ(selection, std::nullopt);
    pressTriangle(alpha.path);
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "Beta"}));

    // Right opens a closed row, then goes to its first child; Left closes an open row, then
    // goes to its parent.
    click(alpha.path);
    const auto key = [&](Qt::Key pressed) {
        QTest::keyClick(&table(), pressed);
        drain();
        present();
        return table().currentIndex().data(BrowserModel::kIdRole).toString();
    };
    table().setFocus();
    // The sequence is: Right on closed Alpha opens it and stays; Right on open Alpha moves to E1;
    // Right on closed E1 opens it and stays. Left reverses this: close E1, move up to Alpha, close
    // Alpha.
    EXPECT_EQ(key(Qt::Key_Right), alpha.path);
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "  E1", "  E2", "Beta"}));
    EXPECT_EQ(key(Qt::Key_Right), id(alpha, "E1"));
    EXPECT_EQ(key(Qt::Key_Right), id(alpha, "E1"));
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "  E1", "    P1", "  E2", "Beta"}));
    EXPECT_EQ(key(Qt::Key_Left), id(alpha, "E1"));
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "  E1", "  E2", "Beta"}));
    EXPECT_EQ(key(Qt::Key_Left), alpha.path);
    EXPECT_EQ(key(Qt::Key_Left), alpha.path);
    EXPECT_EQ(visibleRows(), (QStringList{"Alpha", "Beta"}));
    // The triangle's state is not part of the row's name (the accessible tree says it).
    EXPECT_EQ(at(alpha.path, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Alpha"));
}

TEST_F(BrowserViewTest, onlyTheNewestBuildIsShown) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {{"E1", {}}});
    const LibraryInfo beta = library(QStringLiteral("Beta"), {{"F1", {}}});
    catalogue({alpha, beta});
    present();
    // The spy starts after the first present, so it counts only applies caused by the two redraws
    // below.
    QSignalSpy applied(view.get(), &BrowserView::treeApplied);
    // Two redraws in one turn: the first one's build, wherever it finishes, is never shown.
    BrowserView::Inputs in;
    // in.libraries differs from shown on purpose; the fixture's present() is not used, so only
    // these two hand-built inputs reach the view.
    in.libraries = {alpha};
    in.dateMode = dateMode;
    view->present(in);
    in.libraries = {beta};
    view->present(in);
    drain();
    // A second drain gives a late build from the first redraw time to come back. A count of 1 then
    // shows it was dropped, not applied late.
    test::drain();
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(visibleRows(), QStringList{"Beta"});
}

TEST_F(BrowserViewTest, aReplacedTreeIsLetGoOfOnceTheWidthsOfTheNextAreIn) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {{"E1", {}}});
    const LibraryInfo beta = library(QStringLiteral("Beta"), {{"F1", {}}});
    catalogue({alpha, beta});
    present();
    // Each tree is held until the next one's widths are in; none is held after that.
    QList<std::weak_ptr<const BrowserBuild::Shown>> replaced;
    // First round: hold the {alpha, beta} tree and present {alpha}. Second round: hold the {alpha}
    // tree and present {beta}. After each round, every tree held so far must be gone.
    for (const QList<LibraryInfo>& next : {QList<LibraryInfo>{alpha}, QList<LibraryInfo>{beta}}) {
        replaced.append(model().shownShared());
        shown = next;
        present();
        test::drain();
        // The new tree's widths must be in before the old trees are checked.
        EXPECT_FALSE(view->contentWidths().isEmpty());
        for (const std::weak_ptr<const BrowserBuild::Shown>& tree : std::as_const(replaced))
            EXPECT_TRUE(tree.expired());
    }
    EXPECT_EQ(visibleRows(), QStringList{"Beta"});
}

TEST_F(BrowserViewTest, rebuildsChangeRowsInPlaceAndKeepTheRowAtTheTop) {
    // Every change below must reach the table as Qt-legal row moves, inserts and changes.
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<LibraryInfo> many;
    for (int i = 0; i < 60; ++i)
        many.append(library(QStringLiteral("Lib %1").arg(i, 2, 10, QChar(u'0')), {{"Day", {"Cut"}}}));
    catalogue(many);
    present();
    disclose(many[30].path, true);
    selection = id(many[30], "Day");
    present();
    // With Lib 30 open and its Day event selected, Lib 30 is put at the top of the viewport.
    table().scrollTo(at(many[30].path), QAbstractItemView::PositionAtTop);
    const QString top = table().indexAt(QPoint(0, 0)).data(BrowserModel::kIdRole).toString();
    ASSERT_EQ(top, many[30].path);
    // Counts resets from here on. The catalogue change and the re-sort must arrive without any.
    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);

    // A library sorted in above the view, and one read again with a second event.
    LibraryInfo first = library(QStringLiteral("Aardvark"), {{"Day", {}}});
    // Lib 30 gains a copy of its first event renamed Night. Because it is open, it must then show
    // 2 children.
    many[30].events.append(many[30].events.first());
    many[30].events.last().name = QStringLiteral("Night");
    catalogue(QList<LibraryInfo>{first} + many);
    present();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(table().indexAt(QPoint(0, 0)).data(BrowserModel::kIdRole).toString(), many[30].path);
    EXPECT_EQ(childCount(many[30].path), 2);
    expectInStep("after the catalogue changed");

    // The other way round by name: the rows move, with what is open and selected below them.
    Q_EMIT table().horizontalHeader()->sectionClicked(model().columnOf(QStringLiteral("name")));
    drain();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(model().index(0, 0).data(BrowserModel::kIdRole).toString(), many.last().path);
    EXPECT_EQ(model().index(model().rowCount() - 1, 0).data(BrowserModel::kIdRole).toString(), first.path);
    EXPECT_EQ(view->sort().keys, (QList<TreeSortKey>{{QStringLiteral("name"), false}}));
    expectInStep("sorted the other way");

    // A new search starts afresh, at the top.
    search = QStringLiteral("nothing");
    result.id = 2;
    present();
    // A new result id is treated as a new search: exactly one reset and a scroll back to the top.
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(table().verticalScrollBar()->value(), 0);
}

TEST_F(BrowserViewTest, librariesPlacedDuringAScanLeaveTheViewWhereItWas) {
    // 200 libraries by name; the scan has placed the middle 60 when the user looks, and places
    // the others in batches as the catalogue hands them over: all after the row at the top, all
    // before it, or some on each side. A view at its top stays at the top, showing the list from
    // its first library; a view scrolled down keeps the row at its top where it is. Neither
    // moves the selection or the current row.
    enum class Batches { after, before, around };
    enum class Focus { none, selected, current };
    struct Case {
        const char* name;
        bool atTop;
        Batches batches;
        Focus focus;
        bool resized; // the libraries placed before are read again, larger
    };
    // Cases cover a view at the top and a view scrolled to the middle, with batches after, before,
    // or on both sides of the top row. Some cases also select or set the current row, or make
    // every placed library larger each time.
    const Case cases[] = {
        {"top, after", true, Batches::after, Focus::none, false},
        {"top, before", true, Batches::before, Focus::none, false},
        {"top, before, first row selected", true, Batches::before, Focus::selected, false},
        {"top, around, current first row", true, Batches::around, Focus::current, true},
        {"middle, after", false, Batches::after, Focus::none, true},
        {"middle, before, top row selected", false, Batches::before, Focus::selected, false},
        {"middle, around", false, Batches::around, Focus::none, false},
        {"middle, around, current top row", false, Batches::around, Focus::current, true},
    };
    QList<LibraryInfo> all;
    for (int i = 0; i < 200; ++i)
        all.append(library(QStringLiteral("Lib %1").arg(i, 3, 10, QChar(u'0')), {{"Day", {"Cut"}}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh view and no selection, so a case's scrolling and focus cannot
        // reach the next.
        makeView();
        selection.reset();
        // The first placement is all[70..129], 60 libraries.
        QList<LibraryInfo> placed = all.mid(70, 60);
        const auto place = [&](const QList<LibraryInfo>& batch) {
            // With resized set, every library already placed grows by 4096 before the batch joins.
            // Rows that exist change size as new ones arrive, including on the first empty
            // placement.
            if (c.resized) {
                for (LibraryInfo& lib : placed)
                    lib.events[0].originalSize += 4096;
            }
            placed += batch;
            catalogue(placed);
            present();
        };
        place({});
        if (c.atTop)
            table().scrollToTop();
        else
            table().scrollTo(model().index(20, 0), QAbstractItemView::PositionAtTop);
        const QString top = table().indexAt(QPoint(0, 0)).data(BrowserModel::kIdRole).toString();
        // Libraries are closed, so each is one row. Row 20 of a list starting at Lib 070 is Lib
        // 090.
        ASSERT_EQ(top, all[c.atTop ? 70 : 90].path);
        // The row's pixel top is recorded; the view must not drift even by part of a row.
        const int topY = table().visualRect(at(top)).top();
        // Selected as the window hands a selection on. A click would also bring its row into
        // sight once the double-click interval has passed, which is Qt's doing, not the scan's.
        if (c.focus == Focus::selected) {
            selection = top;
            present();
        } else if (c.focus == Focus::current)
            table().selectionModel()->setCurrentIndex(at(top), QItemSelectionModel::NoUpdate);
        const QString current = table().currentIndex().data(BrowserModel::kIdRole).toString();

        QList<QList<LibraryInfo>> batches;
        for (int batch = 0; batch < 3; ++batch) {
            // Batch 0, 1 and 2 take all[130..149], all[150..169] and all[170..189] below the top
            // row. Above it they take all[50..69], all[25..44] and all[0..19]. "around" takes the
            // first ten of each, for example all[50..59] plus all[130..139] in batch 0.
            const QList<LibraryInfo> below = all.mid(130 + batch * 20, 20);
            const QList<LibraryInfo> above = all.mid(50 - batch * 25, 20);
            if (c.batches == Batches::after)
                batches.append(below);
            else if (c.batches == Batches::before)
                batches.append(above);
            else
                batches.append(above.mid(0, 10) + below.mid(0, 10));
        }
        for (const QList<LibraryInfo>& batch : std::as_const(batches)) {
            place(batch);
            QCoreApplication::processEvents(); // the table lays out its new rows
            if (c.atTop) {
                // A view at its top stays at scroll value 0, with row 0 in the first pixel row,
                // even after libraries are placed before it.
                EXPECT_EQ(table().verticalScrollBar()->value(), 0);
                EXPECT_EQ(table().indexAt(QPoint(0, 0)).row(), 0);
            } else {
                EXPECT_EQ(table().indexAt(QPoint(0, 0)).data(BrowserModel::kIdRole).toString(), top);
                EXPECT_EQ(table().visualRect(at(top)).top(), topY);
            }
            // The current row is the same id as before the batches, including an empty id when no
            // row was current.
            EXPECT_EQ(table().currentIndex().data(BrowserModel::kIdRole).toString(), current);
            expectInStep("placed");
        }
    }
}

TEST_F(BrowserViewTest, aSelectedEventIsClearedWhenASearchHidesItsLibrary) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {{"E1", {"P1"}}});
    const LibraryInfo beta = library(QStringLiteral("Beta"), {{"F1", {}}});
    catalogue({alpha, beta});
    present();
    // Beta is opened so its F1 row can be clicked and selected.
    disclose(beta.path, true);
    click(id(beta, "F1"));
    ASSERT_EQ(selection, id(beta, "F1"));

    search = QStringLiteral("alpha");
    result.id = 3;
    // Only Alpha matches, by its name, so Beta and its selected event leave the tree.
    result.libraries[alpha.path].hits = {{SearchArea::libraryName, QStringLiteral("Alpha")}};
    present();
    // The view reports the cleared selection through selectionEdited, not only by deselecting the
    // table.
    EXPECT_EQ(selection, std::nullopt);
    EXPECT_TRUE(table().selectionModel()->selectedRows().isEmpty());
}

TEST_F(BrowserViewTest, aRevealScrollsOnlyToARowTheTreeShows) {
    QList<LibraryInfo> many;
    for (int i = 0; i < 60; ++i)
        many.append(library(QStringLiteral("Lib %1").arg(i, 2, 10, QChar(u'0')), {{"Day", {}}}));
    catalogue(many);
    present();
    table().scrollToTop();
    // A reveal is posted as an app action with the row id. Advancing the virtual clock by 250 ms
    // lets anything the view delays run; the scroll position is read afterwards.
    const auto reveal = [&](const QString& rowId) {
        NotificationHub::shared().post(AppAction::revealRow(), rowId);
        clock->advance(250ms);
        return table().verticalScrollBar()->value();
    };
    // An event of a closed library, and a row of no library: nothing moves.
    EXPECT_EQ(reveal(id(many[50], "Day")), 0);
    EXPECT_EQ(reveal(QStringLiteral("/nowhere.fcpbundle")), 0);
    // The library row itself is far enough down in a 500-pixel view that revealing it moves the
    // scroll bar.
    EXPECT_GT(reveal(many[50].path), 0);
}

// ---- Columns and cells --------------------------------------------------------------------------

TEST_F(BrowserViewTest, theLastVisibleColumnAlignsTrailingAndTheArrangementOutlivesTheView) {
    catalogue({library(QStringLiteral("Alpha"), {})});
    present();
    // Keeps only the horizontal part of the header's alignment, so vertical flags do not affect
    // the comparison.
    const auto alignment = [&](const char* column) {
        return model()
                   .headerData(model().columnOf(QString::fromLatin1(column)), Qt::Horizontal,
                               Qt::TextAlignmentRole)
                   .value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    QHeaderView* header = table().horizontalHeader();
    // These three columns start hidden, so alerts is the last visible column in the default
    // arrangement.
    for (const char* hidden : {"optimized", "proxy", "render"})
        EXPECT_TRUE(header->isSectionHidden(model().columnOf(QString::fromLatin1(hidden)))) << hidden;
    EXPECT_EQ(view->lastVisibleColumn(), QStringLiteral("alerts"));
    EXPECT_EQ(alignment("alerts"), Qt::AlignRight);
    EXPECT_EQ(alignment("missingPlugins"), Qt::AlignLeft);
    // size is right-aligned whether or not it is last, unlike missingPlugins.
    EXPECT_EQ(alignment("size"), Qt::AlignRight);

    // Hidden from the header's menu: the next one to the left takes the trailing edge.
    auto* chooser = header->findChild<ColumnChooser*>();
    ASSERT_NE(chooser, nullptr);
    {
        QMenu menu;
        chooser->fillMenu(&menu);
        menu.findChild<QAction*>(QStringLiteral("alerts"))->trigger();
    }
    EXPECT_EQ(view->lastVisibleColumn(), QStringLiteral("missingPlugins"));
    EXPECT_EQ(alignment("missingPlugins"), Qt::AlignRight);
    EXPECT_EQ(alignment("alerts"), Qt::AlignLeft);

    // A new view reads the stored arrangement.
    makeView();
    present();
    EXPECT_TRUE(table().horizontalHeader()->isSectionHidden(model().columnOf(QStringLiteral("alerts"))));
    EXPECT_EQ(view->lastVisibleColumn(), QStringLiteral("missingPlugins"));
}

TEST_F(BrowserViewTest, storedArrangementsThatCannotBeUsedAsTheyAreLeaveATableToSee) {
    // The key the view's column preferences are stored under. Each case writes raw bytes there
    // before a new view reads them.
    const QString key = ColumnPrefs::key(BrowserView::tableName());
    struct Case {
        const char* name;
        QByteArray stored;
        QString lastVisible;
    };
    // For every declared column, a base entry naming it is followed by a visibility entry marking
    // it hidden, so the stored state asks for an empty table.
    QJsonArray hideAll;
    for (const QString& column : BrowserColumns::declared()) {
        hideAll.append(QJsonObject{{"base", QJsonObject{{"explicit", QJsonObject{{"_0", column}}}}}});
        hideAll.append(QJsonObject{{"visibility", QJsonObject{{"hidden", QJsonObject{}}}}});
    }
    // The three cases are bytes that are not JSON, an order naming columns the table may not know
    // ahead of alerts and name, and every column hidden.
    const Case cases[] = {
        {"not JSON", "{columnOrder: [", QStringLiteral("alerts")},
        {"unknown columns first",
         R"({"columnOrder":[{"base":{"explicit":{"_0":"colour"}}},{"base":{"explicit":{"_0":"alerts"}}},)"
         R"({"base":{"explicit":{"_0":"name"}}}]})",
         QStringLiteral("missingPlugins")},
        {"every column hidden", QJsonDocument(QJsonObject{{"perColumnState", hideAll}}).toJson(),
         QStringLiteral("alerts")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.settings->setData(key, c.stored);
        makeView();
        present();
        int shownColumns = 0;
        for (int logical = 0; logical < table().horizontalHeader()->count(); ++logical)
            shownColumns += table().horizontalHeader()->isSectionHidden(logical) ? 0 : 1;
        // Whatever was stored, at least one column is shown.
        EXPECT_GE(shownColumns, 1);
        EXPECT_EQ(view->lastVisibleColumn(), c.lastVisible);
    }
}

TEST_F(BrowserViewTest, versionCellsWithAndWithoutAnInstalledFinalCutPro) {
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        // The view and catalogue are dropped and rebuilt after the Final Cut settings change, so
        // the new catalogue is made with them.
        view.reset();
        catalog.reset();
        if (installed)
            env.finalCut->setLocation(QStringLiteral("/Applications/Final Cut Pro.app"));
        else
            env.finalCut->setLocation(std::nullopt);
        env.finalCut->setVersion(QStringLiteral("10.8"));
        catalog = env.makeCatalog();
        makeView();
        QList<LibraryInfo> libraries;
        // The empty entry leaves fcpVersion unset, because *version is the terminating zero for
        // "".
        for (const char* version : {"10.4", "11.1", "10.8.2", ""}) {
            LibraryInfo lib = library(QStringLiteral("V %1").arg(QString::fromLatin1(version)), {});
            if (*version)
                lib.fcpVersion = QString::fromLatin1(version);
            libraries.append(lib);
        }
        catalogue(libraries);
        present();
        const int fcp = model().columnOf(QStringLiteral("fcp"));
        QStringList texts;
        for (const LibraryInfo& lib : libraries)
            texts.append(at(lib.path, fcp).data().toString());
        // With 10.8 installed, an older library shows an arrow to 10.8 and a newer one names the
        // installed version. 10.8.2 gets a check mark, so it counts as matching 10.8. An unset
        // version shows a dash. Without an install, the bare versions show.
        if (installed)
            EXPECT_EQ(texts, (QStringList{"10.4 → 10.8", "11.1 (yours 10.8)", "10.8.2 ✓", "—"}));
        else
            EXPECT_EQ(texts, (QStringList{"10.4", "11.1", "10.8.2", "—"}));
    }
}

// ---- Strips and the summary -------------------------------------------------------------------

TEST_F(BrowserViewTest, theUpdateButtonFollowsTheLibrariesThatCanBeUpdatedNow) {
    // The catalogue is remade after setting the installed version, as in the version cell test.
    view.reset();
    catalog.reset();
    env.finalCut->setLocation(QStringLiteral("/Applications/Final Cut Pro.app"));
    env.finalCut->setVersion(QStringLiteral("10.8"));
    catalog = env.makeCatalog();
    makeView();
    QList<QStringList> passed;
    // Records the paths of each list the update button passes, in order.
    view->setOnUpdate([&](const QList<LibraryInfo>& libraries) {
        QStringList paths;
        for (const LibraryInfo& lib : libraries)
            paths.append(lib.path);
        passed.append(paths);
    });
    LibraryInfo old = library(QStringLiteral("Old"), {});
    old.fcpVersion = QStringLiteral("10.4");
    LibraryInfo current = library(QStringLiteral("Current"), {});
    current.fcpVersion = QStringLiteral("10.8");
    catalogue({old, current});
    present();
    ASSERT_TRUE(view->updateButton()->isVisibleTo(view.get()));
    // Only Old is older than 10.8, so the count is 1 and a click passes just Old.
    EXPECT_EQ(view->updateButton()->text(), QStringLiteral("Update 1 to Final Cut 10.8…"));
    view->updateButton()->click();
    EXPECT_EQ(passed, QList<QStringList>{{old.path}});

    // A search that shows only the current library leaves the button to the whole list: the
    // library it hides is asked whether it is online all the same.
    search = QStringLiteral("cur");
    result.id = 1;
    // The search shows only Current. The button still counts Old from the whole list.
    result.libraries[current.path].hits = {{SearchArea::libraryName, current.name}};
    present();
    ASSERT_EQ(model().rowCount(), 1);
    ASSERT_TRUE(view->updateButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->updateButton()->text(), QStringLiteral("Update 1 to Final Cut 10.8…"));
    QDir(old.path).removeRecursively(); // unplugged while hidden
    // A new result id with Old's folder gone hides the button, though Old is not shown.
    result.id = 2;
    present();
    EXPECT_FALSE(view->updateButton()->isVisibleTo(view.get()));
    QDir().mkpath(old.path);
    search.clear();
    result = SearchResult::empty();
    present();
    ASSERT_TRUE(view->updateButton()->isVisibleTo(view.get()));

    // A library with a reading problem is not offered for update.
    old.problem = QStringLiteral("The library database could not be read.");
    catalogue({old, current});
    present();
    EXPECT_FALSE(view->updateButton()->isVisibleTo(view.get()));

    old.problem.reset();
    catalogue({old, current});
    // The folder is removed after seeding but before the redraw, so the catalogue's entry still
    // says nothing of it; only the missing folder hides the button.
    QDir(old.path).removeRecursively(); // unplugged
    present();
    EXPECT_FALSE(view->updateButton()->isVisibleTo(view.get()));
}

TEST_F(BrowserViewTest, theMissingFilesButtonNamesHowManyLibrariesItPasses) {
    LibraryInfo one = library(QStringLiteral("One"), {{"Day", {}}});
    // One and Two have broken links and Fine has none, so two of the three shown libraries
    // qualify.
    one.events[0].brokenLinkCount = 2;
    LibraryInfo two = library(QStringLiteral("Two"), {{"Day", {}}});
    two.events[0].brokenLinkCount = 1;
    const LibraryInfo fine = library(QStringLiteral("Fine"), {{"Day", {}}});
    catalogue({one, fine, two});
    missingForList = true;
    present();
    // missingForList alone is not enough: with no missing handler set, the button stays hidden.
    EXPECT_FALSE(view->missingButton()->isVisibleTo(view.get())) << "no sheet to open";

    QList<QList<LibraryInfo>> asked;
    view->setOnMissing([&](const QList<LibraryInfo>& libraries) { asked.append(libraries); });
    present();
    ASSERT_TRUE(view->missingButton()->isVisibleTo(view.get()));
    // The count is of shown libraries with broken links: One and Two.
    EXPECT_EQ(view->missingButton()->text(), QStringLiteral("Find Missing Files in These 2 Libraries…"));
    view->missingButton()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].size(), 2);

    // Only the shown list changes; the catalogue still holds all three. The button then speaks of
    // One alone.
    shown = {one, fine};
    present();
    EXPECT_EQ(view->missingButton()->text(), QStringLiteral("Find Missing Files in This Library…"));
    missingForList = false;
    present();
    EXPECT_FALSE(view->missingButton()->isVisibleTo(view.get()));
}

TEST_F(BrowserViewTest, theSummaryAndTheTraceSayWhatTheSearchFound) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {{"E1", {"P1", "P2", "P3"}}});
    const LibraryInfo beta = library(QStringLiteral("Beta"), {});
    catalogue({alpha, beta});
    present();
    EXPECT_FALSE(view->summaryStrip()->isVisibleTo(view.get()));
    // Without a search, the trace counts the shown libraries. No events or projects are counted
    // while every library is closed.
    EXPECT_EQ(UITrace::shared().searchCounts(), QStringLiteral("libraries=2 events=0 projects=0"));

    search = QStringLiteral("p");
    result.id = 4;
    SearchResult::Event e1;
    for (const char* project : {"P1", "P2", "P3"})
        e1.projects.insert(QString::fromLatin1(project),
                           {{SearchArea::projectName, QString::fromLatin1(project)}});
    // Two keyword hits in E1, beside three project hits, make the "2 keywords" of the summary.
    e1.hits = {{SearchArea::keywords, QStringLiteral("pan")}, {SearchArea::keywords, QStringLiteral("pop")}};
    result.libraries[alpha.path].events.insert(QStringLiteral("E1"), e1);
    present();
    ASSERT_TRUE(view->summaryStrip()->isVisibleTo(view.get()));
    EXPECT_EQ(view->summaryText()->text(),
              QStringLiteral("Found 1 library · 3 projects · 1 event · 2 keywords"));
    EXPECT_EQ(view->summaryImage()->accessibleName(), QStringLiteral("text.magnifyingglass"));
    // With the search, the trace counts the tree the search opened: one library, its one event and
    // three projects.
    EXPECT_EQ(UITrace::shared().searchCounts(), QStringLiteral("libraries=1 events=1 projects=3"));

    search = QStringLiteral("nothing");
    // SearchResult::empty() has no libraries, and a new id, so the tree is empty and the "nothing
    // found" summary shows.
    result = SearchResult::empty();
    result.id = 5;
    present();
    EXPECT_EQ(view->summaryText()->text(),
              QStringLiteral(
                  "Nothing found. Turn on another choice next to the search field, or try fewer words."));
    EXPECT_EQ(view->summaryImage()->accessibleName(), QStringLiteral("questionmark.circle"));
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(UITrace::shared().searchCounts(), QStringLiteral("libraries=0 events=0 projects=0"));
}

// ---- The row menu and the double click --------------------------------------------------------

TEST_F(BrowserViewTest, theRowMenuActsOnTheRowsLibrary) {
    // Lists the enabled flag of each menu entry for the row, in menu order, so whole menus compare
    // as lists.
    const auto enabled = [&](const QString& rowId) {
        QList<bool> flags;
        for (const RowMenu::Entry& entry : view->menuEntries(rowId))
            flags.append(entry.enabled);
        return flags;
    };
    LibraryInfo online = library(QStringLiteral("Online & Co"), {{"Day", {"Cut"}}});
    // Offline is made without a bundle folder, and every one of its six entries is disabled.
    const LibraryInfo offline = library(QStringLiteral("Offline"), {{"Day", {}}}, false);
    catalogue({online, offline});
    // A missing handler is set before the redraw, so the view has one when the menus are read.
    view->setOnMissing([](const QList<LibraryInfo>&) {});
    present();

    EXPECT_EQ(enabled(offline.path), QList<bool>(6, false));
    EXPECT_EQ(enabled(online.path), (QList<bool>{true, true, true, true, true, false}));
    // An event row gets the same entries as its library.
    EXPECT_EQ(enabled(id(online, "Day")), enabled(online.path));
    // A path that is in no shown row gets an empty menu.
    EXPECT_TRUE(view->menuEntries(QStringLiteral("/nowhere/else.fcpbundle")).isEmpty());

    // Event and hit rows act on their library.
    view->choose(id(online, "Day"), RowMenu::Action::reveal);
    // Revealing from the event reveals the library's bundle. Opening the enclosing folder from a
    // hit row opens the folder that holds the bundle, the fixture's folder.
    view->choose(id(online, "Day", "#keywords|zoom"), RowMenu::Action::openEnclosingFolder);
    EXPECT_EQ(files->revealed, QStringList{online.path});
    EXPECT_EQ(files->opened, QStringList{folder});

    QList<QString> cleaned;
    view->setOnCleanup([&](const LibraryInfo& library) { cleaned.append(library.path); });
    view->choose(online.path, RowMenu::Action::freeUpSpace);
    // The cleanup handler is called only for the online library, since the offline one's entry is
    // disabled.
    view->choose(offline.path, RowMenu::Action::freeUpSpace); // disabled: nothing
    EXPECT_EQ(cleaned, QList<QString>{online.path});

    // A library forgotten while the menu was open: nothing happens.
    catalog->seed({.libraries = QList<LibraryInfo>{offline}});
    view->choose(online.path, RowMenu::Action::reveal);
    view->open(online.path);
    EXPECT_EQ(files->revealed.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(BrowserViewTest, aDoubleClickOnAHitRowOpensItsLibrary) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {{"E1", {}}});
    catalogue({alpha});
    search = QStringLiteral("zoom");
    result.id = 6;
    SearchResult::Event e1;
    e1.hits = {{SearchArea::keywords, QStringLiteral("zoom")}};
    result.libraries[alpha.path].events.insert(QStringLiteral("E1"), e1);
    present();
    // The hit row's id puts "#keywords|zoom" where a project name would go.
    const QString hit = id(alpha, "E1", "#keywords|zoom");
    ASSERT_TRUE(at(hit).isValid());
    // The double click lands on the hit row's details cell, not on its name.
    const QRect rect = table().visualRect(at(hit, model().columnOf(QStringLiteral("details"))));
    // What the window system sends for a double click: the second press comes as the double click.
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(table().viewport(), Qt::LeftButton, {}, rect.center());
    // A hit row belongs to no library of its own, so the double click opens Alpha.
    EXPECT_EQ(opened, QStringList{alpha.path});
}

// ---- The path card ----------------------------------------------------------------------------

TEST_F(BrowserViewTest, restingOnALibrarysPathOpensItsCardAndTheCardForgetsARowThatLeft) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {});
    catalogue({alpha});
    present();
    const QModelIndex path = at(alpha.path, model().columnOf(QStringLiteral("details")));
    QStyleOptionViewItem option;
    option.initFrom(&table());
    // The option gets the details cell's rectangle, so the delegate can work out where the path
    // text is drawn in it.
    option.rect = table().visualRect(path);
    const QRectF text = view->delegate()->pathTextRect(option, path);
    // An empty rectangle would mean no path is drawn, and the move below would test nothing.
    ASSERT_FALSE(text.isEmpty());
    // A plain mouse move with no buttons, in viewport coordinates, is what resting the pointer on
    // the path sends.
    QMouseEvent move(QEvent::MouseMove, text.center(), table().viewport()->mapToGlobal(text.center()),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table().viewport(), &move);
    // A second on the virtual clock is long enough for the card to appear.
    clock->advance(1s);
    ASSERT_TRUE(view->hoverCard()->isVisible());
    EXPECT_EQ(view->hoverCard()->rowId(), alpha.path);
    EXPECT_TRUE(view->hoverCard()->openButton()->isVisibleTo(view->hoverCard()));

    // The library leaves the list: the card closes.
    shown.clear();
    present();
    EXPECT_FALSE(view->hoverCard()->isVisible());
    EXPECT_TRUE(view->hoverCard()->rowId().isEmpty());
}

} // namespace
