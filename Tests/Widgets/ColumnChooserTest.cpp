// The header's column menu: showing and hiding columns, never the last shown one, and the
// arrangement kept across tables of the same name.

#include "Widgets/ColumnChooser.h"

#include "App/ColumnLayout.h"
#include "Tests/Harness/Scopes.h"
#include "Widgets/ColumnPrefs.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

using namespace pellimor;

namespace {

// The table name under which the chooser keeps its arrangement. The second test builds two
// choosers with it inside one ScopedSettings, so the second reads what the first left behind.
const QString kTable = QStringLiteral("chooser.v1");
// Column identifiers in logical order. shown() maps a header's logical index straight to an entry
// here, so the model must have exactly these three columns in this order.
const QStringList kDeclared = {QStringLiteral("name"), QStringLiteral("pair"), QStringLiteral("size")};
// Because "size" starts hidden, a fresh table shows only "name" and "pair".
const QSet<QString> kHiddenByDefault = {QStringLiteral("size")};

// A table whose columns are titled "Name", "Tom & Jerry" and "Size", with its chooser.
struct ChooserTable {
    ChooserTable() : model(1, 3) {
        model.setHorizontalHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Tom & Jerry"), QStringLiteral("Size")});
        view.setModel(&model);
        // The first check of the first test shows that construction already applies the stored or
        // default arrangement to the header.
        chooser = new ColumnChooser(view.horizontalHeader(), kTable, kDeclared, kHiddenByDefault);
    }

    // The menu as it would open now: "title ✓" for a shown column, "(off)" for one that
    // cannot be chosen.
    QStringList menu() {
        // Each call builds a fresh menu and destroys the previous one with its actions, so
        // choose() only ever triggers actions of the latest menu.
        m_menu = std::make_unique<QMenu>();
        chooser->fillMenu(m_menu.get());
        QStringList items;
        // iconText is read rather than text because Qt strips mnemonic ampersands from it, so "Tom
        // & Jerry" is compared as it is displayed.
        for (QAction* action : m_menu->actions())
            items.append(action->iconText() + (action->isChecked() ? QStringLiteral(" ✓") : QString()) +
                         (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
        return items;
    }
    // Triggers the action whose objectName is the id; an id with no action changes nothing.
    // Triggering the disabled action of the last shown column leaves it shown, as the first test
    // checks.
    void choose(const QString& id) {
        menu();
        for (QAction* action : m_menu->actions()) {
            if (action->objectName() == id)
                action->trigger();
        }
    }
    // Walks visual positions rather than logical ones, so a moved section is reported where the
    // user sees it.
    QStringList shown() const {
        QStringList ids;
        const QHeaderView* header = view.horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                ids.append(kDeclared.at(logical));
        }
        return ids;
    }

    QStandardItemModel model;
    QTableView view;
    ColumnChooser* chooser = nullptr;

private:
    std::unique_ptr<QMenu> m_menu;
};

// Resolves the stored arrangement against the defaults, so a column never stored falls back to its
// default. After "pair" is hidden, the set holds "pair" and the default "size".
QSet<QString> savedHidden() {
    return ColumnLayout::hidden(ColumnPrefs::load(kTable), kHiddenByDefault);
}

} // namespace

TEST(ColumnChooser, showsAndHidesColumnsButNeverTheLastShownOne) {
    test::ScopedSettings settings;
    ChooserTable table;
    EXPECT_EQ(table.shown(), (QStringList{"name", "pair"}));
    EXPECT_EQ(table.menu(), (QStringList{"Name ✓", "Tom & Jerry ✓", "Size"}));

    table.choose(QStringLiteral("pair"));
    EXPECT_EQ(table.shown(), (QStringList{"name"}));
    EXPECT_EQ(savedHidden(), (QSet<QString>{"pair", "size"}));
    // With "pair" hidden, "name" is the only shown column, so its action is disabled.
    EXPECT_EQ(table.menu(), (QStringList{"Name ✓ (off)", "Tom & Jerry", "Size"}));
    table.choose(QStringLiteral("name"));
    EXPECT_EQ(table.shown(), (QStringList{"name"}));

    table.choose(QStringLiteral("size"));
    EXPECT_EQ(table.shown(), (QStringList{"name", "size"}));
    EXPECT_EQ(savedHidden(), (QSet<QString>{"pair"}));
    // Showing "size" leaves two columns shown, so "name" can be chosen again.
    EXPECT_EQ(table.menu(), (QStringList{"Name ✓", "Tom & Jerry", "Size ✓"}));
}

TEST(ColumnChooser, theArrangementComesBackInTheNextTableOfTheSameName) {
    test::ScopedSettings settings;
    {
        ChooserTable table;
        table.choose(QStringLiteral("size"));
        table.choose(QStringLiteral("name"));
        // Moving logical section 2 from visual position 2 to 0 makes the visual order size, name,
        // pair.
        table.view.horizontalHeader()->moveSection(2, 0); // the user drags "Size" to the front
    }
    // The first table has been destroyed by now; this one must rebuild the hidden "name" and the
    // moved "size" from the settings alone.
    ChooserTable again;
    EXPECT_EQ(again.shown(), (QStringList{"size", "pair"}));
    EXPECT_EQ(again.menu(), (QStringList{"Name", "Tom & Jerry ✓", "Size ✓"}));
    // The order lists every declared id, including the hidden "name" in its visual place between
    // "size" and "pair".
    EXPECT_EQ(ColumnLayout::order(ColumnPrefs::load(kTable), kDeclared),
              (QStringList{"size", "name", "pair"}));
}
