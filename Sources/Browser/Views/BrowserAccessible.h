#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QTableView;

namespace pellimor {

class BrowserAccessibleLink;

// The library browser's table as assistive technology meets it: a tree (QAccessible::Tree) whose
// items are the table's cells (QAccessible::TreeItem). The table is a flat list that draws its
// depth and triangles itself, so Qt's own interface would offer a plain table and could say
// nothing of a row's disclosure; this one reads it from the model's roles (BrowserModel's
// kIdRole, kDisclosableRole and kOpenRole) and nothing else.
//
// - The children are laid out as Qt lays out a table view's, which is how the view numbers the
//   cells in the focus and selection events it sends: the corner button, a header cell per
//   column, then per row its (hidden) row header and its cells by logical column.
// - A cell of the tree column of a row that can open is expandable, and expanded or collapsed
//   as the row is; it offers "Expand" while closed and "Collapse" while open (AccessibleItems),
//   which open and close the row as its triangle does. When a row opens or closes, each of its
//   tree cells that assistive technology has been handed says so with a
//   QAccessibleStateChangeEvent (Qt 6.4's AT-SPI bridge does not pass that change on; a screen
//   reader reads the state when it next looks at the item).
// - Every cell offers Toggle, which selects its row (or lets go of it) as Qt's table cells do,
//   and the table interface selects and reads rows as Qt's table view's does.
// - A cell follows its row while rows come and go above it; it is let go of when its row goes.
//
// Main thread only.
class BrowserAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // Opens (true) or closes (false) the row with this identifier.
    using SetOpen = std::function<void(const QString& id, bool open)>;

    // Makes this `table`'s accessible interface from now on: its rows disclose in `treeColumn`
    // (a logical column) and open and close through `setOpen`. Call once the table has its
    // model, which it keeps.
    static void install(QTableView& table, int treeColumn, SetOpen setOpen);

    // Where the state changes go: QAccessible::updateAccessibility, which hands them to the
    // screen reader while one listens. Qt has no public way to switch its accessibility on
    // offscreen, so a test that listens installs its handler here, for its own length; null
    // puts Qt's back. Returns the handler it replaces.
    using UpdateHandler = void (*)(QAccessibleEvent* event);
    static UpdateHandler installUpdateHandler(UpdateHandler handler);

    BrowserAccessible(QTableView* table, const BrowserAccessibleLink* link);
    ~BrowserAccessible() override;
    BrowserAccessible(const BrowserAccessible&) = delete;
    BrowserAccessible& operator=(const BrowserAccessible&) = delete;

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    // The cells follow the model's own signals, which come whether or not assistive technology
    // is listening; Qt sends this only while it is.
    void modelChange(QAccessibleTableModelChangeEvent* event) override { Q_UNUSED(event); }

private:
    QTableView* view() const;
    // The child index of a model index's cell.
    int indexOf(const QModelIndex& index) const;
    QAccessibleInterface* cell(const QModelIndex& index) const;
    QAccessibleInterface* rowHeader(const QModelIndex& index) const;
    QAccessibleInterface* columnHeader(int column) const;
    QAccessibleInterface* corner() const;
    // Tells of the rows in [first, last] whose disclosure changed since last told.
    void tellDisclosures(int first, int last);
    // Lets go of the cells whose rows are gone, or of every cell and header.
    void forgetGone();
    void forgetAll();

    QPointer<const BrowserAccessibleLink> m_link; // goes with the table
    std::unique_ptr<QObject> m_watch;             // the model's signals reach this interface while it lives
    // The interfaces handed out, made on demand: each row's by its identifier (its row header
    // first, then its cells by logical column), and the column headers by logical column.
    mutable QHash<QString, QList<QAccessible::Id>> m_rows;
    mutable QList<QAccessible::Id> m_columnHeaders;
    mutable QAccessible::Id m_corner = 0;
};

} // namespace pellimor
