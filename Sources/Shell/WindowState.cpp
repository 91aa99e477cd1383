/*
 * Holds the window's own values and keeps them coupled. A tab change clears the selection, the
 * selection opens or closes the details column, and closing the column clears the selection.
 * receive() maps menu notification names to those changes, or to a MenuEffect for the window to
 * act on.
 */
#include "Shell/WindowState.h"

#include "App/AppAction.h"

#include <QDir>

namespace pellimor {

WindowState WindowState::initial() {
    WindowState state;
    state.scope = SearchScope::load();
    return state;
}

bool WindowState::changeMode(Mode newMode) {
    // Choosing the current tab again keeps the selection and asks for no trace refresh.
    if (newMode == mode)
        return false;
    mode = newMode;
    // A row identifier means something else in every tab.
    changeSelection(std::nullopt);
    return true;
}

void WindowState::changeSelection(const std::optional<QString>& newSelection) {
    selection = newSelection;
    // Selecting nothing closes the details column; any selection, even an empty string, opens it.
    showInspector = selection.has_value();
}

void WindowState::changeShowInspector(bool show) {
    showInspector = show;
    if (!show)
        selection.reset();
}

void WindowState::mediaReplaced() {
    // Other tabs identify their rows by something other than a position in the media list, so
    // their selection survives.
    if (mode == Mode::media && selection)
        changeSelection(std::nullopt);
}

WindowState::MenuEffect WindowState::receive(const QString& name, const std::optional<QString>& object) {
    if (name == AppAction::setMode()) {
        // A missing or unknown tab value is ignored and changes nothing.
        if (!object)
            return MenuEffect::none;
        const std::optional<Mode> tab = modeFromRawValue(*object);
        if (!tab)
            return MenuEffect::none;
        return changeMode(*tab) ? MenuEffect::refreshTrace : MenuEffect::none;
    }
    if (name == AppAction::scanEntireDrive()) {
        // A missing or empty path leaves any earlier pendingDrive in place.
        if (object && !object->isEmpty()) {
            // As a file address would give the path back: absolute and clean.
            pendingDrive = QDir::cleanPath(
                QDir::isAbsolutePath(*object) ? *object : QDir::current().absoluteFilePath(*object));
        }
        return MenuEffect::none;
    }
    if (name == AppAction::exportCSV())
        return MenuEffect::exportCSV;
    if (name == AppAction::addWatchFolder())
        return MenuEffect::chooseFolder;
    if (name == AppAction::saveFCPSettings())
        return MenuEffect::saveFCPSettings;
    if (name == AppAction::restoreFCPSettings())
        return MenuEffect::restoreFCPSettings;
    if (name == AppAction::putDeRoomBack())
        return MenuEffect::putDeRoomBack;
    if (name == AppAction::toggleSidebar()) {
        // Each toggle flips between the two values, so two in a row restore the sidebar column.
        columnVisibility =
            columnVisibility == ColumnVisibility::all ? ColumnVisibility::detailOnly : ColumnVisibility::all;
        return MenuEffect::none;
    }
    if (name == AppAction::toggleInspector()) {
        changeShowInspector(!showInspector);
        return MenuEffect::none;
    }
    return MenuEffect::none;
}

} // namespace pellimor
