/*
 * Gives a browser QTableView a Qt accessibility interface that presents it as a tree. install()
 * attaches a link holding the tree column and the open/close callback, and a factory registered
 * once makes a BrowserAccessible for every table carrying that link. Children are numbered over a
 * grid of (rows + 1) × (columns + 1): the corner at 0, then the column headers, then each row's
 * header followed by its cells. Cell and row-header interfaces are cached by row identifier and
 * replaced or deleted as the model moves, resets or changes columns. When rows change, the
 * disclosure states of the tree-column cells are compared with those last announced, and the
 * differences are sent through a replaceable update handler.
 */
#include "Browser/Views/BrowserAccessible.h"

#include "Browser/Views/BrowserModel.h"
#include "Widgets/AccessibleLeaf.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace pellimor {

// What install() was given, kept with the table (its child) for the interfaces made later.
class BrowserAccessibleLink final : public QObject {
public:
    // Parented to the table, so the link is deleted with it and each TreeCell's QPointer to it
    // turns null.
    BrowserAccessibleLink(QTableView& table, int column, BrowserAccessible::SetOpen open)
        : QObject(&table), treeColumn(column), setOpen(std::move(open)) {}

    // The model column whose cells carry the disclosure states and the expand and collapse
    // actions.
    const int treeColumn;
    // Called with a row's identifier and the wanted open state; it may be empty, which doAction
    // checks before calling.
    const BrowserAccessible::SetOpen setOpen;
};

namespace {

// The table's property that holds its link: what the factory recognises the table by.
constexpr const char* kLinkProperty = "pellimorAccessibleTree";

// Null when the property is unset or holds an object of another class, since dynamic_cast rejects
// it.
const BrowserAccessibleLink* linkOf(const QObject* table) {
    return dynamic_cast<const BrowserAccessibleLink*>(table->property(kLinkProperty).value<QObject*>());
}

// Returning null for an unmarked table lets Qt fall back to its own interface for that object.
QAccessibleInterface* treeFactory(const QString& key, QObject* object) {
    Q_UNUSED(key);
    auto* table = qobject_cast<QTableView*>(object);
    const BrowserAccessibleLink* link = table ? linkOf(table) : nullptr;
    return link ? new BrowserAccessible(table, link) : nullptr;
}

// A function-local static, so the handler exists on first use; it starts as Qt's
// updateAccessibility and installUpdateHandler swaps it.
BrowserAccessible::UpdateHandler& updateHandler() {
    static BrowserAccessible::UpdateHandler handler = &QAccessible::updateAccessibility;
    return handler;
}

using AccessibleItems::global;

// A row's disclosure as the states of its tree cell say it.
QAccessible::State disclosure(const QModelIndex& index) {
    // A row that cannot be opened gets an empty state; a disclosable one gets expandable and
    // exactly one of expanded or collapsed.
    QAccessible::State state;
    if (index.data(BrowserModel::kDisclosableRole).toBool()) {
        state.expandable = true;
        const bool open = index.data(BrowserModel::kOpenRole).toBool();
        state.expanded = open;
        state.collapsed = !open;
    }
    return state;
}

// What every cell of the table shares: it belongs to the table's window and has no children.
using LeafCell = AccessibleLeaf<QTableView>;

// One cell: a tree item. Its row is followed through the model's persistent index.
class TreeCell final : public LeafCell,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface {
public:
    // m_told starts at the current disclosure, so a cell made after its row opened does not
    // announce that opening.
    TreeCell(QTableView* view, const QModelIndex& index, const BrowserAccessibleLink* link)
        : LeafCell(view), m_index(index), m_link(link), m_told(disclosureHere()) {}

    const QPersistentModelIndex& index() const { return m_index; }
    // The disclosure last told of (or found when the cell was made).
    QAccessible::State told() const { return m_told; }
    void setTold(QAccessible::State state) { m_told = state; }
    // False once the link is gone, so the cell then loses its disclosure states and its expand and
    // collapse actions.
    bool inTreeColumn() const { return m_link && m_index.column() == m_link->treeColumn; }
    // The cell's disclosure states: none outside the tree column.
    QAccessible::State disclosureHere() const {
        return inTreeColumn() ? disclosure(m_index) : QAccessible::State();
    }

    // The persistent index turns invalid when its row is removed; forgetGone relies on this to
    // drop the row's interfaces.
    bool isValid() const override { return m_view && m_view->model() && m_index.isValid(); }

    QString text(QAccessible::Text t) const override {
        return isValid() ? AccessibleItems::text(m_index, t) : QString();
    }
    QRect rect() const override {
        // visualRect is in viewport coordinates; global() maps it to the screen, as accessibility
        // clients expect.
        return isValid() ? global(*m_view->viewport(), m_view->visualRect(m_index)) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // Starts from the disclosure states, then marks the cell invisible when its rectangle
        // misses the table's, as for a row scrolled out of view.
        state = disclosureHere();
        if (!global(*m_view, m_view->rect()).intersects(rect()))
            state.invisible = true;
        const QItemSelectionModel* selection = m_view->selectionModel();
        state.selected = selection && selection->isSelected(m_index);
        state.focused = selection && selection->currentIndex() == m_index;
        // Selectable and focusable follow the model's item flags, not the view's selection mode.
        if (m_index.flags() & Qt::ItemIsSelectable) {
            state.selectable = true;
            state.focusable = true;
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
    bool isSelected() const override {
        return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
    }
    // The header cells are the table's first children, one per column after the corner.
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        // Column c's header is child c + 1, since the corner holds 0: column 2's header is child
        // 3.
        QAccessibleInterface* parentInterface = parent();
        QAccessibleInterface* found =
            parentInterface ? parentInterface->child(m_index.column() + 1) : nullptr;
        return found ? QList<QAccessibleInterface*>{found} : QList<QAccessibleInterface*>();
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        QAccessibleInterface* parentInterface = parent();
        QAccessibleTableInterface* owner = tableOf();
        if (!parentInterface || !owner || !isValid())
            return {};
        // A row header opens its grid row: with 5 columns, row 0's header is child 6 and row 2's
        // is child 18.
        QAccessibleInterface* found =
            parentInterface->child((m_index.row() + 1) * (owner->columnCount() + 1));
        return found ? QList<QAccessibleInterface*>{found} : QList<QAccessibleInterface*>();
    }
    int columnIndex() const override { return m_index.column(); }
    int rowIndex() const override { return m_index.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // QAccessibleActionInterface
    QStringList actionNames() const override {
        // Toggle always comes first; expand or collapse follows only for an expandable tree cell,
        // whichever would change its state.
        QStringList names{toggleAction()};
        const QAccessible::State now = disclosureHere();
        if (now.expandable)
            names.append(now.expanded ? AccessibleItems::collapseAction() : AccessibleItems::expandAction());
        return names;
    }
    QString localizedActionName(const QString& name) const override {
        // Expand and collapse are returned unchanged; every other name goes to Qt's defaults.
        if (name == AccessibleItems::expandAction() || name == AccessibleItems::collapseAction())
            return name;
        return QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        if (name == AccessibleItems::expandAction())
            return QStringLiteral("Shows the rows inside this one");
        if (name == AccessibleItems::collapseAction())
            return QStringLiteral("Hides the rows inside this one");
        return QAccessibleActionInterface::localizedActionDescription(name);
    }
    // Toggle selects or unselects the whole row through the table interface. Expand and collapse
    // call setOpen with the row's identifier only when the row's state would change, so expanding
    // an open row does nothing.
    void doAction(const QString& name) override {
        if (!isValid())
            return;
        if (name == toggleAction()) {
            // As Qt's table cells do: the row of a view that selects rows.
            if (QAccessibleTableInterface* owner = tableOf()) {
                if (isSelected())
                    owner->unselectRow(m_index.row());
                else
                    owner->selectRow(m_index.row());
            }
            return;
        }
        // True for expand; the next check returns on any name that is neither expand nor collapse.
        const bool open = name == AccessibleItems::expandAction();
        if (!open && name != AccessibleItems::collapseAction())
            return;
        const QAccessible::State now = disclosureHere();
        if (now.expandable && now.expanded != open && m_link && m_link->setOpen)
            m_link->setOpen(m_index.data(BrowserModel::kIdRole).toString(), open);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        Q_UNUSED(name);
        return {};
    }

private:
    // Null when the cell has no parent, or when that parent offers no table interface.
    QAccessibleTableInterface* tableOf() const {
        QAccessibleInterface* parentInterface = parent();
        return parentInterface ? parentInterface->tableInterface() : nullptr;
    }

    QPersistentModelIndex m_index;
    QPointer<const BrowserAccessibleLink> m_link; // goes with the table
    // Compared with the current disclosure by tellDisclosures, which updates it after each
    // announcement.
    QAccessible::State m_told;
};

// A header cell: a column's, a row's (the table hides them, but the view counts them when it
// numbers its cells) or the corner button's.
class HeaderCell final : public LeafCell {
public:
    enum class Kind { corner, column, row };
    HeaderCell(QTableView* view, Kind kind, int column, const QModelIndex& row)
        : LeafCell(view), m_kind(kind), m_column(column), m_row(row) {}

    const QPersistentModelIndex& row() const { return m_row; }
    Kind kind() const { return m_kind; }
    int column() const { return m_column; }

    // Corner and column headers stay valid while the view lives; a row header turns invalid with
    // its row.
    bool isValid() const override { return m_view && (m_kind != Kind::row || m_row.isValid()); }
    QString text(QAccessible::Text t) const override {
        // Only the name is answered; the corner has none.
        if (!isValid() || !m_view->model() || t != QAccessible::Name || m_kind == Kind::corner)
            return {};
        return m_kind == Kind::column ? m_view->model()->headerData(m_column, Qt::Horizontal).toString()
                                      : m_view->model()->headerData(m_row.row(), Qt::Vertical).toString();
    }
    void setText(QAccessible::Text t, const QString& text) override {
        Q_UNUSED(t);
        Q_UNUSED(text);
    }
    // The section's span along the header and the header's full thickness across it, in global
    // coordinates: column 2 at viewport position 120, 80 wide, in a header 24 high, gives
    // QRect(120, 0, 80, 24) before mapping. Empty for the corner, a hidden header or a hidden
    // section.
    QRect rect() const override {
        const QHeaderView* header = this->header();
        if (!header || m_kind == Kind::corner || header->isHidden())
            return {};
        const int section = m_kind == Kind::column ? m_column : m_row.row();
        if (header->isSectionHidden(section))
            return {};
        const int at = header->sectionViewportPosition(section);
        const int size = header->sectionSize(section);
        const QRect local = m_kind == Kind::column ? QRect(at, 0, size, header->height())
                                                   : QRect(0, at, header->width(), size);
        return global(*header->viewport(), local);
    }
    QAccessible::Role role() const override {
        switch (m_kind) {
        case Kind::corner:
            // A place kept for the numbering, hidden and without an action: no button a
            // screen reader should offer. Qt's own table calls its corner a pane.
            return QAccessible::Pane;
        case Kind::column:
            return QAccessible::ColumnHeader;
        case Kind::row:
            return QAccessible::RowHeader;
        }
        // Reached only if m_kind holds a value the switch does not name.
        return QAccessible::ColumnHeader;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QHeaderView* header = this->header();
        // Row headers come out invisible whenever the vertical header is hidden, and the corner
        // always does.
        state.invisible = !header || m_kind == Kind::corner || !header->isVisible() || rect().isEmpty();
        return state;
    }

private:
    // Row headers read the vertical header; the corner and column headers read the horizontal one.
    const QHeaderView* header() const {
        if (!m_view)
            return nullptr;
        return m_kind == Kind::row ? m_view->verticalHeader() : m_view->horizontalHeader();
    }

    Kind m_kind;
    int m_column;
    QPersistentModelIndex m_row;
};

} // namespace

BrowserAccessible::UpdateHandler BrowserAccessible::installUpdateHandler(UpdateHandler handler) {
    // A null handler restores Qt's updateAccessibility; the previous handler is returned so the
    // caller can put it back.
    return std::exchange(updateHandler(), handler ? handler : &QAccessible::updateAccessibility);
}

void BrowserAccessible::install(QTableView& table, int treeColumn, SetOpen setOpen) {
    // The static's initialiser runs once per process, so the factory is installed once however
    // many tables are marked.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&treeFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    auto* link = new BrowserAccessibleLink(table, treeColumn, std::move(setOpen));
    // Stored as a QObject* so linkOf can read it back and check its class.
    table.setProperty(kLinkProperty, QVariant::fromValue<QObject*>(link));
    // A screen reader may have asked for the table before it was marked, and been given Qt's
    // plain table: that gives way, and the next question is answered by this interface.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&table);
    // An interface that is already a BrowserAccessible is kept.
    if (made && !dynamic_cast<BrowserAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// Model signals connect with m_watch as context, so releasing m_watch disconnects them all; a
// table with no model at this point gets no connections.
BrowserAccessible::BrowserAccessible(QTableView* table, const BrowserAccessibleLink* link)
    : QAccessibleWidget(table, QAccessible::Tree), m_link(link), m_watch(std::make_unique<QObject>()) {
    const QAbstractItemModel* model = table->model();
    if (!model)
        return;
    QObject* watch = m_watch.get();
    QObject::connect(model, &QAbstractItemModel::dataChanged, watch,
                     [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         // Only rows inside the changed range are checked again.
                         tellDisclosures(topLeft.row(), bottomRight.row());
                     });
    // A row that opens or closes is redrawn; where rows come and go, its neighbours are asked
    // again too, whatever the model redraws.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        QObject::connect(model, signal, watch, [this] {
            // Runs first so interfaces whose rows went are deleted, not compared.
            forgetGone();
            // With no rows, last is -1 and no cell is visited.
            tellDisclosures(0, rowCount() - 1);
        });
    }
    QObject::connect(model, &QAbstractItemModel::layoutChanged, watch, [this] {
        forgetGone();
        tellDisclosures(0, rowCount() - 1);
    });
    // Reset and column changes drop every interface: each row's id list is sized by the column
    // count, and column numbers shift.
    QObject::connect(model, &QAbstractItemModel::modelReset, watch, [this] { forgetAll(); });
    QObject::connect(model, &QAbstractItemModel::columnsInserted, watch, [this] { forgetAll(); });
    QObject::connect(model, &QAbstractItemModel::columnsRemoved, watch, [this] { forgetAll(); });
}

BrowserAccessible::~BrowserAccessible() {
    // m_watch goes first so no model signal reaches this object mid-destruction; then every
    // registered child interface is deleted.
    m_watch.reset();
    forgetAll();
}

QTableView* BrowserAccessible::view() const {
    // The widget is the QTableView the factory was given, so the cast holds.
    return static_cast<QTableView*>(widget());
}

// ---- The children -----------------------------------------------------------------------------

int BrowserAccessible::indexOf(const QModelIndex& index) const {
    // The same grid as child(): with 5 columns, the cell at row 1, column 2 is 2 × 6 + 3 = 15.
    return (index.row() + 1) * (columnCount() + 1) + index.column() + 1;
}

int BrowserAccessible::childCount() const {
    // With 3 rows and 5 columns, (3 + 1) × (5 + 1) = 24 children.
    return view()->model() ? (rowCount() + 1) * (columnCount() + 1) : 0;
}

// The inverse of indexOf: child 15 with 5 columns gives row 15 / 6 − 1 = 1 and column 15 % 6 − 1 =
// 2. Row −1 is the header row and column −1 the row headers; a row header's index uses column 0
// only to carry its row.
QAccessibleInterface* BrowserAccessible::child(int index) const {
    const QAbstractItemModel* model = view()->model();
    if (!model || index < 0 || index >= childCount())
        return nullptr;
    const int columns = columnCount() + 1;
    const int row = index / columns - 1;
    const int column = index % columns - 1;
    if (row < 0)
        return column < 0 ? corner() : columnHeader(column);
    const QModelIndex at = model->index(row, column < 0 ? 0 : column);
    return column < 0 ? rowHeader(at) : cell(at);
}

int BrowserAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Only the two cell classes here are recognised; any other interface, or an invalid one, gives
    // −1.
    if (const auto* treeCell = dynamic_cast<const TreeCell*>(child))
        return treeCell->isValid() ? indexOf(treeCell->index()) : -1;
    if (const auto* header = dynamic_cast<const HeaderCell*>(child)) {
        if (!header->isValid())
            return -1;
        switch (header->kind()) {
        case HeaderCell::Kind::corner:
            return 0;
        case HeaderCell::Kind::column:
            return header->column() + 1;
        case HeaderCell::Kind::row:
            return (header->row().row() + 1) * (columnCount() + 1);
        }
    }
    return -1;
}

// Looks in the viewport first, then in the horizontal header; a point never resolves to a row
// header or to the corner.
QAccessibleInterface* BrowserAccessible::childAt(int x, int y) const {
    const QPoint at(x, y);
    const QWidget* viewport = view()->viewport();
    const QPoint inViewport = viewport->mapFromGlobal(at);
    if (viewport->rect().contains(inViewport)) {
        const QModelIndex index = view()->indexAt(inViewport);
        return index.isValid() ? cell(index) : nullptr;
    }
    const QHeaderView* header = view()->horizontalHeader();
    const QPoint inHeader = header->viewport()->mapFromGlobal(at);
    if (header->isVisible() && header->viewport()->rect().contains(inHeader)) {
        const int column = header->logicalIndexAt(inHeader);
        return column >= 0 ? columnHeader(column) : nullptr;
    }
    return nullptr;
}

QAccessibleInterface* BrowserAccessible::focusChild() const {
    // The current index is the keyboard focus, whether or not it is selected.
    const QModelIndex current = view()->currentIndex();
    return current.isValid() ? cell(current) : nullptr;
}

void* BrowserAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Interfaces are cached per row identifier, not row number, so a cell keeps its accessibility id
// across sorting and insertions. Each list holds the row header at 0 and column c at c + 1, and is
// resized whenever the column count differs. A cached cell is reused only while its persistent
// index still equals index; otherwise it is deleted and a new one registered in the same slot.
QAccessibleInterface* BrowserAccessible::cell(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    const QString id = index.data(BrowserModel::kIdRole).toString();
    QList<QAccessible::Id>& ids = m_rows[id];
    if (ids.size() != columnCount() + 1)
        ids.resize(columnCount() + 1, 0);
    // A reference into m_rows, so registering below writes the new id straight into the cache.
    QAccessible::Id& at = ids[index.column() + 1];
    if (at) {
        auto* made = static_cast<TreeCell*>(QAccessible::accessibleInterface(at));
        if (made && made->index() == index)
            return made;
        // Made for a row that went, whose identifier came back in another.
        QAccessible::deleteAccessibleInterface(at);
    }
    auto* made = new TreeCell(view(), index, m_link);
    at = QAccessible::registerAccessibleInterface(made);
    return made;
}

QAccessibleInterface* BrowserAccessible::rowHeader(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    // The same per-row list as cell(), sharing its slot 0 with nothing else.
    QList<QAccessible::Id>& ids = m_rows[index.data(BrowserModel::kIdRole).toString()];
    if (ids.size() != columnCount() + 1)
        ids.resize(columnCount() + 1, 0);
    QAccessible::Id& at = ids[0];
    if (at) {
        auto* made = static_cast<HeaderCell*>(QAccessible::accessibleInterface(at));
        // Reused only while it still follows this row; otherwise it is replaced, as in cell().
        if (made && made->row() == index)
            return made;
        QAccessible::deleteAccessibleInterface(at);
    }
    auto* made = new HeaderCell(view(), HeaderCell::Kind::row, -1, index);
    at = QAccessible::registerAccessibleInterface(made);
    return made;
}

QAccessibleInterface* BrowserAccessible::columnHeader(int column) const {
    // Column headers are kept by column number, made once each and dropped only by forgetAll.
    if (column < 0 || column >= columnCount())
        return nullptr;
    if (m_columnHeaders.size() != columnCount())
        m_columnHeaders.resize(columnCount(), 0);
    QAccessible::Id& at = m_columnHeaders[column];
    if (!at)
        at = QAccessible::registerAccessibleInterface(
            new HeaderCell(view(), HeaderCell::Kind::column, column, QModelIndex()));
    return QAccessible::accessibleInterface(at);
}

QAccessibleInterface* BrowserAccessible::corner() const {
    // Made lazily on first request and kept until forgetAll.
    if (!m_corner)
        m_corner = QAccessible::registerAccessibleInterface(
            new HeaderCell(view(), HeaderCell::Kind::corner, -1, {}));
    return QAccessible::accessibleInterface(m_corner);
}

// ---- Following the model ----------------------------------------------------------------------

void BrowserAccessible::tellDisclosures(int first, int last) {
    // Only tree-column cells already made, in rows first to last, are visited; a row no client has
    // asked about has no interface and announces nothing. A changed cell records its new state and
    // sends one event listing only the flags that changed: opening a row sets expanded and
    // collapsed but not expandable.
    if (!m_link)
        return;
    const int at = m_link->treeColumn + 1;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        // value() gives 0 when the list has no such slot.
        const QAccessible::Id id = it.value().value(at);
        auto* made = id ? static_cast<TreeCell*>(QAccessible::accessibleInterface(id)) : nullptr;
        if (!made || !made->isValid() || made->rowIndex() < first || made->rowIndex() > last)
            continue;
        const QAccessible::State now = made->disclosureHere();
        QAccessible::State changed;
        changed.expandable = now.expandable != made->told().expandable;
        changed.expanded = now.expanded != made->told().expanded;
        changed.collapsed = now.collapsed != made->told().collapsed;
        if (!changed.expandable && !changed.expanded && !changed.collapsed)
            continue;
        made->setTold(now);
        QAccessibleStateChangeEvent event(made, changed);
        updateHandler()(&event);
    }
}

void BrowserAccessible::forgetGone() {
    // A row is dropped when any of its interfaces reports invalid, which for cells and row headers
    // follows the persistent index of a removed row. All of that row's interfaces are deleted
    // together and its entry erased.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        bool gone = false;
        for (const QAccessible::Id id : std::as_const(it.value())) {
            const QAccessibleInterface* made = id ? QAccessible::accessibleInterface(id) : nullptr;
            gone = gone || (made && !made->isValid());
        }
        if (!gone) {
            ++it;
            continue;
        }
        for (const QAccessible::Id id : std::as_const(it.value())) {
            if (id)
                QAccessible::deleteAccessibleInterface(id);
        }
        it = m_rows.erase(it);
    }
}

void BrowserAccessible::forgetAll() {
    // The ids are gathered and the caches emptied before any deletion, so the members never hold
    // ids already unregistered.
    QList<QAccessible::Id> ids = m_columnHeaders;
    if (m_corner)
        ids.append(m_corner);
    for (const QList<QAccessible::Id>& row : std::as_const(m_rows))
        ids += row;
    m_rows.clear();
    m_columnHeaders.clear();
    m_corner = 0;
    for (const QAccessible::Id id : std::as_const(ids)) {
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    }
}

// ---- The table --------------------------------------------------------------------------------

int BrowserAccessible::rowCount() const {
    // Counts the model's top-level rows and columns only; no model gives 0.
    return view()->model() ? view()->model()->rowCount() : 0;
}

int BrowserAccessible::columnCount() const {
    return view()->model() ? view()->model()->columnCount() : 0;
}

QAccessibleInterface* BrowserAccessible::cellAt(int row, int column) const {
    const QAbstractItemModel* model = view()->model();
    return model ? cell(model->index(row, column)) : nullptr;
}

int BrowserAccessible::selectedCellCount() const {
    // Counts selected indexes, so a selected row adds one for each of its columns.
    return view()->selectionModel() ? int(view()->selectionModel()->selectedIndexes().size()) : 0;
}

QList<QAccessibleInterface*> BrowserAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    if (!view()->selectionModel())
        return cells;
    // Each selected index becomes a cell interface, made and cached here when none exists yet.
    for (const QModelIndex& index : view()->selectionModel()->selectedIndexes()) {
        if (QAccessibleInterface* found = cell(index))
            cells.append(found);
    }
    return cells;
}

QString BrowserAccessible::columnDescription(int column) const {
    return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

QString BrowserAccessible::rowDescription(int row) const {
    return view()->model() ? view()->model()->headerData(row, Qt::Vertical).toString() : QString();
}

int BrowserAccessible::selectedColumnCount() const {
    return int(selectedColumns().size());
}

int BrowserAccessible::selectedRowCount() const {
    return int(selectedRows().size());
}

QList<int> BrowserAccessible::selectedColumns() const {
    QList<int> columns;
    if (view()->selectionModel()) {
        for (const QModelIndex& index : view()->selectionModel()->selectedColumns())
            columns.append(index.column());
    }
    return columns;
}

QList<int> BrowserAccessible::selectedRows() const {
    QList<int> rows;
    if (view()->selectionModel()) {
        // selectedRows() lists only rows whose every column is selected, so a partly selected row
        // is not counted.
        for (const QModelIndex& index : view()->selectionModel()->selectedRows())
            rows.append(index.row());
    }
    return rows;
}

bool BrowserAccessible::isColumnSelected(int column) const {
    return view()->selectionModel() && view()->selectionModel()->isColumnSelected(column, QModelIndex());
}

bool BrowserAccessible::isRowSelected(int row) const {
    return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, QModelIndex());
}

// Refused without a selection model, for a row outside the model, or when the view selects nothing
// or whole columns. Under single selection the old selection is cleared first, so the row replaces
// it; otherwise it is added.
bool BrowserAccessible::selectRow(int row) {
    QItemSelectionModel* selection = view()->selectionModel();
    const QModelIndex index = view()->model() ? view()->model()->index(row, 0) : QModelIndex();
    if (!selection || !index.isValid() || view()->selectionMode() == QAbstractItemView::NoSelection ||
        view()->selectionBehavior() == QAbstractItemView::SelectColumns)
        return false;
    if (view()->selectionMode() == QAbstractItemView::SingleSelection)
        view()->clearSelection();
    selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

bool BrowserAccessible::selectColumn(int column) {
    Q_UNUSED(column);
    return false; // the table selects rows
}

bool BrowserAccessible::unselectRow(int row) {
    QItemSelectionModel* selection = view()->selectionModel();
    const QModelIndex index = view()->model() ? view()->model()->index(row, 0) : QModelIndex();
    if (!selection || !index.isValid())
        return false;
    // As with a click: a single selection can be moved but not emptied.
    if (view()->selectionMode() == QAbstractItemView::SingleSelection && selectedRowCount() == 1)
        return false;
    // Deselects every column of the row, as the view's row selection spans them.
    selection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

bool BrowserAccessible::unselectColumn(int column) {
    // Columns are never selected here, so there is nothing to unselect.
    Q_UNUSED(column);
    return false;
}

} // namespace pellimor
