// Columns of figures in a real table offscreen: in a view too narrow for every column the fitter
// keeps them whole and the names give way, and the layout check of the tests fails on a figure
// or a figure's title that is cut, not on a name that is shortened.

#include "App/ColumnFit.h"
#include "Tests/Fakes/VirtualClock.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Widgets/ColumnAutoFit.h"
#include "Widgets/SortIndicatorHeader.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <chrono>
#include <gtest/gtest.h>
#include <limits>

using namespace pellimor;
using namespace std::chrono_literals;
namespace layout = pellimor::test::layout;

namespace {

// A shown table of a long name, a drive and a size (a column of figures), too narrow for all
// of them whole.
class Table {
public:
    Table() : model(3, 3) {
        model.setHorizontalHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Drive"), QStringLiteral("Size")});
        model.setHeaderData(2, Qt::Horizontal, true, ColumnFit::figuresRole);
        for (int row = 0; row < 3; ++row) {
            model.setItem(
                row, 0,
                new QStandardItem(QStringLiteral("Documentary – Rivers of the North, Episode %1").arg(row)));
            model.setItem(row, 1, new QStandardItem(QStringLiteral("Client Archive")));
            model.setItem(row, 2, new QStandardItem(QStringLiteral("123.46 TB")));
        }
        view.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        // As the program's tables have it: a title that does not fit ends in "…".
        SortIndicatorHeader::install(view);
        view.setModel(&model);
        view.horizontalHeader()->setStretchLastSection(false);
        view.resize(260, 200);
        view.show();
    }

    int size(int column) const { return view.horizontalHeader()->sectionSize(column); }
    int textWidth(const QString& text) const { return QFontMetrics(view.font()).horizontalAdvance(text); }

    // What the layout check finds in the table, as one text; a column with room to spare beside a
    // cut one is another rule's.
    QString found() {
        layout::Options options;
        options.columnSlack = std::numeric_limits<int>::max();
        return layout::describe(layout::check(&view, options));
    }

    QStandardItemModel model;
    QTableView view;
};

TEST(FigureColumns, theFitterKeepsFiguresWholeAndTheNamesGiveWay) {
    test::ScopedVirtualClock clock;
    Table table;
    auto* fitter = new ColumnAutoFit(&table.view);
    fitter->setContent({{QStringLiteral("Name"), double(table.textWidth(table.model.item(0)->text()))},
                        {QStringLiteral("Drive"), double(table.textWidth(QStringLiteral("Client Archive")))},
                        {QStringLiteral("Size"), double(table.textWidth(QStringLiteral("123.46 TB")))}});
    clock->advance(100ms);
    EXPECT_GE(table.size(2), table.textWidth(QStringLiteral("123.46 TB")));
    EXPECT_LT(table.size(0), table.textWidth(table.model.item(0)->text()));
    EXPECT_LT(table.size(1), table.textWidth(QStringLiteral("Client Archive")));
    EXPECT_EQ(table.found().toStdString(), "");
}

TEST(FigureColumns, theLayoutCheckFailsOnACutFigureOrTitleOfFiguresOnly) {
    Table table;
    QHeaderView* header = table.view.horizontalHeader();
    header->setMinimumSectionSize(10);
    // Whole: nothing to find.
    for (int column = 0; column < 3; ++column)
        header->resizeSection(column, table.textWidth(table.model.item(0, column)->text()) + 40);
    EXPECT_EQ(table.found().toStdString(), "");
    // A name and a drive shortened with "…", and their titles: still nothing.
    header->resizeSection(0, 40);
    header->resizeSection(1, 30);
    EXPECT_EQ(table.found().toStdString(), "");
    // The size shortened ("123.4…"), its title whole: the figure is named.
    header->resizeSection(2, table.textWidth(QStringLiteral("123.4")) + 8);
    EXPECT_TRUE(table.found().contains(QStringLiteral("\"123.46 TB\": a figure of \"Size\"")))
        << table.found().toStdString();
    // The size's title cut too.
    header->resizeSection(2, 20);
    EXPECT_TRUE(table.found().contains(QStringLiteral("\"Size\": the title of a column of figures")))
        << table.found().toStdString();
}

} // namespace
