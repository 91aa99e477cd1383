// The main window's tables (the browser and the Libraries, Events and Projects tabs) on the sample libraries
// at the common window sizes, with and without "Larger Text": no header or cell is cut while another column
// of the table has room its content does not need. What a cell needs is read off its painting, not off the
// width estimates, so an estimate that comes out short shows here.

#include "App/AppSettings.h"
#include "App/ColumnFit.h"
#include "App/Mode.h"
#include "Browser/Views/BrowserView.h"
#include "MissingFiles/MissingFilesController.h"
#include "MissingFiles/Views/MissingFilesSheet.h"
#include "Shell/Views/MainWindow.h"
#include "Tests/Fixtures/SampleSet.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"
#include "Widgets/SortIndicatorHeader.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

using namespace pellimor;
using test::MainWindowHarness;

namespace {

struct HeaderContents : QHeaderView {
    using QHeaderView::sectionSizeFromContents;
};

// Room beyond a column's need that counts as unused: more than the 14 a fitted column keeps
// beside its title.
constexpr int kSpare = 16;

using test::layout::paintedNeed;

// What each title needs, the sort arrow's room on the sorted section only, whatever header
// the view has.
QList<int> titleNeeds(const QHeaderView& header) {
    SortIndicatorHeader probe(Qt::Horizontal);
    probe.setModel(header.model());
    probe.setFont(header.font());
    probe.setSortIndicatorShown(header.isSortIndicatorShown());
    probe.setSortIndicator(header.sortIndicatorSection(), header.sortIndicatorOrder());
    QList<int> needs;
    for (int logical = 0; logical < header.count(); ++logical)
        needs.append((probe.*&HeaderContents::sectionSizeFromContents)(logical).width());
    return needs;
}

QList<QModelIndex> listedRows(QAbstractItemView& view) {
    return test::layout::listedRows(view, 200);
}

// A tree's first column holds the labels of both its levels, and the fitter knows only the
// widest of them: it keeps the children's indentation for all, as the widest may be a child's.
int treeAllowance(QAbstractItemView& view, const QHeaderView& header, int logical) {
    auto* tree = qobject_cast<QTreeView*>(&view);
    return tree && header.visualIndex(logical) == 0 ? tree->indentation() : 0;
}

struct Verdict {
    QStringList cut;
    QStringList roomy;
};

// The columns cut (header or any cell), and those with room their content does not need.
// Columns whose painting fills the cell whatever its width (a bar) are judged by their header.
Verdict judge(QAbstractItemView& view, QHeaderView& header, const QSet<QString>& filling = {}) {
    Verdict verdict;
    const QList<int> titles = titleNeeds(header);
    const QList<QModelIndex> rows = listedRows(view);
    for (int logical = 0; logical < header.count(); ++logical) {
        if (header.isSectionHidden(logical))
            continue;
        const QString title = view.model()->headerData(logical, Qt::Horizontal).toString();
        const int width = header.sectionSize(logical);
        int need = titles.value(logical);
        bool cut = need > width + 1;
        if (!filling.contains(title)) {
            for (const QModelIndex& row : rows) {
                const QModelIndex index = row.siblingAtColumn(logical);
                const int cell = paintedNeed(view, index);
                // What the cell has of the column's width: less in a tree's indented column.
                const int room = view.visualRect(index).width();
                need = std::max(need, cell + (width - room));
                cut = cut || cell > room + 1;
            }
        }
        const QString line = QStringLiteral("%1 (%2 of %3)").arg(title).arg(width).arg(need);
        if (cut)
            verdict.cut.append(line);
        else if (width - need > kSpare + treeAllowance(view, header, logical))
            verdict.roomy.append(line);
    }
    return verdict;
}

// What the view's delegate adds around the text of the cell at `index`, as the fitter reads it.
double insetOf(QAbstractItemView& view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.font = view.font();
    const double text = QFontMetricsF(option.font).horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return view.itemDelegateForIndex(index)->sizeHint(option, index).width() - text;
}

// The columns whose content width, with what the delegate adds and the fitter's 6 to spare,
// is short of what one of their cells paints.
QStringList shortEstimates(QAbstractItemView& view, const QHash<QString, double>& content) {
    QStringList found;
    const QList<QModelIndex> rows = listedRows(view);
    for (int logical = 0; logical < view.model()->columnCount(); ++logical) {
        const QString title = view.model()->headerData(logical, Qt::Horizontal).toString();
        const auto it = content.constFind(title);
        if (it == content.cend() || title == QLatin1StringView("Space use"))
            continue;
        for (const QModelIndex& row : rows) {
            const QModelIndex index = row.siblingAtColumn(logical);
            const int painted = paintedNeed(view, index);
            const double estimate = *it + std::max(0.0, insetOf(view, index)) + 6;
            if (painted > estimate + 1) {
                found.append(QStringLiteral("%1 (%2 painted, %3 estimated: %4)")
                                 .arg(title)
                                 .arg(painted)
                                 .arg(estimate)
                                 .arg(index.data(Qt::DisplayRole).toString()));
                break;
            }
        }
    }
    return found;
}

// The table of a tab.
QAbstractItemView* tableOf(MainContent& content, Mode mode) {
    switch (mode) {
    case Mode::browser:
        return content.browserView()->table();
    case Mode::plugins:
        return content.findChild<QTreeView*>(QStringLiteral("pluginsTable"));
    case Mode::compare:
        return content.findChild<QTreeView*>(QStringLiteral("compareTable"));
    default:
        return content.table(mode);
    }
}

QHeaderView* headerOf(QAbstractItemView& view) {
    if (auto* tree = qobject_cast<QTreeView*>(&view))
        return tree->header();
    return static_cast<QTableView&>(view).horizontalHeader();
}

std::string describe(const Verdict& verdict) {
    return QString("cut " + verdict.cut.join(u", ") + " while " + verdict.roomy.join(u", ") + " have room")
        .toStdString();
}

} // namespace

// The tables of `modes` (and the missing-files sheet's with `missingSheet`) at the four sizes,
// "Larger Text" switched at each: no column cut while another has room it does not need.
static void checkEverySize(MainWindowHarness& window, const QList<Mode>& modes, bool missingSheet) {

    // "Larger Text" is switched at each size, so the columns must follow it without a resize.
    const QSize sizes[] = {{1280, 800}, {1440, 900}, {1600, 1000}, {1920, 1080}};
    bool larger = false;
    for (const QSize& size : sizes) {
        window.app->mainWindow().resize(size);
        for (int turn = 0; turn < 2; ++turn, larger = !larger) {
            AppSettings::setComfortable(larger);
            for (const Mode mode : modes) {
                window.content().setMode(mode);
                QAbstractItemView* table = tableOf(window.content(), mode);
                ASSERT_NE(table, nullptr);
                if (auto* tree = qobject_cast<QTreeView*>(table))
                    tree->expandAll();
                window.drain();
                ASSERT_GE(table->model()->rowCount(), 1) << rawValue(mode).toStdString();
                const Verdict verdict = judge(*table, *headerOf(*table), {QStringLiteral("Space use")});
                EXPECT_TRUE(verdict.cut.isEmpty() || verdict.roomy.isEmpty())
                    << rawValue(mode).toStdString() << " at " << size.width() << "x" << size.height()
                    << (larger ? ", larger text" : "") << ": " << describe(verdict);
                // The shared layout check over the table and its header. Its own measure of a
                // column reads the delegate's size hint, a cell's text and padding without the
                // stars, symbols and badges it paints, so it finds room where there is none:
                // the painted check above judges the columns, this one the titles.
                test::layout::Options options;
                options.columnSlack = std::numeric_limits<int>::max() / 2;
                const QList<test::layout::Finding> found = test::layout::check(table, options);
                EXPECT_TRUE(found.isEmpty())
                    << rawValue(mode).toStdString() << " at " << size.width() << "x" << size.height()
                    << (larger ? ", larger text" : "") << test::layout::describe(found).toStdString();
            }
            if (!missingSheet)
                continue;
            // The missing-files sheet's table, over the libraries with files missing.
            window.content().requestMissing(window.catalog().libraries());
            window.drain();
            MissingFilesSheet* sheet = nullptr;
            for (MissingFilesSheet* open : window.content().window()->findChildren<MissingFilesSheet*>())
                if (open->isVisible())
                    sheet = open;
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(test::waitUntil([&] { return !sheet->controller()->state().loading; }));
            window.drain();
            ASSERT_GE(sheet->table()->model()->rowCount(), 1);
            const Verdict verdict = judge(*sheet->table(), *sheet->table()->horizontalHeader());
            EXPECT_TRUE(verdict.cut.isEmpty() || verdict.roomy.isEmpty())
                << "missing files at " << size.width() << "x" << size.height()
                << (larger ? ", larger text" : "") << ": " << describe(verdict);
            sheet->reject();
            window.drain();
        }
    }
}

const QList<Mode> kEveryTable{Mode::browser,  Mode::libraries, Mode::events,
                              Mode::projects, Mode::plugins,   Mode::compare};

TEST(MainTablesColumnFitTest, NoColumnIsCutWhileAnotherHasRoomItDoesNotNeed) {
    MainWindowHarness window(QStringLiteral("main-tables-columns"));
    const fixtures::SampleSet::Result samples =
        fixtures::SampleSet::write(test::TestEnv::freshDir(QStringLiteral("samples")));
    test::ScopedEnvironment volumes("TOVLIN_VOLUMES_ROOT", samples.volumesRoot);
    startOnSamples(window, samples);
    checkEverySize(window, kEveryTable, true);
}

// A catalogue of long names and large figures.
TEST(MainTablesColumnFitTest, NoColumnIsCutWhileAnotherHasRoomWithLongNames) {
    MainWindowHarness window(QStringLiteral("main-tables-long"));
    window.env.finalCut->setLocation(QStringLiteral("/Applications/Final Cut Pro.app"));
    window.env.finalCut->setVersion(QStringLiteral("10.8.1"));
    window.create();
    const QString volume = QStringLiteral("Client Archive Drive 2023–2025 (RAID 5)");
    const QList<LibraryInfo> libraries = test::longCatalogue(window.plugDrive(volume), volume);
    window.catalog().seed({.libraries = libraries});
    window.show();
    checkEverySize(window, {Mode::browser, Mode::libraries, Mode::events, Mode::projects}, false);
}

// The same with a narrow interface font, unlike the one the figures are painted in.
TEST(MainTablesColumnFitTest, NoColumnIsCutWhileAnotherHasRoomWithANarrowFont) {
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("Nimbus Sans Narrow")));
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    MainWindowHarness window(QStringLiteral("main-tables-narrow"));
    const fixtures::SampleSet::Result samples =
        fixtures::SampleSet::write(test::TestEnv::freshDir(QStringLiteral("samples")));
    test::ScopedEnvironment volumes("TOVLIN_VOLUMES_ROOT", samples.volumesRoot);
    startOnSamples(window, samples);
    checkEverySize(window, kEveryTable, true);
}

// The widths the tables hand the fitter come from the texts, fonts and allowances the cells
// paint with, in the same unit: none comes out short of a cell, at either text size.
TEST(MainTablesColumnFitTest, NoContentWidthIsShortOfWhatItsCellsPaint) {
    // A narrow interface font, unlike the one the figures are painted in.
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("Nimbus Sans Narrow")));
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    MainWindowHarness window(QStringLiteral("main-tables-estimates"));
    const fixtures::SampleSet::Result samples =
        fixtures::SampleSet::write(test::TestEnv::freshDir(QStringLiteral("samples")));
    test::ScopedEnvironment volumes("TOVLIN_VOLUMES_ROOT", samples.volumesRoot);
    startOnSamples(window, samples);
    window.app->mainWindow().resize(1600, 1000);
    for (const bool larger : {false, true}) {
        AppSettings::setComfortable(larger);
        for (const Mode mode : {Mode::browser, Mode::libraries, Mode::events, Mode::projects}) {
            window.content().setMode(mode);
            window.drain();
            QAbstractItemView* table = tableOf(window.content(), mode);
            const QHash<QString, double>& content = mode == Mode::browser
                                                        ? window.content().browserView()->contentWidths()
                                                        : window.content().tableWidths(mode);
            ASSERT_FALSE(content.isEmpty());
            EXPECT_EQ(shortEstimates(*table, content), QStringList())
                << rawValue(mode).toStdString() << (larger ? ", larger text" : "");
        }
    }
}

// The columns the fitter keeps whole and the layout check looks at for cut figures are those
// whose model says they hold figures: sizes, counts, dates, versions, formats, badges, the
// space bar, and the one-word statuses. A column of figures not declared so would be cut again
// unseen.
TEST(MainTablesColumnFitTest, EveryColumnOfFiguresSaysSo) {
    MainWindowHarness window(QStringLiteral("main-tables-figures"));
    const QString drive = window.plugDrive(QStringLiteral("Studio"));
    QStringList opened;
    window.startWith(
        {test::libraryRecord(drive + QStringLiteral("/Film.fcpbundle"), QStringLiteral("Studio"))},
        {QStringLiteral("Studio")}, Mode::browser, opened);
    const QHash<Mode, QStringList> figures{
        {Mode::browser,
         {"FCP version", "Modified", "Size", "Space use", "Optimized", "Proxy", "Render", "Reclaimable",
          "Files missing", "Plug-ins missing", "Alerts"}},
        {Mode::libraries,
         {"Files missing", "Plug-ins missing", "Size", "Events", "Projects", "Media files", "Reclaimable",
          "Modified", "FCP version"}},
        {Mode::events, {"Modified", "Size", "Original", "Reclaimable", "Files", "Projects"}},
        {Mode::projects, {"Length", "Format", "Modified", "Event size", "Library size"}},
        {Mode::media, {"Size"}},
        {Mode::plugins, {"Status", "Libraries", "Projects", "Uses"}},
        {Mode::compare, {"Status", "Copies", "Last saved in FCP", "Projects", "Size"}},
    };
    for (const Mode mode : allModes()) {
        window.content().setMode(mode);
        window.drain();
        const QAbstractItemView* table = tableOf(window.content(), mode);
        ASSERT_NE(table, nullptr) << rawValue(mode).toStdString();
        const QAbstractItemModel* model = table->model();
        QStringList declared;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal, ColumnFit::figuresRole).toBool())
                declared.append(model->headerData(column, Qt::Horizontal).toString());
        }
        EXPECT_EQ(declared, figures.value(mode)) << rawValue(mode).toStdString();
    }
}
