// The menu bar draws the menu model's titles as written, names with "&" included, and opens
// its menus and chooses their items by their mnemonics from the keyboard.

#include "Shell/Views/AppMenuBar.h"

#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellimor;

TEST(AppMenuBar, aTitleWithAnAmpersandReadsAsWrittenAndIsHandedBackUnchanged) {
    MenuModel::Item drive;
    drive.id = QStringLiteral("scan.drive:/Volumes/Tom & Jerry");
    drive.title = QStringLiteral("Tom & Jerry");
    MenuModel::Item drives;
    drives.kind = MenuModel::Item::Kind::submenu;
    drives.id = QStringLiteral("scan.entireDrive");
    drives.title = QStringLiteral("Scan R&D Drive");
    drives.items = {drive};
    const QList<MenuModel::Menu> menus = {{QStringLiteral("scan"), QStringLiteral("Scan & Watch"), {drives}}};

    QMenuBar bar;
    QList<MenuModel::Item> chosen;
    AppMenuBar menuBar(&bar, [&](const MenuModel::Item& item) { chosen.append(item); });
    // Twice: the second application updates the titles in place.
    for (int round = 0; round < 2; ++round) {
        menuBar.apply(menus);
        // What Qt shows is the text with shortcut marks taken out.
        ASSERT_NE(menuBar.action(drive.id), nullptr);
        EXPECT_EQ(menuBar.action(drive.id)->iconText(), QStringLiteral("Tom & Jerry")) << round;
        EXPECT_EQ(menuBar.action(drives.id)->iconText(), QStringLiteral("Scan R&D Drive")) << round;
        EXPECT_EQ(menuBar.menu(QStringLiteral("scan"))->menuAction()->iconText(),
                  QStringLiteral("Scan & Watch"))
            << round;
    }
    menuBar.action(drive.id)->trigger();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0].title, QStringLiteral("Tom & Jerry"));
}

TEST(AppMenuBar, altWithAMenusLetterOpensItAndTheItemsLetterChoosesTheItem) {
    QMainWindow window;
    QList<MenuModel::Item> chosen;
    AppMenuBar menuBar(window.menuBar(), [&](const MenuModel::Item& item) { chosen.append(item); });
    MenuModel::Inputs in;
    in.watchedFolders = 1;
    const QList<MenuModel::Menu> menus = MenuModel::build(in);
    menuBar.apply(menus);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &window; }));

    // Each menu by its letter, and in it the item the model gives a letter and a command.
    struct Case {
        const char* menu;
        Qt::Key menuKey;
        Qt::Key itemKey;
        const char* item;
    };
    const Case cases[] = {
        {"file", Qt::Key_F, Qt::Key_E, "file.exportCSV"},
        {"view", Qt::Key_V, Qt::Key_L, "view.mode:Libraries"},
        {"scan", Qt::Key_S, Qt::Key_W, "scan.refresh"},
        {"finalCut", Qt::Key_C, Qt::Key_S, "finalCut.saveSettings"},
        {"help", Qt::Key_H, Qt::Key_M, "help.manual"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        chosen.clear();
        QMenu* menu = menuBar.menu(QString::fromLatin1(c.menu));
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(&window, c.menuKey, Qt::AltModifier);
        ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
        QTest::keyClick(menu, c.itemKey);
        ASSERT_TRUE(test::waitUntil([&] { return !chosen.isEmpty(); }));
        EXPECT_EQ(chosen.first().id, QString::fromLatin1(c.item));
        EXPECT_FALSE(menu->isVisible());
    }

    // F1, the desktop's help key, is the manual's item too.
    chosen.clear();
    QTest::keyClick(&window, Qt::Key_F1);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().id, QStringLiteral("help.manual"));
}
