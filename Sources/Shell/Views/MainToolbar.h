#pragma once

#include "App/Mode.h"
#include "Browser/SearchScope.h"
#include "Shell/MenuModel.h"
#include "Shell/ToolbarModel.h"

#include <QHash>
#include <QToolBar>
#include <optional>

class QAction;
class QActionGroup;
class QHBoxLayout;
class QMenu;
class QToolButton;

namespace pellimor {

class SearchField;

// The main window's toolbar: the view picker, the date picker, the "Working drives only"
// button, the Scan menu, "Pause" and "Stop" while a scan runs, and the search field, less the
// items the user hid (the View menu's "Customize Toolbar"). It draws
// what ToolbarModel decides. What the menu bar also offers (the Scan menu's entries, "Pause"
// and "Stop", the date picker, "Working drives only") it hands on as the menu bar's item for
// the same command (commandChosen), so both take the one road through MenuCommands; the tab
// and the search text are the window's, which hears them through the signals below. The
// toolbar redraws only when present() is called.
//
// Main thread only.
class MainToolbar final : public QToolBar {
    Q_OBJECT
public:
    explicit MainToolbar(QWidget* parent = nullptr);

    // Draws `bar` with `mode` checked in the view picker. Drawing what is shown changes
    // nothing.
    void present(const ToolbarModel::Toolbar& bar, Mode mode);

    SearchField* searchField() const { return m_search; }
    // The tab checked in the view picker.
    std::optional<Mode> checkedMode() const;
    // The picker's action of `mode` (tests trigger it as a click would).
    QAction* modeAction(Mode mode) const;
    QWidget* viewPicker() const { return m_picker; }
    QToolButton* dateButton() const { return m_date; }
    QToolButton* workingDrivesButton() const { return m_working; }
    QToolButton* scanButton() const { return m_scan; }
    QMenu* scanMenu() const { return m_scanMenu; }
    // "Scan Entire Drive (slow)…"; its entries are made each time it is about to show.
    QMenu* entireDriveMenu() const { return m_drivesMenu; }
    QToolButton* pauseButton() const { return m_pause; }
    QToolButton* stopButton() const { return m_stop; }
    // The toolbar's right-click menu: a check per item the user may hide.
    QMenu* itemsMenu() const { return m_itemsMenu; }
    // The model drawn last.
    const ToolbarModel::Toolbar& shown() const { return m_shown; }

Q_SIGNALS:
    // The user picked a tab in the view picker.
    void modeChosen(Mode mode);
    // A command the menu bar offers too was chosen: `item` carries its command, argument (the
    // drive's path, the date mode) and whether the toolbar offered it enabled.
    void commandChosen(const pellimor::MenuModel::Item& item);

protected:
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildScanMenu(const ToolbarModel::Toolbar& bar);
    void buildDrivesMenu();
    void restyle(const ToolbarModel::Toolbar& bar);

    ToolbarModel::Toolbar m_shown;
    std::optional<Mode> m_mode;
    bool m_everShown = false;

    QWidget* m_picker = nullptr;
    QHBoxLayout* m_pickerLayout = nullptr;
    QActionGroup* m_modes = nullptr;
    QToolButton* m_date = nullptr;
    QMenu* m_dateMenu = nullptr;
    QToolButton* m_working = nullptr;
    QToolButton* m_scan = nullptr;
    QMenu* m_scanMenu = nullptr;
    QMenu* m_drivesMenu = nullptr;
    QToolButton* m_pause = nullptr;
    QToolButton* m_stop = nullptr;
    // The toolbar's items the user may hide, by id (ToolbarModel::customizableItems()), but
    // "Pause" and "Stop", which are there only while a scan runs.
    QHash<QString, QAction*> m_items;
    QMenu* m_itemsMenu = nullptr;
    QAction* m_pauseItem = nullptr; // the toolbar's items that hold the two buttons
    QAction* m_stopItem = nullptr;
    SearchField* m_search = nullptr;
};

} // namespace pellimor
