// The manual never names a menu command the program lacks: every "Menu ▸ Item" it writes, in
// bold, is found in the menu bar the program builds, and the keys it gives in brackets after
// one are that item's keys.

#include "Manual/ManualDoc.h"
#include "Shell/MenuModel.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// Everything present at once: a scan running with a job paused, watched folders, a drive.
QList<MenuModel::Menu> fullMenuBar() {
    MenuModel::Inputs inputs;
    inputs.scanning = true;
    inputs.pausedJob = ScanJob{};
    inputs.watchedFolders = 1;
    inputs.drives = {QStringLiteral("/Volumes/Studio")};
    return MenuModel::build(inputs);
}

// The present item titled `title` among `items`; null when there is none.
const MenuModel::Item* itemTitled(const QList<MenuModel::Item>& items, const QString& title) {
    for (const MenuModel::Item& item : items) {
        if (item.present && item.kind != MenuModel::Item::Kind::separator && item.title == title)
            return &item;
    }
    return nullptr;
}

struct Found {
    const MenuModel::Item* item = nullptr; // the path's item, when it was found
    QString missing;                       // why it was not; empty when it was or is not ours
};

// The item a path names. A path whose first part is no menu of the menu bar ("System Settings
// ▸ …") is not the program's to check: no item and nothing missing.
Found itemAt(const QList<MenuModel::Menu>& menus, const QStringList& parts) {
    for (const MenuModel::Menu& menu : menus) {
        if (menu.title != parts.first())
            continue;
        const QList<MenuModel::Item>* items = &menu.items;
        const MenuModel::Item* item = nullptr;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            item = itemTitled(*items, parts.at(i));
            if (!item)
                return {
                    nullptr,
                    QStringLiteral("no \"%1\" in \"%2\"").arg(parts.at(i), parts.mid(0, i).join(" \u25B8 "))};
            items = &item->items;
        }
        return {item, QString()};
    }
    return {};
}

QString missingPart(const QList<MenuModel::Menu>& menus, const QStringList& parts) {
    return itemAt(menus, parts).missing;
}

QStringList pathParts(const QString& path) {
    return path.split(QStringLiteral(" \u25B8 "));
}

} // namespace

TEST(ManualMenuPaths, EveryMenuPathTheManualWritesExists) {
    const std::optional<QString> manual = ManualDoc::manual.text();
    ASSERT_TRUE(manual);
    const QList<MenuModel::Menu> menus = fullMenuBar();
    const QRegularExpression bold(QStringLiteral("\\*\\*([^*]+)\\*\\*"));
    int checked = 0;
    for (const QString& line : manual->split(u'\n')) {
        QString outside = line;
        for (const QRegularExpressionMatch& match : bold.globalMatch(line)) {
            outside.replace(match.captured(0), QString());
            if (!match.captured(1).contains(u'\u25B8'))
                continue;
            const QString missing = missingPart(menus, pathParts(match.captured(1)));
            EXPECT_TRUE(missing.isEmpty())
                << match.captured(1).toStdString() << ": " << missing.toStdString();
            ++checked;
        }
        EXPECT_FALSE(outside.contains(u'\u25B8'))
            << "a menu path outside bold marks escapes this check: " << line.toStdString();
    }
    EXPECT_GT(checked, 10) << "the manual tells where its commands are";
}

// "**Help ▸ Tovlin Manual** (Ctrl+? or F1)": the keys in brackets right after a menu path are
// all of the item's keys, in the menu's order, so a key added to an item or taken from it shows
// here. A path written without brackets is not held to its keys.
TEST(ManualMenuPaths, TheKeysAfterAMenuPathAreTheItemsKeys) {
    const std::optional<QString> manual = ManualDoc::manual.text();
    ASSERT_TRUE(manual);
    const QList<MenuModel::Menu> menus = fullMenuBar();
    const QRegularExpression bold(QStringLiteral("\\*\\*([^*]+)\\*\\*"));
    const QRegularExpression keysAfter(QStringLiteral("^ \\(([^)]*)\\)"));
    int checked = 0;
    for (const QString& line : manual->split(u'\n')) {
        for (const QRegularExpressionMatch& path : bold.globalMatch(line)) {
            const QRegularExpressionMatch keys = keysAfter.match(line.mid(path.capturedEnd()));
            if (!path.captured(1).contains(u'\u25B8') || !keys.hasMatch())
                continue;
            const Found found = itemAt(menus, pathParts(path.captured(1)));
            if (!found.item)
                continue; // not a menu of ours, or missing: the test above says so
            QStringList itemKeys;
            for (const QString& key : QStringList{found.item->shortcut} + found.item->alternateShortcuts) {
                if (!key.isEmpty())
                    itemKeys.append(key);
            }
            EXPECT_EQ(keys.captured(1).split(QStringLiteral(" or ")), itemKeys)
                << QString(path.captured(0) + keys.captured(0)).toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 5) << "the manual gives the keys of its commands";
}

TEST(ManualMenuPaths, TheCheckFindsAMissingItem) {
    const QList<MenuModel::Menu> menus = fullMenuBar();
    EXPECT_EQ(missingPart(menus, {"Scan", "Refresh Watched Folders"}), QString());
    EXPECT_EQ(missingPart(menus, {"View", "Date columns", "Date created"}), QString());
    EXPECT_EQ(missingPart(menus, {"Scan", "Refresh Everything"}), "no \"Refresh Everything\" in \"Scan\"");
    EXPECT_EQ(missingPart(menus, {"View", "Date columns", "Date shot"}),
              "no \"Date shot\" in \"View \u25B8 Date columns\"");
    EXPECT_EQ(missingPart(menus, {"System Settings", "Privacy"}), QString()) << "not a menu of ours";
    EXPECT_EQ(missingPart(menus, {"Tovlin", "Check for Updates…"}), "no \"Check for Updates…\" in \"Tovlin\"")
        << "an item not offered here counts as missing";
}
