/*
 * Connects a QTreeView to a SidebarModel and a SidebarDelegate, and turns their events into
 * catalogue actions and signals. refresh() rebuilds the sections from the Catalog and restores the
 * selection while m_updating is set, so the selectionChanged and expanded/collapsed handlers can
 * tell those changes are not the user's. Button clicks come from the delegate's onPart, or from
 * clickButton for assistive technology, and partClicked queues the catalogue call for a later
 * event-loop turn. A drive row's context menu leads to confirmEject, which asks through prompts()
 * and then starts VolumeEject with a callback that reports the outcome.
 */
#include "Sidebar/Views/SidebarView.h"

#include "Catalogue/Store/Catalog.h"
#include "Sidebar/SidebarDrives.h"
#include "Sidebar/SidebarSections.h"
#include "Sidebar/SidebarSettings.h"
#include "Sidebar/Views/SidebarAccessible.h"
#include "Sidebar/Views/SidebarModel.h"
#include "Sidebar/VolumeEject.h"
#include "Widgets/CurrentFollowsSelection.h"
#include "Widgets/DialogPrompts.h"
#include "Widgets/LiteralTitle.h"
#include "Widgets/Prompts.h"
#include "Widgets/UiFont.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace pellimor {

SidebarView::SidebarView(Catalog& catalog, QWidget* parent)
    : QTreeView(parent), m_catalog(catalog), m_model(new SidebarModel(this)),
      m_delegate(new SidebarDelegate(*m_model, this)) {
    setObjectName(QStringLiteral("sidebarView"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setFont(uiFont(12));
    // Row heights depend on the font, so the items are laid out again and repainted after it
    // changes.
    UiFont::watchComfortableText(this, [this] {
        setFont(uiFont(12));
        doItemsLayout();
        viewport()->update();
    });

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // Selections set by refresh() or select() are not reported as the user's.
                if (m_updating)
                    return;
                currentFollowsSelection(*this, selected);
                Q_EMIT selectionEdited(selectedItems());
            });
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& header) { openStateChanged(header, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& header) { openStateChanged(header, false); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const SidebarRow* row = m_model->row(index);
        // clicked fires on a row that is already selected too, so a favourite is reported on every
        // click.
        if (row && row->kind == SidebarRow::Kind::favorite)
            Q_EMIT favoriteClicked(row->path);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, &SidebarView::favoriteDoubleClicked);

    // Qt's own interface for a tree names a row by its place in its section, not among the rows
    // shown: ours reads and chooses the rows as they are shown.
    SidebarAccessible::install(*this);

    // A header press flips its expansion; openStateChanged then stores it or reopens a section
    // that cannot close.
    m_delegate->onHeader = [this](const QModelIndex& header) { setExpanded(header, !isExpanded(header)); };
    m_delegate->onPart = [this](const QModelIndex& index, SidebarDelegate::Part part) {
        partClicked(index, part);
    };
}

SidebarView::~SidebarView() = default;

void SidebarView::setPrompts(std::function<Prompts&()> prompts) {
    m_prompts = std::move(prompts);
}

void SidebarView::setScanOptions(std::function<ScanOptions()> options) {
    m_scanOptions = std::move(options);
}

ScanOptions SidebarView::scanOptions() const {
    // Asked at each call, so a rescan uses the settings as they are now.
    return m_scanOptions ? m_scanOptions() : ScanOptions();
}

Prompts& SidebarView::prompts() {
    if (m_prompts)
        return m_prompts();
    // Without injected prompts, dialogs over the top-level window are made on first use and kept
    // for the view's lifetime.
    if (!m_ownPrompts)
        m_ownPrompts = std::make_unique<DialogPrompts>(window());
    return *m_ownPrompts;
}

// ---- Showing --------------------------------------------------------------------------------

void SidebarView::refresh(const SidebarSelection& selection) {
    // The rollback restores the previous m_updating on every return.
    const QScopedValueRollback updating(m_updating, true);
    // Saved before the reset, which can move the scroll position.
    const int scrolled = verticalScrollBar()->value();
    if (m_model->setSections(SidebarSections::build(m_catalog))) {
        // The reset collapses every header; the stored states are reapplied, and m_updating stops
        // openStateChanged from writing them back.
        restoreOpenStates();
        verticalScrollBar()->setValue(scrolled);
    }
    // Done even without a reset, since the wanted selection may differ from the shown one.
    select(selection);
}

void SidebarView::restoreOpenStates() {
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const QModelIndex header = m_model->index(i, 0);
        if (const SidebarSection* section = m_model->section(header))
            setExpanded(header, SidebarSettings::isOpen(section->kind));
    }
}

void SidebarView::select(const SidebarSelection& selection) {
    // An unchanged selection is left alone, so nothing is cleared and reselected.
    if (selectedItems() == selection)
        return;
    QItemSelection rows;
    for (const SidebarItem& item : selection) {
        const QModelIndex index = m_model->indexOf(item);
        // Items that no longer have a row are dropped.
        if (index.isValid())
            rows.select(index, index);
    }
    // ClearAndSelect replaces the whole selection; an empty set clears it.
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
}

void SidebarView::choose(const QModelIndex& index) {
    const SidebarRow* row = m_model->row(index);
    if (!row || !row->item)
        return;
    // This row becomes the only selected one; m_updating is off here, so selectionEdited is
    // emitted.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (row->kind == SidebarRow::Kind::favorite)
        Q_EMIT favoriteClicked(row->path);
}

SidebarSelection SidebarView::selectedItems() const {
    SidebarSelection selection;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        const SidebarRow* row = m_model->row(index);
        if (row && row->item)
            selection.insert(*row->item);
    }
    return selection;
}

void SidebarView::openStateChanged(const QModelIndex& header, bool open) {
    // Expansions made during refresh must not overwrite the stored open states.
    if (m_updating)
        return;
    const SidebarSection* section = m_model->section(header);
    if (!section)
        return;
    if (!section->collapsible()) {
        // "Favorites" stays open, also against the keyboard.
        if (!open)
            setExpanded(header, true);
        // Reopening emits expanded, which comes back here with open true and returns without
        // further action.
        return;
    }
    SidebarSettings::setOpen(section->kind, open);
}

// ---- The rows' buttons ----------------------------------------------------------------------

QStyleOptionViewItem SidebarView::optionFor(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    // The option is built as the view builds it for painting, so hits() lays the row out where it
    // is drawn.
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // The delegate reads State_Open to lay out a header as open.
    if (isExpanded(index))
        option.state |= QStyle::State_Open;
    return option;
}

QRectF SidebarView::partRect(const QModelIndex& index, SidebarDelegate::Part part) {
    // visualRect is stale until a pending layout has run.
    executeDelayedItemsLayout();
    for (const SidebarDelegate::Hit& hit : m_delegate->hits(optionFor(index), index)) {
        if (hit.part == part)
            return hit.rect;
    }
    return {};
}

QList<SidebarDelegate::Hit> SidebarView::buttonsOf(const QModelIndex& index) {
    if (!index.isValid())
        return {};
    executeDelayedItemsLayout();
    return m_delegate->hits(optionFor(index), index);
}

void SidebarView::clickButton(const QModelIndex& index, SidebarDelegate::Part part) {
    for (const SidebarDelegate::Hit& hit : buttonsOf(index)) {
        // Disabled parts ignore the click, as they do under the pointer.
        if (hit.part == part && hit.enabled)
            partClicked(index, part);
    }
}

void SidebarView::partClicked(const QModelIndex& index, SidebarDelegate::Part part) {
    using Part = SidebarDelegate::Part;
    // Acted on at the next turn, with the row as it was clicked: the action may rebuild the
    // rows, which must not happen under the event that is being delivered.
    std::function<void()> action;
    if (part == Part::selectAll) {
        const SidebarSection* section = m_model->section(index);
        if (!section)
            return;
        // The selection is computed now, from the sections as they were when clicked.
        action = [this, chosen = SidebarSections::selectAll(m_model->sections(), section->kind)] {
            Q_EMIT selectionEdited(chosen);
        };
    } else {
        const SidebarRow* row = m_model->row(index);
        if (!row)
            return;
        if (row->drive && part == Part::rescan) {
            // The drive is copied into the action, since the row pointer may not survive a rebuild
            // before it runs.
            action = [this, drive = *row->drive] {
                m_catalog.rescan(drive.mount, drive.name, scanOptions());
            };
        } else if (row->drive && part == Part::role) {
            action = [this, drive = *row->drive] {
                // Flips the role: a backup drive becomes a working drive and the other way round.
                m_catalog.setBackup(!drive.isBackup, drive.uuid, drive.name);
            };
        } else if (row->root && part == Part::refresh) {
            action = [this, root = *row->root] {
                m_catalog.rescan(root, SidebarSections::refreshOptions(scanOptions()));
            };
        } else if (row->root && part == Part::remove) {
            action = [this, root = *row->root] { m_catalog.removeRoot(root); };
        }
    }
    // A part that does not fit the row's kind leaves action empty, and nothing happens.
    if (action)
        QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

void SidebarView::favoriteDoubleClicked(const QModelIndex& index) {
    const SidebarRow* row = m_model->row(index);
    if (!row || row->kind != SidebarRow::Kind::favorite)
        return;
    // The first library whose path equals the favourite's path is opened; with none, the double
    // click does nothing.
    for (const LibraryInfo& library : m_catalog.libraries()) {
        if (library.path == row->path) {
            m_catalog.openInFCP(library);
            return;
        }
    }
}

void SidebarView::mouseMoveEvent(QMouseEvent* event) {
    // A press on a button never turns into a drag that selects rows.
    if (m_delegate->isPressing() && (event->buttons() & Qt::LeftButton))
        return;
    QTreeView::mouseMoveEvent(event);
}

void SidebarView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_delegate->isPressing()) {
        // The release belongs to the button that took the press, wherever it happens.
        const QModelIndex index = indexAt(event->position().toPoint());
        m_delegate->editorEvent(event, m_model, optionFor(index), index);
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

QItemSelectionModel::SelectionFlags SidebarView::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    // Headers and watched folders select nothing, and clicking or reaching them keeps the
    // selection as it is; nor does the right button, which opens a drive's menu over the
    // filter the window shows.
    if (index.isValid() && !(m_model->flags(index) & Qt::ItemIsSelectable))
        return QItemSelectionModel::NoUpdate;
    if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
        static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton)
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

// ---- The drive menu and the eject -----------------------------------------------------------

std::unique_ptr<QMenu> SidebarView::menuFor(const QModelIndex& index) {
    const SidebarRow* row = m_model->row(index);
    if (!row || !row->drive)
        return nullptr;
    // Copied, so the actions' lambdas keep the drive after the model is reset.
    const DriveSummary drive = *row->drive;
    // Both entries are enabled only when the drive can be updated or ejected.
    const bool online = SidebarDrives::canUpdateOrEject(drive);
    auto menu = std::make_unique<QMenu>(this);
    QAction* update =
        menu->addAction(literalTitle(SidebarDrives::updateTitle(drive.name, m_catalog.installedFCP())));
    update->setEnabled(online);
    connect(update, &QAction::triggered, this,
            [this, name = drive.name] { Q_EMIT updateDriveRequested(name); });
    menu->addSeparator();
    QAction* eject = menu->addAction(QStringLiteral("Eject"));
    eject->setEnabled(online);
    // The question comes once the menu has closed.
    connect(eject, &QAction::triggered, this, [this, drive] {
        QMetaObject::invokeMethod(
            this, [this, drive] { confirmEject(drive); }, Qt::QueuedConnection);
    });
    return menu;
}

void SidebarView::contextMenuEvent(QContextMenuEvent* event) {
    if (std::unique_ptr<QMenu> menu = menuFor(indexAt(event->pos())))
        menu->exec(event->globalPos());
}

void SidebarView::confirmEject(const DriveSummary& drive) {
    // Set while the question is open, so pendingEject() reports the drive meanwhile.
    m_pendingEject = drive;
    const bool startup = VolumeEject::startupMount(drive.mount);
    const SidebarDrives::EjectQuestion question = SidebarDrives::ejectQuestion(m_pendingEject, startup);
    QList<Prompts::Action> actions;
    // Without a confirm label, only cancel is offered and the eject cannot start.
    if (!question.confirm.isEmpty())
        actions.append({question.confirm, false, false});
    actions.append({question.cancel, true, false});
    const std::optional<QString> answer = prompts().confirm(question.title, question.message, actions);
    // Closed in any way, the question no longer holds the drive.
    const std::optional<DriveSummary> pending = std::exchange(m_pendingEject, std::nullopt);
    // Ejects only when a confirm button was offered and was the answer given.
    if (!pending || question.confirm.isEmpty() || answer != question.confirm)
        return;
    eject(*pending);
}

void SidebarView::eject(const DriveSummary& drive) {
    VolumeEject::eject(
        drive.mount, drive.name,
        [this, name = drive.name](const VolumeEject::Outcome& outcome) {
            // finishEject handles the outcome; an alert is shown only when it returns a title.
            const SidebarDrives::EjectReport report = SidebarDrives::finishEject(m_catalog, outcome, name);
            if (report.alertTitle)
                prompts().tell(*report.alertTitle, report.alertText);
        },
        this);
}

} // namespace pellimor
