/*
 * Gives the sidebar view an accessibility tree whose children are a hidden column header followed
 * by the rows shown, section headers included, numbered top to bottom. A factory, installed once,
 * makes a SidebarAccessible for each SidebarView. That object makes a SidebarCell for a row on
 * demand, registers it with QAccessible and keeps its id per persistent index, so repeated queries
 * return the same cell until the model resets. Cells read their state, text and buttons from the
 * view each time they are asked, and ask their owner for their row number, since opening or
 * closing a section renumbers the rows below it. Actions and table selection calls end in the
 * view's own expand, choose, button and selection-model paths.
 */
#include "Sidebar/Views/SidebarAccessible.h"

#include "Sidebar/SidebarRow.h"
#include "Sidebar/SidebarSection.h"
#include "Sidebar/Views/SidebarDelegate.h"
#include "Sidebar/Views/SidebarModel.h"
#include "Sidebar/Views/SidebarView.h"
#include "Widgets/AccessibleLeaf.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVariant>
#include <QWindow>
#include <optional>
#include <utility>

namespace pellimor {

namespace {

// Only a SidebarView gets an interface here; returning null for anything else leaves that object
// to the other factories and Qt's defaults.
QAccessibleInterface* sidebarFactory(const QString& key, QObject* object) {
    Q_UNUSED(key);
    auto* sidebar = qobject_cast<SidebarView*>(object);
    return sidebar ? new SidebarAccessible(sidebar) : nullptr;
}

using AccessibleItems::global;

// The action that clicks a row's button, named for what the button does.
QString buttonAction(SidebarDelegate::Part part) {
    using Part = SidebarDelegate::Part;
    // buttonFor() maps an action name back to its button through this same text, so two parts
    // sharing a name would resolve to the first one drawn.
    switch (part) {
    case Part::rescan:
        return QStringLiteral("Rescan Drive");
    case Part::role:
        return QStringLiteral("Change Role");
    case Part::refresh:
        return QStringLiteral("Refresh Folder");
    case Part::remove:
        return QStringLiteral("Stop Watching");
    case Part::selectAll:
        return QStringLiteral("Select all");
    }
    return {};
}

// One row shown: a header or a row of a section. Its place among the rows shown is asked of
// the sidebar each time, since sections open and close under it.
class SidebarCell final : public AccessibleLeaf<SidebarView>,
                          public QAccessibleTableCellInterface,
                          public QAccessibleActionInterface {
public:
    // The index is persistent, so the cell follows its row while other rows move; once the row
    // goes, the index turns invalid and isValid() reports the cell dead.
    SidebarCell(SidebarView* view, const QModelIndex& index) : AccessibleLeaf(view), m_index(index) {}

    const QPersistentModelIndex& index() const { return m_index; }

    // QAccessibleInterface
    bool isValid() const override { return m_view && m_index.isValid(); }
    QString text(QAccessible::Text t) const override {
        return isValid() ? AccessibleItems::text(m_index, t) : QString();
    }
    QRect rect() const override {
        return isValid() ? global(*m_view->viewport(), m_view->visualRect(m_index)) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // Only a collapsible header reports expandable, expanded and collapsed; a header that
        // cannot close, and every section row, reports none of them.
        if (const SidebarSection* section = header()) {
            if (section->collapsible()) {
                state.expandable = true;
                state.expanded = m_view->isExpanded(m_index);
                state.collapsed = !state.expanded;
            }
        }
        // A row is invisible either when it sits inside a closed section, and so is absent from
        // the shown rows, or when it is scrolled out of the viewport and its global rect misses
        // the viewport's.
        if (rowIndex() < 0 || !global(*m_view->viewport(), m_view->viewport()->rect()).intersects(rect()))
            state.invisible = true;
        if (selectable()) {
            state.selectable = true;
            state.focusable = true;
            state.multiSelectable = true;
            state.selected = isSelected();
            state.focused = m_view->currentIndex() == m_index;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && m_view->selectionModel()->isSelected(m_index); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    // The row number is asked of the owner each time rather than stored. With section A open with
    // two rows and section B below it, the shown rows are A, A's two rows, then B, so A's second
    // row is row 2; it becomes -1 once A closes.
    int rowIndex() const override {
        const auto* owner = dynamic_cast<const SidebarAccessible*>(parent());
        return owner && isValid() ? int(owner->shownRows().indexOf(QModelIndex(m_index))) : -1;
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // QAccessibleActionInterface
    QStringList actionNames() const override {
        // A collapsible header offers Press plus whichever of Expand or Collapse would change it.
        // A selectable row offers Press and Toggle. A header that cannot close offers only its
        // buttons. Disabled buttons are left out.
        if (!isValid())
            return {};
        QStringList names;
        if (const SidebarSection* section = header()) {
            if (section->collapsible())
                names = {pressAction(), m_view->isExpanded(m_index) ? AccessibleItems::collapseAction()
                                                                    : AccessibleItems::expandAction()};
        } else if (selectable()) {
            names = {pressAction(), toggleAction()};
        }
        // The buttons drawn in the row, while they take a click.
        for (const SidebarDelegate::Hit& button : m_view->buttonsOf(m_index)) {
            if (button.enabled)
                names.append(buttonAction(button.part));
        }
        return names;
    }
    QString localizedActionName(const QString& name) const override {
        if (name == AccessibleItems::expandAction() || name == AccessibleItems::collapseAction())
            return name;
        return QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        if (name == AccessibleItems::expandAction())
            return QStringLiteral("Shows the rows of this section");
        if (name == AccessibleItems::collapseAction())
            return QStringLiteral("Hides the rows of this section");
        if (name == pressAction() && header())
            return QStringLiteral("Shows or hides the rows of this section");
        if (name == pressAction())
            return QStringLiteral("Shows what this row selects, and nothing else");
        if (name == toggleAction())
            return QStringLiteral("Adds this row to what is shown, or takes it away");
        if (const std::optional<SidebarDelegate::Hit> button = buttonFor(name))
            return button->tip;
        return QAccessibleActionInterface::localizedActionDescription(name);
    }
    // Only names offered at this moment are carried out, so a stale request, such as Toggle on a
    // header or a click on a button that has since been disabled, does nothing.
    void doAction(const QString& name) override {
        if (!isValid() || !actionNames().contains(name))
            return;
        if (const std::optional<SidebarDelegate::Hit> button = buttonFor(name)) {
            m_view->clickButton(m_index, button->part);
            return;
        }
        if (header()) {
            // As a click on the header, which opens a closed section and closes an open one.
            const bool open = name == pressAction() ? !m_view->isExpanded(m_index)
                                                    : name == AccessibleItems::expandAction();
            // Press flips the current state, while Expand and Collapse set it outright. So Press
            // on an open section closes it, but Expand leaves it open.
            m_view->setExpanded(m_index, open);
            return;
        }
        if (name == pressAction()) {
            m_view->choose(m_index);
            return;
        }
        // Toggle goes through the owner's table calls, so it takes the same route as a table
        // selection request; a row that is not shown (-1) is left alone.
        if (name == toggleAction()) {
            auto* owner = dynamic_cast<SidebarAccessible*>(parent());
            const int row = rowIndex();
            if (owner && row >= 0) {
                if (isSelected())
                    owner->unselectRow(row);
                else
                    owner->selectRow(row);
            }
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        Q_UNUSED(name);
        return {};
    }

private:
    // The button of this row that the action of that name clicks.
    std::optional<SidebarDelegate::Hit> buttonFor(const QString& name) const {
        for (const SidebarDelegate::Hit& button : m_view->buttonsOf(m_index)) {
            if (buttonAction(button.part) == name)
                return button;
        }
        return std::nullopt;
    }
    // The section whose header this is; null for a section's row.
    const SidebarSection* header() const {
        const SidebarModel& model = m_view->sidebarModel();
        return model.isHeader(m_index) ? model.section(m_index) : nullptr;
    }
    bool selectable() const { return m_index.flags() & Qt::ItemIsSelectable; }

    QPersistentModelIndex m_index;
};

// The tree's column header: hidden, and kept only so the children are numbered as the view
// numbers them in the focus and selection events it sends (a header first, hidden or not).
class SidebarHeader final : public AccessibleLeaf<SidebarView> {
public:
    explicit SidebarHeader(SidebarView* view) : AccessibleLeaf(view) {}

    bool isValid() const override { return m_view; }
    QString text(QAccessible::Text t) const override {
        Q_UNUSED(t);
        return {};
    }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }
};

} // namespace

void SidebarAccessible::install(SidebarView& sidebar) {
    // The static's initializer runs once per process, however many sidebars call install(), so the
    // factory is added only once.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&sidebarFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // This query may already build a SidebarAccessible through the new factory. Only an interface
    // of another kind, made earlier and cached for this widget, is deleted, so the next query
    // builds ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&sidebar);
    if (made && !dynamic_cast<SidebarAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// The connection's context object is m_watch, because this interface is not a QObject; destroying
// m_watch is what cuts the lambda off.
SidebarAccessible::SidebarAccessible(SidebarView* sidebar)
    : QAccessibleWidget(sidebar, QAccessible::Tree), m_watch(std::make_unique<QObject>()) {
    // A reset makes every row anew: the cells made for the old ones go.
    QObject::connect(&sidebar->sidebarModel(), &QAbstractItemModel::modelReset, m_watch.get(),
                     [this] { forgetAll(); });
}

SidebarAccessible::~SidebarAccessible() {
    // The watcher goes first, so no model reset can reach forgetAll() through the lambda while the
    // interface is being torn down.
    m_watch.reset();
    forgetAll();
}

SidebarView* SidebarAccessible::view() const {
    return static_cast<SidebarView*>(widget());
}

// The list is rebuilt on every call from the model and the view's expanded state. Each row-number
// call below therefore makes one full walk over the sections.
QList<QModelIndex> SidebarAccessible::shownRows() const {
    QList<QModelIndex> rows;
    const SidebarModel& model = view()->sidebarModel();
    for (int s = 0; s < model.rowCount(); ++s) {
        const QModelIndex header = model.index(s, 0);
        rows.append(header);
        if (!view()->isExpanded(header))
            continue;
        for (int r = 0; r < model.rowCount(header); ++r)
            rows.append(model.index(r, 0, header));
    }
    return rows;
}

// Returns the same registered cell for an index while Qt still holds it; if Qt has deleted it, a
// fresh cell takes over the id slot. An invalid index gives null.
QAccessibleInterface* SidebarAccessible::cell(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    // operator[] inserts a zero id for an index seen for the first time, which reads as no cell
    // yet. Entries for removed rows stay until the next reset.
    QAccessible::Id& at = m_cells[QPersistentModelIndex(index)];
    if (at) {
        if (QAccessibleInterface* made = QAccessible::accessibleInterface(at))
            return made;
    }
    auto* made = new SidebarCell(view(), index);
    at = QAccessible::registerAccessibleInterface(made);
    return made;
}

QAccessibleInterface* SidebarAccessible::header() const {
    if (!m_header)
        m_header = QAccessible::registerAccessibleInterface(new SidebarHeader(view()));
    return QAccessible::accessibleInterface(m_header);
}

// The map is cleared before any deleting, so a later cell() or header() call makes fresh
// interfaces rather than finding deleted ones.
void SidebarAccessible::forgetAll() {
    QList<QAccessible::Id> ids = m_cells.values();
    m_cells.clear();
    if (m_header)
        ids.append(std::exchange(m_header, 0));
    for (const QAccessible::Id id : ids) {
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    }
}

// ---- The children -----------------------------------------------------------------------------

// The header is child 0, and the row shown n is child n + 1.
int SidebarAccessible::childCount() const {
    // For example, one open section with two rows plus one closed section gives four shown rows,
    // so childCount() is 5.
    return rowCount() + 1;
}

QAccessibleInterface* SidebarAccessible::child(int index) const {
    // Child n looks up shown row n - 1; an out-of-range n, negative included, reaches cellAt() as
    // an invalid index and yields null.
    return index == 0 ? header() : cellAt(index - 1, 0);
}

// This is the inverse of child(): 0 for the header, the shown position plus one for a live cell,
// and -1 for a cell whose row is gone or hidden.
int SidebarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (dynamic_cast<const SidebarHeader*>(child))
        return 0;
    const auto* found = dynamic_cast<const SidebarCell*>(child);
    const int row = found && found->isValid() ? int(shownRows().indexOf(QModelIndex(found->index()))) : -1;
    return row < 0 ? -1 : row + 1;
}

// x and y are screen coordinates. A point outside the viewport, or on empty space where indexAt()
// gives an invalid index, finds no child.
QAccessibleInterface* SidebarAccessible::childAt(int x, int y) const {
    const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!view()->viewport()->rect().contains(inViewport))
        return nullptr;
    return cell(view()->indexAt(inViewport));
}

QAccessibleInterface* SidebarAccessible::focusChild() const {
    return cell(view()->currentIndex());
}

void* SidebarAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// ---- The table --------------------------------------------------------------------------------

int SidebarAccessible::rowCount() const {
    return int(shownRows().size());
}

// There is a single column, so any other column has no cell. value() gives an invalid index for a
// row outside the shown rows, and cell() turns that into null.
QAccessibleInterface* SidebarAccessible::cellAt(int row, int column) const {
    if (column != 0)
        return nullptr;
    return cell(shownRows().value(row));
}

int SidebarAccessible::selectedCellCount() const {
    return selectedRowCount();
}

// Only shown rows are counted, so a selected row inside a closed section is left out here and in
// selectedRows().
QList<QAccessibleInterface*> SidebarAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (const QModelIndex& index : shownRows()) {
        if (view()->selectionModel()->isSelected(index))
            cells.append(cell(index));
    }
    return cells;
}

QString SidebarAccessible::columnDescription(int column) const {
    Q_UNUSED(column);
    return {};
}

QString SidebarAccessible::rowDescription(int row) const {
    Q_UNUSED(row);
    return {};
}

int SidebarAccessible::selectedRowCount() const {
    return int(selectedRows().size());
}

QList<int> SidebarAccessible::selectedRows() const {
    QList<int> rows;
    const QList<QModelIndex> shown = shownRows();
    for (int row = 0; row < shown.size(); ++row) {
        if (view()->selectionModel()->isSelected(shown.at(row)))
            rows.append(row);
    }
    return rows;
}

bool SidebarAccessible::isColumnSelected(int column) const {
    Q_UNUSED(column);
    return false;
}

bool SidebarAccessible::isRowSelected(int row) const {
    const QModelIndex index = shownRows().value(row);
    return index.isValid() && view()->selectionModel()->isSelected(index);
}

// Headers and any other unselectable item are refused. Select adds to the current selection
// without clearing it, so rows already selected stay selected.
bool SidebarAccessible::selectRow(int row) {
    const QModelIndex index = shownRows().value(row);
    if (!index.isValid() || !(index.flags() & Qt::ItemIsSelectable))
        return false;
    view()->selectionModel()->select(index, QItemSelectionModel::Select);
    return true;
}

bool SidebarAccessible::selectColumn(int column) {
    Q_UNUSED(column);
    return false; // the sidebar selects rows
}

// Returns false for a row that is not selected, including a row outside the shown rows; Deselect
// removes only this index.
bool SidebarAccessible::unselectRow(int row) {
    const QModelIndex index = shownRows().value(row);
    if (!index.isValid() || !view()->selectionModel()->isSelected(index))
        return false;
    view()->selectionModel()->select(index, QItemSelectionModel::Deselect);
    return true;
}

bool SidebarAccessible::unselectColumn(int column) {
    Q_UNUSED(column);
    return false;
}

} // namespace pellimor
