/*
 * Builds the menu bar as plain data from an Inputs snapshot. currentInputs gathers the catalogue's
 * scan state, the mounted volumes, the Final Cut facts, update availability and the stored
 * settings. build turns these into seven menus whose items carry presence, enablement, a check
 * mark, a command and an argument. It then sets each mnemonic from a fixed table keyed by item id.
 * The same ids let find look up an item across menus and submenus, so a caller can act on an item
 * from the current model.
 */
#include "Shell/MenuModel.h"

#include "App/AppAction.h"
#include "App/AppSettings.h"
#include "App/Mode.h"
#include "Catalogue/Store/Catalog.h"
#include "Shell/FinalCutFacts.h"
#include "Shell/ToolbarModel.h"
#include "Shell/Updates.h"
#include "Shell/WindowState.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace pellimor::MenuModel {

namespace {

using C = Command;

// Sets only the id, title, command and shortcut; every other field keeps Item's default.
Item action(const QString& id, const QString& title, Command command, const QString& shortcut = {}) {
    Item item;
    item.id = id;
    item.title = title;
    item.command = command;
    item.shortcut = shortcut;
    return item;
}

// An action that also shows a check mark; the command still decides what choosing it does.
Item toggle(const QString& id, const QString& title, Command command, bool checked, const QString& shortcut) {
    Item item = action(id, title, command, shortcut);
    item.checkable = true;
    item.checked = checked;
    return item;
}

// Carries only an id, so a separator can still be found by id.
Item separator(const QString& id) {
    Item item;
    item.kind = Item::Kind::separator;
    item.id = id;
    return item;
}

// The submenu's own command stays at its default; perform acts only on action items, so choosing
// the submenu does nothing.
Item submenu(const QString& id, const QString& title, QList<Item> items) {
    Item item;
    item.kind = Item::Kind::submenu;
    item.id = id;
    item.title = title;
    item.items = std::move(items);
    return item;
}

Menu applicationMenu(const Inputs& in) {
    Item updates = action(QStringLiteral("app.checkForUpdates"), QStringLiteral("Check for Updates…"),
                          C::checkForUpdates);
    // Kept in the list and only marked absent when no update is offered, so the menu's ids and
    // order stay the same.
    updates.present = in.updatesOffered;
    return {QStringLiteral("app"),
            QStringLiteral("Tovlin"),
            {updates, separator(QStringLiteral("app.sep1")),
             action(QStringLiteral("app.settings"), QStringLiteral("Settings…"), C::openSettings,
                    QStringLiteral("Ctrl+,")),
             separator(QStringLiteral("app.sep2")),
             action(QStringLiteral("app.quit"), QStringLiteral("Quit Tovlin"), C::quit,
                    QStringLiteral("Ctrl+Q"))}};
}

Menu fileMenu(const Inputs& in) {
    Item add = action(QStringLiteral("file.addWatchFolder"), QStringLiteral("Add Folder to Watch…"),
                      C::addWatchFolder, QStringLiteral("Ctrl+Shift+O"));
    // No new watched folder while a scan runs; the Scan menu's copy of this item follows the same
    // rule.
    add.enabled = !in.scanning;
    return {QStringLiteral("file"),
            QStringLiteral("File"),
            {add, action(QStringLiteral("file.exportCSV"), QStringLiteral("Export CSV…"), C::exportCSV,
                         QStringLiteral("Ctrl+Shift+E"))}};
}

Menu editMenu() {
    return {
        QStringLiteral("edit"),
        QStringLiteral("Edit"),
        {action(QStringLiteral("edit.find"), QStringLiteral("Find…"), C::find, QStringLiteral("Ctrl+F"))}};
}

Menu viewMenu(const Inputs& in) {
    QList<Item> items;
    QList<Item> toolbarItems;
    for (const ToolbarModel::ItemChoice& choice : ToolbarModel::customizableItems()) {
        // For a choice with id "scanMenu", the item's id is "view.toolbar:scanMenu", its argument
        // is "scanMenu", and it is checked unless the stored hidden list names "scanMenu".
        Item item = toggle(QStringLiteral("view.toolbar:") + choice.id, choice.title, C::toggleToolbarItem,
                           !in.hiddenToolbarItems.contains(choice.id), {});
        item.argument = choice.id;
        toolbarItems.append(item);
    }
    items.append(submenu(QStringLiteral("view.toolbar"), QStringLiteral("Customize Toolbar"), toolbarItems));
    items.append(separator(QStringLiteral("view.sep0")));
    items.append(toggle(QStringLiteral("view.sidebar"), QStringLiteral("Show Sidebar"), C::toggleSidebar,
                        in.sidebarShown, QStringLiteral("F9")));
    items.append(toggle(QStringLiteral("view.inspector"), QStringLiteral("Show Inspector"),
                        C::toggleInspector, in.inspectorShown, QStringLiteral("Ctrl+Alt+I")));
    items.append(separator(QStringLiteral("view.sepColumns")));

    // One plain action per mode, in allModes order; the raw value serves as the id suffix, the
    // title and the argument, and the shortcut is Ctrl plus the mode's key.
    for (const Mode mode : allModes()) {
        Item tab = action(QStringLiteral("view.mode:") + rawValue(mode), rawValue(mode), C::setMode,
                          QStringLiteral("Ctrl+") + AppAction::modeShortcut(mode));
        tab.argument = rawValue(mode);
        items.append(tab);
    }
    items.append(separator(QStringLiteral("view.sep1")));

    // A picker: the stored value's choice carries the check mark; a value that is no choice
    // checks none.
    QList<Item> dates;
    const std::pair<QString, QString> choices[] = {
        {QStringLiteral("Date modified"), QStringLiteral("modified")},
        {QStringLiteral("Date created"), QStringLiteral("created")}};
    for (const auto& [title, value] : choices) {
        Item choice =
            toggle(QStringLiteral("view.dateMode:") + value, title, C::setDateMode, in.dateMode == value, {});
        choice.argument = value;
        dates.append(choice);
    }
    items.append(submenu(QStringLiteral("view.dateColumns"), QStringLiteral("Date columns"), dates));

    items.append(toggle(QStringLiteral("view.workingDrivesOnly"), QStringLiteral("Working Drives Only"),
                        C::toggleWorkingDrivesOnly, in.hideBackups, QStringLiteral("Ctrl+Shift+B")));
    items.append(toggle(QStringLiteral("view.largerText"), QStringLiteral("Larger Text"), C::toggleLargerText,
                        in.comfortable, QStringLiteral("Ctrl+Shift+L")));
    return {QStringLiteral("view"), QStringLiteral("View"), items};
}

Menu scanMenu(const Inputs& in) {
    QList<Item> items;

    Item add = action(QStringLiteral("scan.addWatchFolder"), QStringLiteral("Add Folder to Watch…"),
                      C::addWatchFolder);
    add.enabled = !in.scanning;
    items.append(add);

    // Offered whenever a job is paused, also while another scan runs: resuming then is the
    // catalogue's to refuse.
    // Titled also while hidden: assistive technology lists a menu's hidden items too.
    Item resume =
        action(QStringLiteral("scan.resume"), QStringLiteral("Resume Paused Scan"), C::resumePausedScan);
    // Present exactly when a job is paused, and only then retitled with the job's position.
    resume.present = in.pausedJob.has_value();
    if (in.pausedJob)
        resume.title = resumeTitle(*in.pausedJob);
    items.append(resume);

    Item refresh = action(QStringLiteral("scan.refresh"), QStringLiteral("Refresh Watched Folders"),
                          C::refreshWatchedFolders);
    // Needs at least one watched folder and no running scan: 0 folders, or 3 folders while
    // scanning, both disable it.
    refresh.enabled = in.watchedFolders > 0 && !in.scanning;
    items.append(refresh);

    QList<Item> drives;
    for (const QString& path : in.drives) {
        Item drive =
            action(QStringLiteral("scan.drive:") + path, QFileInfo(path).fileName(), C::scanEntireDrive);
        drive.argument = path;
        // Disabled with their submenu, so that a stale menu or a shortcut cannot start one.
        drive.enabled = !in.scanning;
        drives.append(drive);
    }
    Item entire =
        submenu(QStringLiteral("scan.entireDrive"), QStringLiteral("Scan Entire Drive (slow)…"), drives);
    // With no mounted volumes the submenu is still listed, just empty.
    entire.enabled = !in.scanning;
    items.append(entire);

    items.append(separator(QStringLiteral("scan.sep1")));

    Item pause = action(QStringLiteral("scan.pause"), QStringLiteral("Pause Scan"), C::pauseScan);
    // Pause and Stop exist only while a scan runs; otherwise they are absent rather than greyed.
    pause.present = in.scanning;
    items.append(pause);
    Item stop = action(QStringLiteral("scan.stop"), QStringLiteral("Stop Scan"), C::stopScan);
    stop.present = in.scanning;
    items.append(stop);

    return {QStringLiteral("scan"), QStringLiteral("Scan"), items};
}

Menu finalCutMenu(const Inputs& in) {
    Item restore = action(QStringLiteral("finalCut.restoreSettings"),
                          QStringLiteral("Put Final Cut Settings Back"), C::restoreFCPSettings);
    // Save is always enabled; Restore needs saved preference files and Put DeRoom Back needs a
    // parked DeRoom, both read when the inputs were gathered.
    restore.enabled = in.savedPreferences;
    Item deroom =
        action(QStringLiteral("finalCut.putDeRoomBack"), QStringLiteral("Put DeRoom Back"), C::putDeRoomBack);
    deroom.enabled = in.deroomParked;
    return {QStringLiteral("finalCut"),
            QStringLiteral("Final Cut"),
            {action(QStringLiteral("finalCut.saveSettings"), QStringLiteral("Save Final Cut Settings"),
                    C::saveFCPSettings),
             restore, separator(QStringLiteral("finalCut.sep1")), deroom}};
}

Menu helpMenu() {
    Item manual = action(QStringLiteral("help.manual"), QStringLiteral("Tovlin Manual"), C::openManual,
                         QStringLiteral("Ctrl+?"));
    // F1 opens the manual as well as Ctrl+?.
    manual.alternateShortcuts = QStringList{QStringLiteral("F1")};
    return {
        QStringLiteral("help"),
        QStringLiteral("Help"),
        {manual,
         action(QStringLiteral("help.whatsNew"), QStringLiteral("What's New in Tovlin"), C::openWhatsNew),
         separator(QStringLiteral("help.sep1")),
         action(QStringLiteral("help.reportProblem"), QStringLiteral("Report a Problem…"), C::reportProblem),
         action(QStringLiteral("help.showLogFile"), QStringLiteral("Show Log File"), C::showLogFile),
         action(QStringLiteral("help.revealActivityLog"), QStringLiteral("Reveal Activity Log"),
                C::revealActivityLog)}};
}

} // namespace

// A letter a desktop user looks for first (the initial of the word that says what the item
// does), else one that sets the item apart from its neighbours.
QChar mnemonicOf(const QString& id) {
    // Letters are matched to ids exactly and may be lower case, such as 'u' for "Plug-ins".
    // Separators and drive items have no entry.
    static const QHash<QString, QChar> letters = {
        {QStringLiteral("app"), u'T'},
        {QStringLiteral("app.checkForUpdates"), u'U'},
        {QStringLiteral("app.settings"), u'S'},
        {QStringLiteral("app.quit"), u'Q'},
        {QStringLiteral("file"), u'F'},
        {QStringLiteral("file.addWatchFolder"), u'A'},
        {QStringLiteral("file.exportCSV"), u'E'},
        {QStringLiteral("edit"), u'E'},
        {QStringLiteral("edit.find"), u'F'},
        {QStringLiteral("view"), u'V'},
        {QStringLiteral("view.toolbar"), u'T'},
        {QStringLiteral("view.toolbar:viewPicker"), u'V'},
        {QStringLiteral("view.toolbar:datePicker"), u'D'},
        {QStringLiteral("view.toolbar:workingDrives"), u'W'},
        {QStringLiteral("view.toolbar:scanMenu"), u'S'},
        {QStringLiteral("view.toolbar:scanControls"), u'P'},
        {QStringLiteral("view.sidebar"), u'S'},
        {QStringLiteral("view.inspector"), u'I'},
        {QStringLiteral("view.mode:Browser"), u'B'},
        {QStringLiteral("view.mode:Libraries"), u'L'},
        {QStringLiteral("view.mode:Events"), u'E'},
        {QStringLiteral("view.mode:Projects"), u'P'},
        {QStringLiteral("view.mode:Media Files"), u'M'},
        {QStringLiteral("view.mode:Plug-ins"), u'u'},
        {QStringLiteral("view.mode:Compare"), u'C'},
        {QStringLiteral("view.dateColumns"), u'D'},
        {QStringLiteral("view.dateMode:modified"), u'm'},
        {QStringLiteral("view.dateMode:created"), u'c'},
        {QStringLiteral("view.workingDrivesOnly"), u'W'},
        {QStringLiteral("view.largerText"), u'x'},
        {QStringLiteral("scan"), u'S'},
        {QStringLiteral("scan.addWatchFolder"), u'A'},
        {QStringLiteral("scan.resume"), u'R'},
        {QStringLiteral("scan.refresh"), u'W'},
        {QStringLiteral("scan.entireDrive"), u'E'},
        {QStringLiteral("scan.pause"), u'P'},
        {QStringLiteral("scan.stop"), u'S'},
        {QStringLiteral("finalCut"), u'C'},
        {QStringLiteral("finalCut.saveSettings"), u'S'},
        {QStringLiteral("finalCut.restoreSettings"), u'B'},
        {QStringLiteral("finalCut.putDeRoomBack"), u'D'},
        {QStringLiteral("help"), u'H'},
        {QStringLiteral("help.manual"), u'M'},
        {QStringLiteral("help.whatsNew"), u'W'},
        {QStringLiteral("help.reportProblem"), u'R'},
        {QStringLiteral("help.showLogFile"), u'L'},
        {QStringLiteral("help.revealActivityLog"), u'A'},
    };
    // An id with no entry yields a null QChar, meaning no mnemonic.
    return letters.value(id);
}

namespace {

void markMnemonics(QList<Item>& items) {
    for (Item& item : items) {
        item.mnemonic = mnemonicOf(item.id);
        // Recursion reaches submenu contents: the toolbar choices, the date choices and the
        // drives.
        markMnemonics(item.items);
    }
}

// Depth-first: an item is tested before its children, and the first match in menu order wins. A
// copy is returned, so changing it leaves the model unchanged.
std::optional<Item> findIn(const QList<Item>& items, const QString& id) {
    for (const Item& item : items) {
        if (item.id == id)
            return item;
        if (auto found = findIn(item.items, id))
            return found;
    }
    return std::nullopt;
}

} // namespace

Inputs currentInputs(const Catalog& catalog) {
    // The same snapshot, with the shared update checker as the source of updatesOffered.
    return currentInputs(catalog, Updates::shared());
}

Inputs currentInputs(const Catalog& catalog, const Updates& updates) {
    Inputs in;
    // Each value is read once, so the menus reflect this moment; a later change needs a new
    // snapshot and a new build.
    in.scanning = catalog.isScanning();
    in.pausedJob = catalog.pausedJob();
    // A count of roots only, used for enabling Refresh Watched Folders.
    in.watchedFolders = catalog.roots().size();
    in.drives = AppAction::mountedVolumes();
    in.savedPreferences = FinalCutFacts::savedPreferencesExist();
    in.deroomParked = FinalCutFacts::deroomParked();
    in.updatesOffered = updates.available();
    in.dateMode = AppSettings::dateMode();
    in.hideBackups = AppSettings::hideBackups();
    in.comfortable = AppSettings::comfortable();
    in.hiddenToolbarItems = AppSettings::hiddenToolbarItems();
    return in;
}

Inputs currentInputs(const Catalog& catalog, const WindowState& window) {
    Inputs in = currentInputs(catalog);
    // Only here are the window's two toggles filled in: the sidebar counts as shown only when
    // every column is visible. The other overloads leave both as Inputs sets them.
    in.sidebarShown = window.columnVisibility == WindowState::ColumnVisibility::all;
    in.inspectorShown = window.showInspector;
    return in;
}

QList<Menu> build(const Inputs& inputs) {
    // Fixed order: application, File, Edit, View, Scan, Final Cut, Help. Each menu then gets its
    // own mnemonic, and so does every item in it at any depth.
    QList<Menu> menus{applicationMenu(inputs), fileMenu(inputs),     editMenu(), viewMenu(inputs),
                      scanMenu(inputs),        finalCutMenu(inputs), helpMenu()};
    for (Menu& menu : menus) {
        menu.mnemonic = mnemonicOf(menu.id);
        markMnemonics(menu.items);
    }
    return menus;
}

QString resumeTitle(const ScanJob& job) {
    // A damaged or hand-written job file may point past its roots (or before them); the title
    // never claims a location the job does not have.
    qint64 shown = job.rootIndex + 1;
    // With rootIndex 0 and 3 roots the title shows "1 of 3"; rootIndex 7 clamps to "3 of 3";
    // rootIndex -5 gives -4 and clamps to 1. With no roots nothing is clamped, so rootIndex 0
    // shows "1 of 0".
    if (!job.roots.isEmpty())
        shown = std::clamp<qint64>(shown, 1, job.roots.size());
    return QStringLiteral("Resume Paused Scan (%1 of %2 locations)")
        .arg(QString::number(shown), QString::number(job.roots.size()));
}

std::optional<Item> find(const QList<Menu>& menus, const QString& id) {
    // Only items are matched, never a menu's own id; menus are searched in order and the first hit
    // is returned.
    for (const Menu& menu : menus) {
        if (auto found = findIn(menu.items, id))
            return found;
    }
    return std::nullopt;
}

} // namespace pellimor::MenuModel
