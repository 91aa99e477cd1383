// The main window driven through Qt's accessibility interfaces, offscreen, as a screen reader or
// voice control drives it: text written into the search field searches as typing does, and a
// row or a sidebar item selected through a table's interface (or a cell's Toggle action) is
// the window's selection, with the keys going on from it as after a click.
//
// The interfaces answer offscreen without the accessibility bridge being active: they act on
// the widgets directly, as the bridge does when a screen reader calls them.

#include "Browser/SearchScheduler.h"
#include "Browser/Views/BrowserModel.h"
#include "Browser/Views/BrowserView.h"
#include "Browser/Views/SearchField.h"
#include "Shell/Views/MainToolbar.h"
#include "Shell/Views/MainWindow.h"
#include "Shell/Views/ManualWindow.h"
#include "Shell/Views/ReportWindow.h"
#include "Shell/Views/SettingsWindow.h"
#include "Sidebar/Views/SidebarAccessible.h"
#include "Sidebar/Views/SidebarModel.h"
#include "Sidebar/Views/SidebarView.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"
#include "Widgets/AccessibleLeaf.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace pellimor;
using test::MainWindowHarness;

namespace {

// Three libraries on a plugged-in drive, the window shown at the Browser.
class MainWindowAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.create();
        const QString media = window.plugDrive(QStringLiteral("Media"));
        QList<LibraryInfo> libraries;
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            libraries.append(test::libraryRecord(
                QDir(media).filePath(QString::fromUtf8(name) + QStringLiteral(".fcpbundle")),
                QStringLiteral("Media")));
        window.catalog().seed({.libraries = libraries});
        window.show();
        window.prompts->questions.clear();
    }

    MainContent& content() const { return window.content(); }
    QTableView* browserTable() const { return content().browserView()->findChild<QTableView*>(); }

    static QAccessibleInterface* accessible(QWidget* widget) {
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(widget);
        EXPECT_NE(found, nullptr);
        return found;
    }
    static QAccessibleTableInterface* tableOf(QWidget* widget) {
        QAccessibleInterface* found = accessible(widget);
        return found ? found->tableInterface() : nullptr;
    }

    MainWindowHarness window{QStringLiteral("accessibility")};
};

} // namespace

TEST_F(MainWindowAccessibilityTest, textWrittenIntoTheSearchFieldSearchesAsTypingDoes) {
    QLineEdit* edit = content().searchField()->lineEdit();
    QAccessibleInterface* field = accessible(edit);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->editableTextInterface(), nullptr);
    const SearchScheduler& searches = content().searchScheduler();
    const WindowState& state = content().state();

    struct Step {
        const char* name;
        std::function<void()> write;
        QString text;
    };
    const Step steps[] = {
        {"inserted", [&] { field->editableTextInterface()->insertText(0, QStringLiteral("Gam")); },
         QStringLiteral("Gam")},
        {"replaced", [&] { field->editableTextInterface()->replaceText(0, 3, QStringLiteral("Beta")); },
         QStringLiteral("Beta")},
        {"set", [&] { field->setText(QAccessible::Value, QStringLiteral("Alpha")); },
         QStringLiteral("Alpha")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const qint64 before = searches.generation();
        step.write();
        // The window holds the text and has asked for one search of it.
        ASSERT_EQ(state.search, step.text);
        EXPECT_EQ(searches.generation(), before + 1);
        ASSERT_TRUE(test::waitUntil([&] { return state.appliedSearch == step.text; }));
        window.drain();
        EXPECT_EQ(searches.generation(), before + 1);
    }

    // A typed key is one search, as before; the window clearing the text ("Clear Search") is
    // its one search, which the field does not echo back as a second.
    const qint64 before = searches.generation();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(state.search, QStringLiteral("Alph"));
    EXPECT_EQ(searches.generation(), before + 1);
    content().setSearch(QString());
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(searches.generation(), before + 2);
}

TEST_F(MainWindowAccessibilityTest, rowSelectedThroughTheTableInterfaceIsTheWindowsSelection) {
    struct Case {
        const char* name;
        Mode mode;
        std::function<QTableView*()> table;
        std::function<QString(int row)> idOf;
    };
    const Case cases[] = {
        {"Browser", Mode::browser, [&] { return browserTable(); },
         [&](int row) {
             return browserTable()->model()->index(row, 0).data(BrowserModel::kIdRole).toString();
         }},
        {"Libraries", Mode::libraries, [&] { return content().table(Mode::libraries); },
         [&](int row) { return content().tableModel(Mode::libraries)->rows().value(row).id; }},
        {"Events", Mode::events, [&] { return content().table(Mode::events); },
         [&](int row) { return content().tableModel(Mode::events)->rows().value(row).id; }},
        {"Projects", Mode::projects, [&] { return content().table(Mode::projects); },
         [&](int row) { return content().tableModel(Mode::projects)->rows().value(row).id; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.showMode(c.mode);
        QTableView* table = c.table();
        QAccessibleTableInterface* accessibleTable = tableOf(table);
        ASSERT_NE(accessibleTable, nullptr);
        ASSERT_EQ(accessibleTable->rowCount(), 3);
        const WindowState& state = content().state();

        // Selected, another selected, the same again after the details were closed: each time
        // the window's selection, with its details.
        for (const int row : {1, 0, 0}) {
            SCOPED_TRACE(row);
            if (state.showInspector && state.selection == std::optional<QString>(c.idOf(row))) {
                content().setShowInspector(false);
                window.drain();
            }
            ASSERT_TRUE(accessibleTable->selectRow(row));
            window.drain();
            EXPECT_EQ(state.selection, std::optional<QString>(c.idOf(row)));
            EXPECT_TRUE(state.showInspector);
            EXPECT_EQ(table->currentIndex().row(), row);
        }
        // The keys go on from the row selected, as after a click on it.
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Down);
        window.drain();
        EXPECT_EQ(state.selection, std::optional<QString>(c.idOf(1)));

        // A cell's Toggle action selects its row.
        QAccessibleInterface* cell = accessibleTable->cellAt(2, 0);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->actionInterface(), nullptr);
        cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        window.drain();
        EXPECT_EQ(state.selection, std::optional<QString>(c.idOf(2)));
        EXPECT_EQ(table->currentIndex().row(), 2);
        QTest::keyClick(table, Qt::Key_Up);
        window.drain();
        EXPECT_EQ(state.selection, std::optional<QString>(c.idOf(1)));
    }
}

TEST_F(MainWindowAccessibilityTest, sidebarItemSelectedThroughTheTableInterfaceIsTheWindowsSidebar) {
    SidebarView* sidebar = content().sidebarView();
    const SidebarModel& model = sidebar->sidebarModel();
    QAccessibleTableInterface* accessibleSidebar = tableOf(sidebar);
    ASSERT_NE(accessibleSidebar, nullptr);
    // The interface's rows are the rows shown, top to bottom, headers included.
    const auto rowOf = [&](const SidebarItem& item) {
        const QModelIndex wanted = model.indexOf(item);
        int row = 0;
        for (QModelIndex at = model.index(0, 0); at.isValid(); at = sidebar->indexBelow(at), ++row) {
            if (at == wanted)
                return row;
        }
        return -1;
    };
    const WindowState& state = content().state();
    ASSERT_EQ(state.sidebar, SidebarSelection{SidebarItem::Kind::all});

    // Added, then another added: each time the window's sidebar selection is what the sidebar
    // shows.
    const SidebarItem media = SidebarItem::drive(QStringLiteral("Media"));
    for (const SidebarItem& item : {SidebarItem(SidebarItem::Kind::duplicates), media}) {
        SCOPED_TRACE(int(item.kind));
        const int row = rowOf(item);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(accessibleSidebar->selectRow(row));
        window.drain();
        EXPECT_TRUE(state.sidebar.contains(item));
        EXPECT_EQ(state.sidebar, sidebar->selectedItems());
        EXPECT_EQ(sidebar->currentIndex(), model.indexOf(item));
    }
    EXPECT_TRUE(state.sidebar.contains(media));

    // The keys go on from the item selected, as after a click on it: down from a filter is the
    // filter below it, alone.
    ASSERT_TRUE(accessibleSidebar->selectRow(rowOf(SidebarItem::Kind::offline)));
    window.drain();
    const SidebarRow* below = model.row(sidebar->indexBelow(model.indexOf(SidebarItem::Kind::offline)));
    ASSERT_TRUE(below && below->item);
    sidebar->setFocus();
    QTest::keyClick(sidebar, Qt::Key_Down);
    window.drain();
    EXPECT_EQ(state.sidebar, SidebarSelection{*below->item});
    EXPECT_EQ(sidebar->selectedItems(), state.sidebar);
}

namespace {

// Where an interface sits, for a failure's message: the roles and names from the window down.
QString placeOf(QAccessibleInterface* at) {
    QStringList steps;
    for (; at; at = at->parent()) {
        const QString name = at->text(QAccessible::Name);
        const QObject* object = at->object();
        steps.prepend(QStringLiteral("%1(%2%3)")
                          .arg(QString::number(int(at->role()), 16), name,
                               object && !object->objectName().isEmpty()
                                   ? QStringLiteral(" #") + object->objectName()
                                   : QString()));
        if (at->role() == QAccessible::Window)
            break;
    }
    return steps.join(QStringLiteral(" > "));
}

// The controls a screen reader offers to act on, which it can only announce by their name.
bool actsOnItsOwn(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// Every control under `root` (menus and hidden controls included) that has no name.
QStringList namelessControls(QAccessibleInterface* root) {
    QStringList nameless;
    QList<QAccessibleInterface*> pending{root};
    QSet<QAccessible::Id> seen;
    while (!pending.isEmpty()) {
        QAccessibleInterface* at = pending.takeLast();
        if (!at || !at->isValid() || seen.contains(QAccessible::uniqueId(at)))
            continue;
        seen.insert(QAccessible::uniqueId(at));
        if (actsOnItsOwn(at->role()) && at->text(QAccessible::Name).trimmed().isEmpty())
            nameless.append(placeOf(at));
        for (int i = 0; i < at->childCount(); ++i)
            pending.append(at->child(i));
    }
    return nameless;
}

} // namespace

TEST_F(MainWindowAccessibilityTest, everyControlOfEveryWindowHasAName) {
    // A favourite: its row too.
    window.catalog().toggleFavorite(window.catalog().libraries().first().path);
    window.app->openSettings();
    window.app->openManual();
    window.app->openReport();
    window.drain();
    struct Case {
        const char* name;
        QWidget* window;
    };
    const Case cases[] = {
        {"main window", &window.app->mainWindow()},
        {"Settings", window.app->settingsWindow()},
        {"manual", window.app->manualWindow()},
        {"problem report", window.app->reportWindow()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.window, nullptr);
        EXPECT_EQ(namelessControls(accessible(c.window)), QStringList());
    }
}

TEST_F(MainWindowAccessibilityTest, theTabButtonsArePageTabsChosenByTheirPressAction) {
    QAccessibleInterface* picker = accessible(content().toolBar()->viewPicker());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->role(), QAccessible::PageTabList);
    EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("View"));
    ASSERT_EQ(picker->childCount(), int(allModes().size()));
    const WindowState& state = content().state();

    // The tab of the page shown, and only that one, is selected; none reads as a toggle.
    const auto selectedTabs = [&] {
        QStringList selected;
        for (int i = 0; i < picker->childCount(); ++i) {
            const QAccessible::State tabState = picker->child(i)->state();
            EXPECT_FALSE(tabState.checkable);
            EXPECT_TRUE(tabState.selectable);
            if (tabState.selected)
                selected.append(picker->child(i)->text(QAccessible::Name));
        }
        return selected;
    };
    for (const Mode mode : {Mode::libraries, Mode::compare, Mode::browser}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        const int at = int(allModes().indexOf(mode));
        QAccessibleInterface* tab = picker->child(at);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), rawValue(mode));
        ASSERT_NE(tab->actionInterface(), nullptr);
        ASSERT_TRUE(
            tab->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        window.drain();
        EXPECT_EQ(state.mode, mode);
        EXPECT_EQ(selectedTabs(), QStringList{rawValue(mode)});
    }
}

namespace {

// The sidebar's interface row by row, as a screen reader reads it: each row's name, with "▾"
// or "▸" before an open or closed section's header and "✓" after a selected row.
QStringList rowsRead(QAccessibleTableInterface* sidebar) {
    QStringList rows;
    for (int row = 0; row < sidebar->rowCount(); ++row) {
        QAccessibleInterface* cell = sidebar->cellAt(row, 0);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
        const QAccessible::State state = cell->state();
        QString line = cell->text(QAccessible::Name);
        if (state.expandable)
            line.prepend(state.expanded ? QStringLiteral("▾ ") : QStringLiteral("▸ "));
        if (state.selected)
            line += QStringLiteral(" ✓");
        rows.append(line);
    }
    return rows;
}

// The row whose name begins with `name`; -1 when none.
int rowNamed(QAccessibleTableInterface* sidebar, const QString& name) {
    for (int row = 0; row < sidebar->rowCount(); ++row) {
        if (sidebar->cellAt(row, 0)->text(QAccessible::Name).startsWith(name))
            return row;
    }
    return -1;
}

} // namespace

TEST_F(MainWindowAccessibilityTest, aSidebarRowsActionsChooseThatRowAsAClickDoes) {
    SidebarView* sidebar = content().sidebarView();
    QAccessibleTableInterface* table = tableOf(sidebar);
    ASSERT_NE(table, nullptr);
    const WindowState& state = content().state();
    const QString media = QStringLiteral("Media");
    const SidebarItem mediaItem = SidebarItem::drive(media);

    // The rows as shown, headers included, numbered from the top.
    const QStringList shown = rowsRead(table);
    ASSERT_GE(shown.size(), 10);
    EXPECT_EQ(shown.mid(0, 3), (QStringList{"▾ Library", "Everything ✓", "Duplicates"}));
    ASSERT_GE(rowNamed(table, media), 0);

    struct Step {
        const char* name;
        const char* row;
        QString action;
        SidebarSelection expected;
    };
    const Step steps[] = {
        // Toggle adds the row it belongs to, and takes it away again, as a Ctrl+click does.
        {"toggle a drive", "Media", QAccessibleActionInterface::toggleAction(),
         SidebarSelection{SidebarItem::Kind::all, mediaItem}},
        {"toggle a filter", "Duplicates", QAccessibleActionInterface::toggleAction(),
         SidebarSelection{SidebarItem::Kind::all, mediaItem, SidebarItem::Kind::duplicates}},
        {"toggle the drive off", "Media", QAccessibleActionInterface::toggleAction(),
         SidebarSelection{SidebarItem::Kind::all, SidebarItem::Kind::duplicates}},
        // Press chooses the row alone, as a click does.
        {"press a filter", "Drive not connected", QAccessibleActionInterface::pressAction(),
         SidebarSelection{SidebarItem::Kind::offline}},
        {"press a drive", "Media", QAccessibleActionInterface::pressAction(), SidebarSelection{mediaItem}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int row = rowNamed(table, QString::fromUtf8(step.row));
        ASSERT_GE(row, 0);
        QAccessibleInterface* cell = table->cellAt(row, 0);
        ASSERT_TRUE(cell->actionInterface()->actionNames().contains(step.action));
        cell->actionInterface()->doAction(step.action);
        window.drain();
        EXPECT_EQ(state.sidebar, step.expected);
        EXPECT_EQ(sidebar->selectedItems(), step.expected);
        // The keys go on from a row chosen or added, and the screen reader's focus is there.
        EXPECT_TRUE(!cell->state().selected || cell->state().focused);
    }

    // The table interface takes a row away too.
    ASSERT_TRUE(table->selectRow(rowNamed(table, QStringLiteral("Duplicates"))));
    window.drain();
    EXPECT_EQ(state.sidebar, (SidebarSelection{mediaItem, SidebarItem::Kind::duplicates}));
    ASSERT_TRUE(table->unselectRow(rowNamed(table, media)));
    window.drain();
    EXPECT_EQ(state.sidebar, SidebarSelection{SidebarItem::Kind::duplicates});
    // A header selects nothing.
    EXPECT_FALSE(table->selectRow(0));

    // The children are numbered as the view numbers its rows in the focus and selection events
    // it sends: a (hidden) column header first.
    QAccessibleInterface* tree = accessible(sidebar);
    const int duplicates = rowNamed(table, QStringLiteral("Duplicates"));
    EXPECT_EQ(tree->childCount(), table->rowCount() + 1);
    EXPECT_EQ(tree->child(0)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(tree->child(duplicates + 1), table->cellAt(duplicates, 0));
    EXPECT_EQ(tree->indexOfChild(table->cellAt(duplicates, 0)), duplicates + 1);
}

TEST_F(MainWindowAccessibilityTest, aSectionOpensAndClosesThroughItsHeadersActions) {
    SidebarView* sidebar = content().sidebarView();
    QAccessibleTableInterface* table = tableOf(sidebar);
    ASSERT_NE(table, nullptr);
    const int rows = table->rowCount();
    QAccessibleInterface* library = table->cellAt(0, 0);
    ASSERT_EQ(library->text(QAccessible::Name), QStringLiteral("Library"));

    struct Step {
        const char* name;
        QString action;
        bool open;
    };
    const Step steps[] = {
        {"collapse", AccessibleItems::collapseAction(), false},
        {"expand", AccessibleItems::expandAction(), true},
        {"press closes", QAccessibleActionInterface::pressAction(), false},
        {"press opens", QAccessibleActionInterface::pressAction(), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(library->actionInterface()->actionNames().contains(step.action));
        library->actionInterface()->doAction(step.action);
        window.drain();
        EXPECT_EQ(library->state().expanded, step.open);
        EXPECT_EQ(library->state().collapsed, !step.open);
        // The seven filters come and go below it, and the rows below follow.
        EXPECT_EQ(table->rowCount(), step.open ? rows : rows - 7);
        EXPECT_EQ(rowsRead(table).contains(QStringLiteral("Duplicates")), step.open);
        // Stored as when the user opens or closes it.
        EXPECT_EQ(window.env.settings->flag(QStringLiteral("sidebarLibraryOpen"), !step.open), step.open);
    }
}

TEST_F(MainWindowAccessibilityTest, aFavouriteChosenThroughTheSidebarOpensItsLibrarysDetails) {
    const LibraryInfo beta = window.catalog().libraries().at(1);
    window.catalog().toggleFavorite(beta.path);
    window.showMode(Mode::libraries);
    SidebarView* sidebar = content().sidebarView();
    QAccessibleTableInterface* table = tableOf(sidebar);
    ASSERT_NE(table, nullptr);
    const WindowState& state = content().state();

    struct Case {
        const char* name;
        std::function<void(int row)> choose;
    };
    const Case cases[] = {
        {"press",
         [&](int row) {
             table->cellAt(row, 0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         }},
        {"toggle",
         [&](int row) {
             table->cellAt(row, 0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
         }},
        {"select", [&](int row) { table->selectRow(row); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Away from the library first: the Everything filter, no details.
        content().setSidebar(SidebarSelection{SidebarItem::Kind::all});
        content().setShowInspector(false);
        window.drain();
        ASSERT_FALSE(state.showInspector);

        const int row = rowNamed(table, beta.name);
        ASSERT_GE(row, 0);
        c.choose(row);
        window.drain();
        EXPECT_EQ(state.mode, Mode::libraries);
        EXPECT_EQ(state.selection, std::optional<QString>(beta.path));
        EXPECT_TRUE(state.showInspector);
        EXPECT_TRUE(content().findChild<QWidget*>(QStringLiteral("detailsPanel"))->isVisible());
    }
}

TEST_F(MainWindowAccessibilityTest, theButtonsDrawnInASidebarRowAreItsActions) {
    // A watched folder on the drive.
    const QString watched = QDir(window.volumes).filePath(QStringLiteral("Media/Clients/2024"));
    window.catalog().seed({.roots = QList<ScanRoot>{ScanRoot{watched, std::nullopt}}});
    window.content().setSidebar(SidebarSelection{SidebarItem::Kind::all});
    window.drain();
    content().sidebarView()->setExpanded(
        content().sidebarView()->sidebarModel().header(SidebarSection::Kind::watched), true);
    window.drain();
    QAccessibleTableInterface* table = tableOf(content().sidebarView());
    ASSERT_NE(table, nullptr);
    const WindowState& state = content().state();
    const LibraryInfo alpha = window.catalog().libraries().first();

    const auto actionsOf = [&](const QString& row) {
        const int at = rowNamed(table, row);
        EXPECT_GE(at, 0) << row.toStdString();
        return at < 0 ? nullptr : table->cellAt(at, 0)->actionInterface();
    };
    // Each button is named for what it does and described by its tip.
    QAccessibleActionInterface* header = actionsOf(QStringLiteral("Working drives"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), AccessibleItems::collapseAction(),
                           QStringLiteral("Select all")}));
    EXPECT_EQ(header->localizedActionDescription(QStringLiteral("Select all")),
              QStringLiteral("Select every working drive at once"));
    QAccessibleActionInterface* drive = actionsOf(QStringLiteral("Media"));
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(drive->actionNames().contains(QStringLiteral("Rescan Drive")));
    EXPECT_TRUE(drive->actionNames().contains(QStringLiteral("Change Role")));
    QAccessibleActionInterface* folder = actionsOf(QStringLiteral("Media … 2024"));
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->actionNames().contains(QStringLiteral("Stop Watching")));

    // Done, each is a click on its button.
    header->doAction(QStringLiteral("Select all"));
    window.drain();
    EXPECT_EQ(state.sidebar, SidebarSelection{SidebarItem::drive(QStringLiteral("Media"))});

    drive->doAction(QStringLiteral("Change Role"));
    window.drain();
    EXPECT_TRUE(window.catalog().isBackupDrive(alpha));

    actionsOf(QStringLiteral("Media … 2024"))->doAction(QStringLiteral("Stop Watching"));
    window.drain();
    EXPECT_TRUE(window.catalog().roots().isEmpty());
}
