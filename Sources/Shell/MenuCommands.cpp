/*
 * Carries out a chosen menu item's command by one of four routes: calling the Catalog, writing
 * stored settings, posting an AppAction through NotificationHub (with the item's argument where
 * the command needs one), or calling the Windows the application supplied. Every case returns at
 * once and keeps no state.
 */
#include "Shell/MenuCommands.h"

#include "App/AppAction.h"
#include "App/AppSettings.h"
#include "App/NotificationHub.h"
#include "Catalogue/Logs/ActivityLog.h"
#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Store/Catalog.h"
#include "Shell/ToolbarModel.h"
#include "Shell/Updates.h"
#include "Shell/WindowSettings.h"

namespace pellimor::MenuCommands {

void perform(const MenuModel::Item& item, Catalog& catalog, Windows& windows) {
    perform(item, catalog, windows, Updates::shared());
}

void perform(const MenuModel::Item& item, Catalog& catalog, Windows& windows, Updates& updates) {
    // Only action items run; a separator or submenu never does, whatever command it carries.
    if (!item.present || !item.enabled || item.kind != MenuModel::Item::Kind::action)
        return;
    NotificationHub& hub = NotificationHub::shared();
    using C = MenuModel::Command;
    // There is no default case, so a Command added to the enum but not handled here reaches the
    // end and does nothing.
    switch (item.command) {
    case C::none:
        return;
    case C::checkForUpdates:
        updates.checkNow();
        return;
    case C::openSettings:
        windows.openSettings();
        return;
    case C::quit:
        windows.quit();
        return;
    case C::addWatchFolder:
        hub.post(AppAction::addWatchFolder());
        return;
    case C::exportCSV:
        hub.post(AppAction::exportCSV());
        return;
    case C::find:
        hub.post(AppAction::focusSearch());
        return;
    case C::resumePausedScan:
        catalog.resumePausedScan();
        return;
    case C::refreshWatchedFolders:
        // A refresh uses the scan options stored for the window at this moment.
        catalog.rescanAllRoots(WindowSettings::read().scanOptions(), std::nullopt);
        return;
    case C::scanEntireDrive:
        // item.argument is the drive's mount path from the Scan menu; the scan is posted to the
        // window rather than started here.
        hub.post(AppAction::scanEntireDrive(), item.argument);
        return;
    case C::pauseScan:
        catalog.pause();
        return;
    case C::stopScan:
        catalog.stop();
        return;
    case C::saveFCPSettings:
        hub.post(AppAction::saveFCPSettings());
        return;
    case C::restoreFCPSettings:
        hub.post(AppAction::restoreFCPSettings());
        return;
    case C::putDeRoomBack:
        hub.post(AppAction::putDeRoomBack());
        return;
    case C::setMode:
        // The argument is the mode's raw value, as viewMenu stores it.
        hub.post(AppAction::setMode(), item.argument);
        return;
    case C::setDateMode:
        // The argument is "modified" or "created", from the date picker's choices.
        AppSettings::setDateMode(item.argument);
        return;
    case C::toggleWorkingDrivesOnly:
        // Like the toolbar toggle, it flips the stored value rather than trusting the menu's check
        // mark.
        AppSettings::setHideBackups(!AppSettings::hideBackups());
        return;
    case C::toggleLargerText:
        AppSettings::setComfortable(!AppSettings::comfortable());
        return;
    case C::toggleSidebar:
        hub.post(AppAction::toggleSidebar());
        return;
    case C::toggleInspector:
        hub.post(AppAction::toggleInspector());
        return;
    case C::toggleToolbarItem:
        // Against what is stored now, not the menu's check mark: a stale menu flips it all the same.
        ToolbarModel::setItemShown(item.argument, !ToolbarModel::itemShown(item.argument));
        return;
    case C::openManual:
        // Both Help documents open the same window; only the document name stored just before
        // differs.
        AppSettings::setManualDoc(QStringLiteral("Manual"));
        windows.openManual();
        return;
    case C::openWhatsNew:
        AppSettings::setManualDoc(QStringLiteral("What's New"));
        windows.openManual();
        return;
    case C::reportProblem:
        windows.openReport();
        return;
    case C::showLogFile:
        ErrorLog::reveal();
        return;
    case C::revealActivityLog:
        ActivityLog::reveal();
        return;
    }
}

} // namespace pellimor::MenuCommands
