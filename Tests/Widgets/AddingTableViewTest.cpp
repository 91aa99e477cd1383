// Rows added below what a table shows update its scroll bar and draw nothing; rows added where
// they show, and every other change, are drawn as in any table view.

#include "Widgets/AddingTableView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace pellimor;

namespace {

constexpr int kRowHeight = 20;

// A shown table of rows 20 pixels high, 200 high: about nine rows show. Counts what its rows'
// area draws. `plain`: a table view as Qt makes it, to compare with.
class Table : public QObject {
public:
    explicit Table(int rows, bool plain = false)
        : view(plain ? std::make_unique<QTableView>()
                     : std::unique_ptr<QTableView>(std::make_unique<AddingTableView>())) {
        add(rows);
        view->setModel(&model);
        view->verticalHeader()->hide();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(kRowHeight);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->resize(300, 200);
        view->show();
        view->viewport()->installEventFilter(this);
        settle();
        drawn = 0;
    }

    void add(int rows) {
        for (int i = 0; i < rows; ++i)
            model.appendRow(new QStandardItem(QStringLiteral("row %1").arg(model.rowCount())));
    }
    // Lets the view lay out and draw what is pending.
    void settle() {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view->viewport() && event->type() == QEvent::Paint)
            ++drawn;
        return false;
    }

    QStandardItemModel model;
    std::unique_ptr<QTableView> view;
    int drawn = 0;
};

} // namespace

TEST(AddingTableView, onlyRowsAddedOutOfSightLeaveTheTableUndrawn) {
    struct Case {
        const char* what;
        int rows;                           // before the change
        std::function<void(Table&)> change; // made before the table lays out again
        bool drawn;
    };
    const Case cases[] = {
        {"rows added below a full view", 100, [](Table& t) { t.add(50); }, false},
        {"rows added in steps below a full view", 100,
         [](Table& t) {
             t.add(20);
             t.add(20);
         },
         false},
        {"rows added where the view has room", 3, [](Table& t) { t.add(2); }, true},
        {"rows added at the top", 100,
         [](Table& t) { t.model.insertRow(0, new QStandardItem(QStringLiteral("new"))); }, true},
        {"rows added below, then one removed", 100,
         [](Table& t) {
             t.add(50);
             t.model.removeRow(0);
         },
         true},
        {"rows added below, then sorted", 100,
         [](Table& t) {
             t.add(50);
             t.model.sort(0, Qt::DescendingOrder);
         },
         true},
        {"rows added below, then a reset", 100,
         [](Table& t) {
             t.add(50);
             t.model.setRowCount(0);
             t.add(5);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table plain(c.rows, true);
        Table table(c.rows);
        c.change(table);
        table.settle();
        EXPECT_EQ(table.drawn > 0, c.drawn);
        c.change(plain);
        plain.settle();
        // The scroll bar always follows the rows.
        EXPECT_EQ(table.view->verticalScrollBar()->maximum(), plain.view->verticalScrollBar()->maximum());
    }
}

TEST(AddingTableView, rowsAddedOutOfSightAreDrawnOnceScrolledTo) {
    Table table(100);
    table.add(50);
    table.settle();
    ASSERT_EQ(table.drawn, 0);
    table.view->verticalScrollBar()->setValue(table.view->verticalScrollBar()->maximum());
    table.settle();
    EXPECT_GT(table.drawn, 0);
    const QModelIndex last = table.view->indexAt(QPoint(5, table.view->viewport()->height() - 2));
    EXPECT_EQ(last.row(), 149);
}
