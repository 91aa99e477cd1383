#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <memory>

namespace pellimor {

class SidebarView;

// The sidebar as assistive technology meets it: a tree (QAccessible::Tree) whose items are the
// rows shown, top to bottom, section headers included (QAccessible::TreeItem). Qt 6.4's own
// interface for a tree view numbers its rows as shown, but its items name their row under
// their section: a cell's Toggle selected the row of that number from the top, another row,
// and the table interface could not take a row away from the selection.
//
// - The children are a hidden column header, then the rows shown: the numbering the view uses
//   in the focus and selection events it sends.
// - The table interface has one column; its row n is the n-th row shown. selectRow() adds the
//   row to the selection and unselectRow() takes it away, as a Ctrl+click does; the window's
//   sidebar follows each change as it follows the user's.
// - A row that selects something offers Press, which chooses it alone as a click does (a
//   favourite's click also goes to its library), and Toggle, which adds it or takes it away.
// - A collapsible section's header is expandable, and expanded or collapsed as the section is;
//   its Press, Expand and Collapse actions open and close it as a click on it does.
// - The buttons drawn in a row ("Select all", a drive's rescan and role, a watched folder's
//   refresh and remove) are its further actions while they take a click, each named for what
//   it does and described by its hover tip; doing one is a click on the button.
//
// Main thread only.
class SidebarAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // Makes this the interface of every sidebar from now on; a sidebar asked for before gives
    // up Qt's interface for this one.
    static void install(SidebarView& sidebar);

    explicit SidebarAccessible(SidebarView* sidebar);
    ~SidebarAccessible() override;
    SidebarAccessible(const SidebarAccessible&) = delete;
    SidebarAccessible& operator=(const SidebarAccessible&) = delete;

    // The rows shown, top to bottom: each header, then its section's rows while it is open.
    QList<QModelIndex> shownRows() const;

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
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override { return 1; }
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    // The cells follow the model's own reset, which comes whether or not assistive technology
    // is listening; Qt sends this only while it is.
    void modelChange(QAccessibleTableModelChangeEvent* event) override { Q_UNUSED(event); }

private:
    SidebarView* view() const;
    QAccessibleInterface* cell(const QModelIndex& index) const;
    QAccessibleInterface* header() const;
    void forgetAll();

    std::unique_ptr<QObject> m_watch; // the model's signals reach this interface while it lives
    mutable QHash<QPersistentModelIndex, QAccessible::Id> m_cells;
    mutable QAccessible::Id m_header = 0;
};

} // namespace pellimor
