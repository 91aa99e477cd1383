/*
 * Builds the main window's toolbar once and redraws it from a ToolbarModel::Toolbar value each
 * time present() is called. present() keeps the view picker on the window's mode, then compares
 * the bar with the last one drawn (m_shown), so an unchanged bar only refreshes the search prompt.
 * A changed bar resets labels, item visibility and the Scan menu, then calls restyle(), which
 * sizes and tints every icon; palette and text-comfort changes also redraw through restyle().
 * Clicks change no state here: they emit modeChosen or commandChosen, and the date, items and
 * drives menus read their checks or entries from settings and models just before they open.
 */
#include "Shell/Views/MainToolbar.h"

#include "App/AppAction.h"
#include "App/AppSettings.h"
#include "Browser/Views/SearchField.h"
#include "Widgets/Icons.h"
#include "Widgets/LiteralTitle.h"
#include "Widgets/PageTabs.h"
#include "Widgets/UiFont.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QSizePolicy>
#include <QToolButton>
#include <cmath>

namespace pellimor {

namespace {

// The working-drives button's fill when on, and its icon's colour when off.
QColor lightGreen() {
    return QColor::fromRgbF(0.55f, 0.85f, 0.55f, 1.0f);
}

// Pixel sizes picked in restyle() by bar.large: a large bar gets 20 px icons on 32 px tall
// buttons, a regular one 16 px icons on 26 px buttons.
constexpr int kRegularIcon = 16, kLargeIcon = 20;
constexpr int kRegularHeight = 26, kLargeHeight = 32;

// The menu bar's item for the same command, as the one road through MenuCommands takes it.
MenuModel::Item command(MenuModel::Command command, const QString& argument = {}, bool enabled = true) {
    // The enabled flag travels with the command so the receiver knows whether the toolbar offered
    // it enabled.
    MenuModel::Item item;
    item.command = command;
    item.argument = argument;
    item.enabled = enabled;
    return item;
}

// InstantPopup makes any click on the button open its menu; these buttons have no action of their
// own.
QToolButton* menuButton(const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    return button;
}

} // namespace

MainToolbar::MainToolbar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("mainToolbar"));
    setWindowTitle(QStringLiteral("Toolbar"));
    setMovable(false);
    setFloatable(false);
    // The window's toolbar is always there: no menu offers to hide it, only its items, as the
    // View menu's "Customize Toolbar" does; a right click on the toolbar offers the same.
    toggleViewAction()->setEnabled(false);
    // Built once here; its checks are refreshed from ToolbarModel each time it opens, so they show
    // the stored state, not the last click.
    m_itemsMenu = new QMenu(this);
    m_itemsMenu->setObjectName(QStringLiteral("toolbarItemsMenu"));
    for (const ToolbarModel::ItemChoice& choice : ToolbarModel::customizableItems()) {
        QAction* item = m_itemsMenu->addAction(
            mnemonicTitle(choice.title, MenuModel::mnemonicOf(QStringLiteral("view.toolbar:") + choice.id)));
        item->setCheckable(true);
        item->setData(choice.id);
        // The choice goes straight to ToolbarModel; the toolbar hides or shows the item only once
        // a later present() receives a bar whose hiddenItems changed.
        connect(item, &QAction::triggered, this,
                [id = choice.id](bool shown) { ToolbarModel::setItemShown(id, shown); });
    }
    connect(m_itemsMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* item : m_itemsMenu->actions())
            item->setChecked(ToolbarModel::itemShown(item->data().toString()));
    });

    // 1. The view picker: one segment per tab, exactly one checked.
    m_picker = new QWidget(this);
    m_picker->setObjectName(QStringLiteral("viewPicker"));
    m_picker->setAccessibleName(ToolbarModel::viewPickerTitle());
    m_pickerLayout = new QHBoxLayout(m_picker);
    m_pickerLayout->setContentsMargins(0, 0, 4, 0);
    m_pickerLayout->setSpacing(0);
    // Exclusive, so checking one segment unchecks the previous one.
    m_modes = new QActionGroup(this);
    m_modes->setExclusive(true);
    for (const Mode mode : allModes()) {
        // Actions join the group in allModes() order; modeAction() finds an action by that same
        // position.
        auto* action = new QAction(rawValue(mode), m_modes);
        action->setCheckable(true);
        action->setData(static_cast<int>(mode));
        auto* segment = new QToolButton(m_picker);
        segment->setDefaultAction(action);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_pickerLayout->addWidget(segment);
        // Clicking a segment checks it at once. Re-checking m_mode's action undoes that, so the
        // picker moves only when present() brings a new mode. Before the first present() there is
        // no m_mode, so the click stays checked.
        connect(action, &QAction::triggered, this, [this, mode] {
            // The picker shows the window's tab until the window says otherwise.
            if (m_mode)
                modeAction(*m_mode)->setChecked(true);
            Q_EMIT modeChosen(mode);
        });
    }
    // Seven pages of which one shows: tabs to a screen reader, not seven toggles.
    QList<QAbstractButton*> segments;
    // Direct children only, in the order they were created, which matches the segment order.
    for (QToolButton* segment : m_picker->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        segments.append(segment);
    announceAsPageTabs(*m_picker, segments);
    // The object name doubles as the id that present() looks up in bar.hiddenItems.
    m_items.insert(m_picker->objectName(), addWidget(m_picker));

    // 2. The date picker.
    m_date = menuButton(QStringLiteral("datePicker"), this);
    m_date->setToolTip(ToolbarModel::dateTip());
    m_dateMenu = new QMenu(m_date);
    // A QActionGroup is exclusive by default, so only one date choice is checked.
    auto* dates = new QActionGroup(m_dateMenu);
    for (const QString& value : {QStringLiteral("modified"), QStringLiteral("created")}) {
        QAction* choice = m_dateMenu->addAction(
            mnemonicTitle(ToolbarModel::dateChoiceTitle(value),
                          MenuModel::mnemonicOf(QStringLiteral("view.dateMode:") + value)));
        choice->setCheckable(true);
        choice->setData(value);
        dates->addAction(choice);
        connect(choice, &QAction::triggered, this,
                [this, value] { Q_EMIT commandChosen(command(MenuModel::Command::setDateMode, value)); });
    }
    connect(m_dateMenu, &QMenu::aboutToShow, this, [this] {
        // Any stored value other than "created", including an empty or unknown one, checks
        // "modified".
        const QString stored = AppSettings::dateMode() == QStringLiteral("created")
                                   ? QStringLiteral("created")
                                   : QStringLiteral("modified");
        for (QAction* choice : m_dateMenu->actions())
            choice->setChecked(choice->data().toString() == stored);
    });
    m_date->setMenu(m_dateMenu);
    m_items.insert(m_date->objectName(), addWidget(m_date));

    // 3. "Working drives only".
    m_working = new QToolButton(this);
    m_working->setObjectName(QStringLiteral("workingDrives"));
    m_working->setAccessibleName(ToolbarModel::workingDrivesName());
    m_working->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(m_working, &QToolButton::clicked, this,
            [this] { Q_EMIT commandChosen(command(MenuModel::Command::toggleWorkingDrivesOnly)); });
    m_items.insert(m_working->objectName(), addWidget(m_working));

    // The expanding gap pushes the Scan menu, Pause, Stop and the search field to the right edge.
    auto* gap = new QWidget(this);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(gap);

    // 4. The Scan menu.
    m_scan = menuButton(QStringLiteral("scanMenu"), this);
    m_scan->setText(ToolbarModel::scanTitle());
    m_scan->setToolTip(ToolbarModel::scanTip());
    m_scanMenu = new QMenu(m_scan);
    // Made once and kept; buildScanMenu() adds it to the Scan menu again on each rebuild.
    m_drivesMenu = new QMenu(mnemonicTitle(ToolbarModel::entireDriveTitle(),
                                           MenuModel::mnemonicOf(QStringLiteral("scan.entireDrive"))),
                             m_scanMenu);
    m_drivesMenu->setObjectName(QStringLiteral("entireDriveMenu"));
    // Its entries are made on each opening, so they list the drives mounted at that moment.
    connect(m_drivesMenu, &QMenu::aboutToShow, this, &MainToolbar::buildDrivesMenu);
    m_scan->setMenu(m_scanMenu);
    m_items.insert(m_scan->objectName(), addWidget(m_scan));

    // 5. "Pause" and "Stop", only while a scan runs.
    m_pause = new QToolButton(this);
    m_pause->setObjectName(QStringLiteral("pauseScan"));
    m_pause->setText(QStringLiteral("Pause"));
    m_pause->setToolTip(ToolbarModel::pauseTip());
    m_pause->setAutoRaise(true);
    connect(m_pause, &QToolButton::clicked, this,
            [this] { Q_EMIT commandChosen(command(MenuModel::Command::pauseScan)); });
    // Kept apart from m_items: bar.scanControls sets their visibility, not hiddenItems.
    m_pauseItem = addWidget(m_pause);
    m_stop = new QToolButton(this);
    m_stop->setObjectName(QStringLiteral("stopScan"));
    m_stop->setText(QStringLiteral("Stop"));
    m_stop->setToolTip(ToolbarModel::stopTip());
    m_stop->setAutoRaise(true);
    connect(m_stop, &QToolButton::clicked, this,
            [this] { Q_EMIT commandChosen(command(MenuModel::Command::stopScan)); });
    m_stopItem = addWidget(m_stop);

    // 6. The search field.
    m_search = new SearchField(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    addWidget(m_search);

    // Qt's button for the items a narrow window has no room for comes without a name.
    if (auto* more = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More Toolbar Items"));

    // Icons in the look's colours; redrawn when the look changes.
    UiFont::watchComfortableText(this, [this] { restyle(m_shown); });
}

std::optional<Mode> MainToolbar::checkedMode() const {
    // No action is checked until present() or a click checks one, so callers can get nullopt.
    if (const QAction* checked = m_modes->checkedAction())
        return static_cast<Mode>(checked->data().toInt());
    return std::nullopt;
}

QAction* MainToolbar::modeAction(Mode mode) const {
    // Relies on the group holding one action per mode in allModes() order, as the constructor adds
    // them.
    return m_modes->actions().value(static_cast<int>(allModes().indexOf(mode)));
}

void MainToolbar::present(const ToolbarModel::Toolbar& bar, Mode mode) {
    // Handled before the equality check, so a new tab alone still moves the picker when the bar is
    // unchanged.
    if (m_mode != mode) {
        m_mode = mode;
        modeAction(mode)->setChecked(true);
    }
    // Set on every call, so the prompt updates even when the early return below is taken.
    m_search->setPrompt(bar.searchPrompt);
    // Without m_everShown, a first bar equal to the default-constructed m_shown would never be
    // drawn.
    if (m_everShown && bar == m_shown)
        return;
    m_everShown = true;
    m_shown = bar;

    m_date->setText(bar.dateLabel);
    m_working->setToolTip(bar.workingTip);
    m_scan->setEnabled(bar.scanEnabled);
    buildScanMenu(bar);
    for (auto item = m_items.cbegin(); item != m_items.cend(); ++item)
        item.value()->setVisible(!bar.hiddenItems.contains(item.key()));
    m_pauseItem->setVisible(bar.scanControls);
    m_stopItem->setVisible(bar.scanControls);
    restyle(bar);
}

void MainToolbar::restyle(const ToolbarModel::Toolbar& bar) {
    const int iconSide = bar.large ? kLargeIcon : kRegularIcon;
    const int height = bar.large ? kLargeHeight : kRegularHeight;
    // A wide bar puts labels beside the icons; otherwise only icons show.
    const Qt::ToolButtonStyle labels = bar.wide ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
    const QColor text = palette().color(QPalette::WindowText);
    const QSize icon(iconSide, iconSide);
    // Passed to Icons::tinted so the tinted icons are made for the screen's pixel density.
    const qreal ratio = devicePixelRatioF();
    setIconSize(icon);

    // An optional width is rounded, e.g. 123.6 gives 124; no width gives 0, so the picker has no
    // minimum.
    m_picker->setMinimumWidth(bar.pickerMinWidth ? int(std::lround(*bar.pickerMinWidth)) : 0);
    m_pickerLayout->setContentsMargins(0, 0, int(bar.pickerTrailingPadding), 0);
    for (QToolButton* segment : m_picker->findChildren<QToolButton*>())
        segment->setFixedHeight(height);

    m_date->setIcon(Icons::tinted(QStringLiteral("calendar"), icon, text, ratio));
    m_date->setToolButtonStyle(labels);
    m_date->setFixedHeight(height);
    // The padding widens the button; a style sheet would take the style's own drawing away.
    m_date->setMinimumWidth(0);
    // The hint plus the padding on both sides, e.g. a hint of 80 with padding 6 gives a minimum of
    // 92.
    m_date->setMinimumWidth(m_date->sizeHint().width() + 2 * int(bar.datePadding));

    // Dark glyph on the green fill when on; the green glyph on nothing when off.
    QColor glyph = bar.workingFilled ? QColor(0, 0, 0) : lightGreen();
    if (bar.workingFilled)
        glyph.setAlphaF(0.75f);
    m_working->setIcon(Icons::tinted(bar.workingIcon, icon, glyph, ratio));
    m_working->setIconSize(icon);
    m_working->setFixedHeight(height);
    // The selector names the button's object name, so the rule reaches no other widget.
    m_working->setStyleSheet(
        QStringLiteral("QToolButton#workingDrives { background: %1; border: none; border-radius: 7px; "
                       "padding: %2px %3px; }")
            .arg(bar.workingFilled ? lightGreen().name() : QStringLiteral("transparent"))
            .arg(int(bar.workingPadV))
            .arg(int(bar.workingPadH)));

    m_scan->setIcon(Icons::tinted(QStringLiteral("externaldrive.badge.plus"), icon, text, ratio));
    m_scan->setToolButtonStyle(labels);
    m_scan->setFixedHeight(height);
    m_pause->setIcon(Icons::tinted(QStringLiteral("pause.circle"), icon, text, ratio));
    m_pause->setToolButtonStyle(labels);
    m_pause->setFixedHeight(height);
    m_stop->setIcon(Icons::tinted(QStringLiteral("stop.circle"), icon, text, ratio));
    m_stop->setToolButtonStyle(labels);
    m_stop->setFixedHeight(height);
}

void MainToolbar::contextMenuEvent(QContextMenuEvent* event) {
    // Not handed on: the main window's own menu would offer to hide the whole toolbar.
    event->accept();
    // popup() returns at once; the checked items apply through their triggered handlers.
    m_itemsMenu->popup(event->globalPos());
}

void MainToolbar::changeEvent(QEvent* event) {
    QToolBar::changeEvent(event);
    // The icons are drawn in the look's text colour.
    if (event->type() == QEvent::PaletteChange && m_everShown)
        restyle(m_shown);
}

void MainToolbar::buildScanMenu(const ToolbarModel::Toolbar& bar) {
    // Emptied and refilled each time present() draws a changed bar; removed entries take their
    // connections with them.
    m_scanMenu->clear();
    using Kind = ToolbarModel::ScanEntry::Kind;
    using C = MenuModel::Command;
    for (const ToolbarModel::ScanEntry& entry : bar.scanEntries) {
        if (entry.kind == Kind::entireDrive) {
            // The enabled state goes on the submenu's own entry in the Scan menu.
            m_scanMenu->addMenu(m_drivesMenu)->setEnabled(entry.enabled);
            continue;
        }
        // Each kind other than entireDrive, addFolder and resume falls through to refreshing the
        // watched folders.
        const C chosen = entry.kind == Kind::addFolder ? C::addWatchFolder
                         : entry.kind == Kind::resume  ? C::resumePausedScan
                                                       : C::refreshWatchedFolders;
        // The id only chooses the mnemonic the menu bar uses for the same command.
        const QString id = chosen == C::addWatchFolder     ? QStringLiteral("scan.addWatchFolder")
                           : chosen == C::resumePausedScan ? QStringLiteral("scan.resume")
                                                           : QStringLiteral("scan.refresh");
        QAction* action = m_scanMenu->addAction(mnemonicTitle(entry.title, MenuModel::mnemonicOf(id)));
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this,
                [this, item = command(chosen, QString(), entry.enabled)] { Q_EMIT commandChosen(item); });
    }
}

void MainToolbar::buildDrivesMenu() {
    // The drives mounted now, not when the toolbar was last drawn.
    m_drivesMenu->clear();
    // The mounted volumes are read on each opening; if there are none, the submenu is empty.
    for (const ToolbarModel::DriveEntry& drive : ToolbarModel::driveEntries(AppAction::mountedVolumes())) {
        // Drive titles go through literalTitle rather than mnemonicTitle, unlike the other menus
        // here.
        QAction* action = m_drivesMenu->addAction(literalTitle(drive.title));
        // The drive's path is copied into the handler and sent as the command's argument.
        connect(action, &QAction::triggered, this, [this, path = drive.path] {
            Q_EMIT commandChosen(command(MenuModel::Command::scanEntireDrive, path));
        });
    }
}

} // namespace pellimor
