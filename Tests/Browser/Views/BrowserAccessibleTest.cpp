// The library browser through Qt's accessibility interfaces, offscreen, as a screen reader meets
// it: a tree whose items are the table's cells, laid out as the view numbers them in its own
// events; the rows' disclosure as states, with actions that open and close them and events that
// say so; names without the triangle's state; cells that follow their rows. The interfaces act
// on the widgets directly, as the accessibility bridge does when a screen reader calls them.

#include "Browser/Views/BrowserAccessible.h"

#include "Browser/Views/BrowserModel.h"
#include "Browser/Views/BrowserView.h"
#include "Tests/Fakes/VirtualClock.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Wait.h"
#include "Widgets/AccessibleLeaf.h"

#include <QAccessible>
#include <QDir>
#include <QItemSelectionModel>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

using namespace pellimor;

namespace {

using Projects = QStringList;

// The state changes sent while a test runs, by the interface they are about.
QList<std::pair<QAccessible::Id, QAccessible::State>> stateChanges;

// Keeps only StateChanged events, keyed by the unique id of the interface they concern; the cast
// is valid because the type was checked first. Every other kind of update is dropped.
void recordStateChange(QAccessibleEvent* event) {
    if (event->type() == QAccessible::StateChanged)
        stateChanges.append(
            {event->uniqueId(), static_cast<QAccessibleStateChangeEvent*>(event)->changedStates()});
}

// Each test gets a fresh catalog and a shown view built on it, and swaps in the recording handler;
// the log of state changes is global, so it is cleared before the handler goes in.
class BrowserAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog = env.makeCatalog();
        view = std::make_unique<BrowserView>(*catalog);
        view->resize(1400, 500);
        view->show();
        stateChanges.clear();
        // The handler that was installed before is kept so that TearDown can restore it.
        previousHandler = BrowserAccessible::installUpdateHandler(&recordStateChange);
    }
    // The handler is restored first, then the view is destroyed before the catalog, because the
    // view was constructed from *catalog.
    void TearDown() override {
        BrowserAccessible::installUpdateHandler(previousHandler);
        view.reset();
        catalog.reset();
    }

    // Builds a library at folder/<name>.fcpbundle with one event per pair, each holding projects
    // of the given names. An empty list gives an event with no projects, and an empty events list
    // gives a library with no events.
    LibraryInfo library(const QString& name, const QList<std::pair<QString, Projects>>& events) const {
        LibraryInfo info;
        info.path = QDir(folder).filePath(name + QStringLiteral(".fcpbundle"));
        info.name = name;
        info.volumeName = QStringLiteral("Macintosh HD");
        for (const auto& [eventName, projects] : events) {
            EventInfo event;
            event.name = eventName;
            for (const QString& projectName : projects) {
                ProjectInfo project;
                project.name = projectName;
                event.projects.append(project);
            }
            info.events.append(event);
        }
        // The bundle's folder is created on disk, so the path points at something that exists.
        QDir().mkpath(info.path);
        return info;
    }

    // The window's redraw with these libraries (and search), until the browser shows it.
    void present(const QList<LibraryInfo>& libraries, const QString& search = {}) {
        // The catalog is seeded with the same libraries the view receives, so both describe one
        // state before present and drain.
        catalog->seed({.libraries = libraries});
        BrowserView::Inputs in;
        in.libraries = libraries;
        in.query = SearchQuery(search);
        in.dateMode = QStringLiteral("modified");
        view->present(in);
        drain();
    }
    // Runs pending events, then waits until the view reports itself settled. A failed ASSERT
    // inside a helper returns only from the helper, so the calling test keeps running.
    void drain() const {
        test::drain();
        ASSERT_TRUE(test::waitUntil([this] { return view->isSettled(); }, "the browser's tree"));
    }
    void setOpen(const QString& id, bool open) {
        view->setRowOpen(id, open);
        drain();
    }

    // Asks Qt anew on each call for the interface of the view's table widget; table() gives null
    // when there is no such interface.
    QAccessibleInterface* tree() const { return QAccessible::queryAccessibleInterface(view->table()); }
    QAccessibleTableInterface* table() const { return tree() ? tree()->tableInterface() : nullptr; }
    BrowserModel& model() const { return *view->model(); }
    int nameColumn() const { return model().columnOf(QStringLiteral("name")); }
    // The accessible cell of a row (by its identifier) in a column.
    QAccessibleInterface* cell(const QString& id, int column) const {
        // Maps the row identifier to its current model row through indexOf, then takes the cell
        // from the table interface. Because of this, a row that moves is still found.
        return table()->cellAt(model().indexOf(id).row(), column);
    }
    QAccessibleInterface* nameCell(const QString& id) const { return cell(id, nameColumn()); }
    // An event row's identifier is its library's path, a '|' and the event's name, for example
    // alpha.path + "|E1".
    static QString id(const LibraryInfo& library, const QString& event) {
        return library.path + u'|' + event;
    }
    // Reads the display text of column 0 for each model row, top to bottom. This is the order the
    // view shows.
    QStringList rowNames() const {
        QStringList names;
        for (int row = 0; row < model().rowCount(); ++row)
            names.append(model().index(row, 0).data().toString());
        return names;
    }
    // The state changes sent about this interface, oldest first.
    static QList<QAccessible::State> changesOf(QAccessibleInterface* iface) {
        // Filters the global log down to the entries whose id matches this interface's unique id,
        // keeping the order in which they were sent.
        QList<QAccessible::State> changes;
        for (const auto& [id, changed] : std::as_const(stateChanges)) {
            if (id == QAccessible::uniqueId(iface))
                changes.append(changed);
        }
        return changes;
    }

    test::CatalogTestEnv env{QStringLiteral("browser-accessible")};
    test::ScopedVirtualClock clock;
    // Each fixture gets its own fresh folder for the library bundles that library() creates.
    const QString folder = test::TestEnv::freshDir(QStringLiteral("browser-accessible-libraries"));
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<BrowserView> view;
    BrowserAccessible::UpdateHandler previousHandler = nullptr;
};

} // namespace

// Beta is presented before Alpha but listed after it. Opening Alpha shows E1 but not P1, because
// E1 itself stays closed.
TEST_F(BrowserAccessibleTest, theTableIsATreeOfItsCellsNumberedAsTheViewNumbersThem) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {{"E1", {"P1"}}});
    const LibraryInfo beta = library(QStringLiteral("Beta"), {});
    present({beta, alpha});
    setOpen(alpha.path, true);
    ASSERT_EQ(rowNames(), (QStringList{"Alpha", "E1", "Beta"}));

    QAccessibleInterface* root = tree();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->role(), QAccessible::Tree);
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(table()->rowCount(), 3);
    const int columns = model().columnCount();
    EXPECT_EQ(table()->columnCount(), columns);
    // Qt's table view numbers the cells in its focus and selection events this way: the corner,
    // the column headers, then per row its row header and its cells.
    EXPECT_EQ(root->childCount(), (3 + 1) * (columns + 1));
    // Child 0 is the corner, so the header of column c is child c + 1.
    QAccessibleInterface* header = root->child(nameColumn() + 1);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Name"));
    EXPECT_EQ(root->indexOfChild(header), nameColumn() + 1);

    // Every row's name is its bare name, whether it can open, is open or neither.
    const int size = model().columnOf(QStringLiteral("size"));
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        for (const int column : {nameColumn(), size}) {
            QAccessibleInterface* item = table()->cellAt(row, column);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->role(), QAccessible::TreeItem);
            // Worked example: in row 1 with 5 columns, column 0 is child (1+1)*(5+1)+0+1 = 13,
            // because header row 0 fills children 0 to 5 and row 0 fills 6 to 11.
            const int index = (row + 1) * (columns + 1) + column + 1;
            EXPECT_EQ(root->indexOfChild(item), index);
            EXPECT_EQ(root->child(index), item);
            EXPECT_EQ(item->parent(), root);
            ASSERT_NE(item->tableCellInterface(), nullptr);
            EXPECT_EQ(item->tableCellInterface()->rowIndex(), row);
            EXPECT_EQ(item->tableCellInterface()->columnIndex(), column);
        }
        // The name text carries no open or closed marker, whatever the row's disclosure state.
        EXPECT_EQ(table()->cellAt(row, nameColumn())->text(QAccessible::Name), rowNames().at(row));
    }

    // The current row's cell has the focus.
    view->table()->selectionModel()->setCurrentIndex(model().index(1, nameColumn()),
                                                     QItemSelectionModel::NoUpdate);
    // NoUpdate moves the current index without selecting anything; focusChild follows the current
    // index, not the selection.
    EXPECT_EQ(root->focusChild(), table()->cellAt(1, nameColumn()));
    EXPECT_TRUE(root->focusChild()->state().focused);
}

// Covers each disclosure case: open, closed with contents, empty event, library without events,
// and a non-name column.
TEST_F(BrowserAccessibleTest, eachRowSaysWhetherItCanOpenAndWhetherItIsOpen) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {{"E1", {"P1"}}, {"E2", {}}});
    const LibraryInfo beta = library(QStringLiteral("Beta"), {});
    present({alpha, beta});
    setOpen(alpha.path, true);
    ASSERT_EQ(rowNames(), (QStringList{"Alpha", "E1", "E2", "Beta"}));

    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString expand = AccessibleItems::expandAction();
    const QString collapse = AccessibleItems::collapseAction();
    struct Case {
        const char* name;
        QString id;
        const char* column;
        bool expandable;
        bool expanded;
        QStringList actions;
    };
    const Case cases[] = {
        {"an open library", alpha.path, "name", true, true, {toggle, collapse}},
        {"a closed event with a project", id(alpha, "E1"), "name", true, false, {toggle, expand}},
        {"an event with nothing inside", id(alpha, "E2"), "name", false, false, {toggle}},
        {"a library without events", beta.path, "name", false, false, {toggle}},
        {"another column of an open library", alpha.path, "size", false, false, {toggle}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The column is given by name in the case table and turned into its index through the
        // model.
        QAccessibleInterface* item = cell(c.id, model().columnOf(QString::fromLatin1(c.column)));
        ASSERT_NE(item, nullptr);
        const QAccessible::State state = item->state();
        EXPECT_EQ(bool(state.expandable), c.expandable);
        // Expanded and collapsed are only ever set on an expandable item; a non-expandable item
        // has neither.
        EXPECT_EQ(bool(state.expanded), c.expandable && c.expanded);
        EXPECT_EQ(bool(state.collapsed), c.expandable && !c.expanded);
        EXPECT_TRUE(state.selectable);
        ASSERT_NE(item->actionInterface(), nullptr);
        // Toggle is always offered; only an expandable item adds collapse when open or expand when
        // closed.
        EXPECT_EQ(item->actionInterface()->actionNames(), c.actions);
    }
}

TEST_F(BrowserAccessibleTest, theActionsOpenAndCloseARowAndItsItemSaysSo) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {{"E1", {"P1"}}, {"E2", {}}});
    const LibraryInfo beta = library(QStringLiteral("Beta"), {{"F1", {}}});
    present({alpha, beta});
    QAccessibleInterface* item = nameCell(alpha.path);
    QAccessibleInterface* otherColumn = cell(alpha.path, model().columnOf(QStringLiteral("size")));
    QAccessibleInterface* betaItem = nameCell(beta.path);
    ASSERT_TRUE(item && otherColumn && betaItem);
    // The unique id is taken now so that later steps can check that the same interface object
    // survives the row's changes.
    const QAccessible::Id itemId = QAccessible::uniqueId(item);
    const auto act = [&](const QString& action) {
        item->actionInterface()->doAction(action);
        drain();
    };

    struct Step {
        const char* name;
        std::function<void()> act;
        QStringList rows;
        bool changed;     // Alpha's item told of a change
        bool betaChanged; // and Beta's
    };
    // Expand again changes nothing, because Alpha is already open. Expand All leaves Alpha as it
    // was but opens Beta, and Collapse All closes both.
    const Step steps[] = {
        {"Expand", [&] { act(AccessibleItems::expandAction()); }, {"Alpha", "E1", "E2", "Beta"}, true, false},
        {"Expand again",
         [&] { act(AccessibleItems::expandAction()); },
         {"Alpha", "E1", "E2", "Beta"},
         false,
         false},
        {"Collapse", [&] { act(AccessibleItems::collapseAction()); }, {"Alpha", "Beta"}, true, false},
        {"the triangle", [&] { setOpen(alpha.path, true); }, {"Alpha", "E1", "E2", "Beta"}, true, false},
        {"Expand All",
         [&] {
             view->expandAllButton()->click();
             drain();
         },
         {"Alpha", "E1", "P1", "E2", "Beta", "F1"},
         false,
         true},
        {"Collapse All",
         [&] {
             view->collapseAllButton()->click();
             drain();
         },
         {"Alpha", "Beta"},
         true,
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        stateChanges.clear();
        step.act();
        EXPECT_EQ(rowNames(), step.rows);
        // Closed, only Alpha and Beta are listed, so more than 2 rows means Alpha is open; Expand
        // All lists 6.
        const bool open = step.rows.size() > 2;
        // The same item, followed through the change, in the state its row is in.
        ASSERT_EQ(QAccessible::uniqueId(nameCell(alpha.path)), itemId);
        EXPECT_EQ(bool(item->state().expanded), open);
        EXPECT_EQ(bool(item->state().collapsed), !open);
        const QList<QAccessible::State> told = changesOf(item);
        if (step.changed) {
            // One event per change, flagging both expanded and collapsed as the states that
            // changed, and never expandable.
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told.first().expanded);
            EXPECT_TRUE(told.first().collapsed);
            EXPECT_FALSE(told.first().expandable);
        } else {
            EXPECT_TRUE(told.isEmpty());
        }
        // Only the name column's item reports disclosure changes; the size cell of the same row
        // never does.
        EXPECT_TRUE(changesOf(otherColumn).isEmpty());
        EXPECT_EQ(changesOf(betaItem).size(), step.betaChanged ? 1 : 0);
    }
}

// Rows are Alpha then Beta, since Alpha has no open contents, so row 1 is Beta.
TEST_F(BrowserAccessibleTest, toggleSelectsTheRowAndTheTableReadsTheSelection) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {{"E1", {}}});
    const LibraryInfo beta = library(QStringLiteral("Beta"), {});
    present({alpha, beta});
    std::optional<QString> edited;
    QObject::connect(view.get(), &BrowserView::selectionEdited, view.get(),
                     [&](const std::optional<QString>& id) { edited = id; });

    QAccessibleInterface* item = table()->cellAt(1, model().columnOf(QStringLiteral("size")));
    // Toggling a cell in the size column selects its whole row and emits selectionEdited with
    // Beta's path.
    item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(edited, std::optional<QString>(beta.path));
    EXPECT_TRUE(item->state().selected);
    // Another cell of the same row, here the name cell, reports the selection too.
    EXPECT_TRUE(nameCell(beta.path)->tableCellInterface()->isSelected());
    EXPECT_EQ(table()->selectedRows(), QList<int>{1});
    EXPECT_TRUE(table()->isRowSelected(1));

    // The table interface moves the single selection; it cannot empty it.
    EXPECT_TRUE(table()->selectRow(0));
    EXPECT_EQ(edited, std::optional<QString>(alpha.path));
    EXPECT_EQ(table()->selectedRows(), QList<int>{0});
    // Both calls return false and leave row 0 selected, which the next check confirms.
    EXPECT_FALSE(table()->unselectRow(0));
    EXPECT_FALSE(table()->selectColumn(0));
    EXPECT_EQ(table()->selectedRows(), QList<int>{0});
}

// Follows one interface object through rows inserted above it, its row's removal, and a reset.
TEST_F(BrowserAccessibleTest, cellsFollowTheirRowsAndGoWithThem) {
    const LibraryInfo alpha = library(QStringLiteral("Alpha"), {{"E1", {}}});
    const LibraryInfo beta = library(QStringLiteral("Beta"), {{"F1", {}}});
    present({alpha, beta});
    QAccessibleInterface* item = nameCell(beta.path);
    ASSERT_NE(item, nullptr);
    const QAccessible::Id betaId = QAccessible::uniqueId(item);
    const QAccessible::Id alphaId = QAccessible::uniqueId(nameCell(alpha.path));
    const int columns = model().columnCount();

    // A library sorted in above Beta, and Alpha opened above it too: the item moves down with
    // its row.
    const LibraryInfo aardvark = library(QStringLiteral("Aardvark"), {});
    // Aardvark sorts before Alpha, so after Alpha opens, Beta moves from row 1 to row 3.
    present({alpha, beta, aardvark});
    setOpen(alpha.path, true);
    ASSERT_EQ(rowNames(), (QStringList{"Aardvark", "Alpha", "E1", "Beta"}));
    EXPECT_EQ(QAccessible::accessibleInterface(betaId), item);
    EXPECT_EQ(item->tableCellInterface()->rowIndex(), 3);
    // Row 3 gives (3+1)*(columns+1) + nameColumn() + 1, the same formula as in the first test.
    EXPECT_EQ(tree()->indexOfChild(item), 4 * (columns + 1) + nameColumn() + 1);
    EXPECT_EQ(table()->cellAt(3, nameColumn()), item);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("Beta"));

    // Beta leaves the list: its item is let go of; Alpha's stays.
    present({alpha, aardvark});
    // Once the row is gone, its id no longer resolves to an interface, while Alpha's still does.
    EXPECT_EQ(QAccessible::accessibleInterface(betaId), nullptr);
    EXPECT_NE(QAccessible::accessibleInterface(alphaId), nullptr);

    // A new search starts the table afresh: every item made for the old one is let go of.
    present({alpha, aardvark}, QStringLiteral("alpha"));
    // A changed search resets the table, so even Alpha's surviving row loses its old interface.
    EXPECT_EQ(QAccessible::accessibleInterface(alphaId), nullptr);
}
