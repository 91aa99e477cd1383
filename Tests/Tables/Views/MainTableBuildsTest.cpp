// The main window's tables drawn through builds that run elsewhere: a newer request overtakes
// an older build, whose late result is dropped; a build for the same view waits while a scan
// runs; rows that stay change in place with the selection and the scroll position kept; a
// scan's change to one library touches only its rows; and cells made when asked read as the
// whole table's cells. The builds run here, when each test says, in the order it says.

#include "Catalogue/Store/Catalog.h"
#include "Support/WorkPool.h"
#include "Tables/MainTables.h"
#include "Tables/TableRows.h"
#include "Tables/TableSource.h"
#include "Tables/Views/MainTablePages.h"
#include "Tables/Views/RowTableModel.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/CatalogTestEnv.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// A library that is not on disk, with `events` events of the given sizes (the first event
// also holding one project).
LibraryInfo library(const QString& name, const QList<qint64>& events = {1000}) {
    LibraryInfo info;
    info.path = QStringLiteral("/Work/%1.fcpbundle").arg(name);
    info.name = name;
    info.volumeName = QStringLiteral("Macintosh HD");
    info.scannedAt = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    info.signature = QStringLiteral("1.0|@size|2.0");
    for (qsizetype i = 0; i < events.size(); ++i) {
        EventInfo event;
        event.name = QStringLiteral("Day %1").arg(i + 1);
        event.originalSize = events.at(i);
        if (i == 0) {
            ProjectInfo project;
            project.name = QStringLiteral("Main Edit");
            project.duration = 90.5;
            event.projects.append(project);
        }
        info.events.append(event);
    }
    return info;
}

QString named(int i) {
    return QStringLiteral("Lib %1").arg(i, 2, 10, QChar(u'0'));
}

// What the main window hands its tables: every catalogued library, no search, and the
// selection and sort orders the test sets.
struct Window : TableSorts {
    std::optional<QString> selection;
    SearchResult searchResult = SearchResult::empty();
};

class WindowSource final : public TableSource {
public:
    WindowSource(Catalog& catalog, Window& state) : m_catalog(catalog), m_state(state) {}

    QList<LibraryInfo> visibleLibraries() override { return m_catalog.shownLibraries(); }
    QString filterKey() const override { return {}; }
    TableRows::CopyCounts copyCounts() const override { return {}; }
    QString appliedSearch() const override { return {}; }
    const SearchResult& searchResult() const override { return m_state.searchResult; }
    std::optional<QString> selection() const override { return m_state.selection; }
    TableSorts& sorts() override { return m_state; }

private:
    Catalog& m_catalog;
    Window& m_state;
};

} // namespace

class MainTableBuildsTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.resize(900, 300);
        pages = std::make_unique<MainTablePages>(*catalog, source, &parent);
        // Every table is built elsewhere, however small.
        pages->setInlineRows(-1);
        pages->setRunner([this](std::function<void()> job) { jobs.push_back(std::move(job)); });
    }
    void TearDown() override {
        pages.reset();
        workPool()->waitForDone();
    }

    // Asks for a drawing of the table of `mode` as the window does.
    void draw(Mode mode) { pages->refresh(mode, source.visibleLibraries()); }
    // Runs the oldest build waiting to run (or the one at `index`).
    void run(size_t index = 0) {
        ASSERT_LT(index, jobs.size());
        std::function<void()> job = std::move(jobs[index]);
        jobs.erase(jobs.begin() + qsizetype(index));
        job();
    }
    // Hands finished builds' results to the pages.
    static void deliver() { QCoreApplication::sendPostedEvents(); }
    // Draws and lets every build run and land.
    void drawNow(Mode mode) {
        draw(mode);
        while (!jobs.empty()) {
            run();
            deliver();
        }
    }

    RowTableModel& model(Mode mode) const { return *pages->model(mode); }
    QTableView& view(Mode mode) const { return *pages->view(mode); }
    QStringList names(Mode mode, int column = 0) const {
        QStringList list;
        for (int row = 0; row < model(mode).rowCount(); ++row)
            list.append(model(mode).data(model(mode).index(row, column), Qt::DisplayRole).toString());
        return list;
    }

    test::CatalogTestEnv env{QStringLiteral("table-builds")};
    std::unique_ptr<Catalog> catalog = env.makeCatalog();
    Window state;
    WindowSource source{*catalog, state};
    QWidget parent;
    std::unique_ptr<MainTablePages> pages;
    std::deque<std::function<void()>> jobs;
};

TEST_F(MainTableBuildsTest, ANewerSortOvertakesAnOlderOneWhoseLateResultIsDropped) {
    // The sizes put the names out of order.
    catalog->seed({.libraries = QList<LibraryInfo>{library(QStringLiteral("Beta"), {300}),
                                                   library(QStringLiteral("Alpha"), {100}),
                                                   library(QStringLiteral("Gamma"), {200})}});
    drawNow(Mode::libraries);
    ASSERT_EQ(names(Mode::libraries), (QStringList{"Beta", "Gamma", "Alpha"}));
    QHeaderView* header = view(Mode::libraries).horizontalHeader();

    enum Order { olderRunsFirstLandsLate, newerLandsFirst, olderLandsBeforeTheNewerRequest };
    const struct {
        const char* what;
        Order order;
        int applied; // results the table took
    } cases[] = {
        {"the older build finished first but lands after the newer request", olderRunsFirstLandsLate, 1},
        {"the newer build lands first, the older one runs after it", newerLandsFirst, 1},
        {"the older build landed before the newer request (both shown in turn)",
         olderLandsBeforeTheNewerRequest, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state.librarySort = {{LibraryField::size, false}};
        drawNow(Mode::libraries);
        QSignalSpy applied(pages.get(), &MainTablePages::applied);
        const qint64 before = pages->generation(Mode::libraries);

        state.librarySort = {{LibraryField::name, true}};
        draw(Mode::libraries);
        // The indicator follows the request at once, before any row has moved.
        EXPECT_EQ(header->sortIndicatorSection(), 0);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
        EXPECT_EQ(names(Mode::libraries), (QStringList{"Beta", "Gamma", "Alpha"}));
        if (c.order == olderRunsFirstLandsLate)
            run();
        if (c.order == olderLandsBeforeTheNewerRequest) {
            run();
            deliver();
            EXPECT_EQ(names(Mode::libraries), (QStringList{"Alpha", "Beta", "Gamma"}));
        }

        state.librarySort = {{LibraryField::name, false}};
        draw(Mode::libraries);
        EXPECT_EQ(pages->generation(Mode::libraries), before + 2);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        switch (c.order) {
        case olderRunsFirstLandsLate:
            run();
            deliver();
            break;
        case newerLandsFirst:
            run(1);
            deliver();
            run(0);
            deliver();
            break;
        case olderLandsBeforeTheNewerRequest:
            run();
            deliver();
            break;
        }
        EXPECT_TRUE(jobs.empty());
        EXPECT_FALSE(pages->isBuilding(Mode::libraries));
        EXPECT_EQ(names(Mode::libraries), (QStringList{"Gamma", "Beta", "Alpha"}));
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        EXPECT_EQ(applied.size(), c.applied);
    }
}

TEST_F(MainTableBuildsTest, ACatalogueChangeForTheSameViewWaitsForTheBuildUnderWayWhichIsShown) {
    catalog->seed({.libraries = QList<LibraryInfo>{library(named(1), {100}), library(named(2), {200})}});
    drawNow(Mode::libraries);
    const int size = model(Mode::libraries).columnOf(int(LibraryField::size)).value_or(-1);
    const auto sizes = [&] { return names(Mode::libraries, size); };
    const QStringList first = sizes();

    // During a scan and while the window opens alike, changes come faster than the rows are
    // built: were each build thrown away for the next, the table would show nothing new.
    for (const bool scanning : {true, false}) {
        SCOPED_TRACE(scanning ? "scanning" : "not scanning");
        catalog->seed({.scanning = scanning});
        QSignalSpy applied(pages.get(), &MainTablePages::applied);
        catalog->seed({.libraries = QList<LibraryInfo>{library(named(1), {100}), library(named(2), {5000})}});
        draw(Mode::libraries);
        catalog->seed({.libraries = QList<LibraryInfo>{library(named(1), {100}), library(named(2), {9000})}});
        draw(Mode::libraries);
        // The second request waits for the first build, which is shown, then runs.
        ASSERT_EQ(jobs.size(), 1u);
        run();
        deliver();
        EXPECT_EQ(applied.size(), 1);
        EXPECT_NE(sizes(), first);
        EXPECT_TRUE(pages->isBuilding(Mode::libraries));
        ASSERT_EQ(jobs.size(), 1u);
        run();
        deliver();
        EXPECT_EQ(applied.size(), 2);
        EXPECT_FALSE(pages->isBuilding(Mode::libraries));
        EXPECT_EQ(model(Mode::libraries).rows().first().id, library(named(2)).path);
        EXPECT_EQ(sizes().first(), TableCell::bytesText(9000));
        catalog->seed({.libraries = QList<LibraryInfo>{library(named(1), {100}), library(named(2), {200})}});
        drawNow(Mode::libraries);
    }
}

TEST_F(MainTableBuildsTest, RowsThatStayChangeInPlaceKeepingSelectionAndScrollPosition) {
    QList<LibraryInfo> libraries;
    for (int i = 1; i <= 60; ++i)
        libraries.append(library(named(i), {qint64(1000 * i)}));
    catalog->seed({.libraries = libraries});
    state.librarySort = {{LibraryField::name, true}};
    parent.show();
    view(Mode::libraries).resize(800, 200);
    const LibraryInfo chosen = libraries.at(39);
    state.selection = chosen.path;
    drawNow(Mode::libraries);
    RowTableModel& rows = model(Mode::libraries);
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(rows.rowOf(chosen.path), 39);
    view(Mode::libraries).scrollTo(rows.index(45, 0), QAbstractItemView::PositionAtBottom);
    QScrollBar* scroll = view(Mode::libraries).verticalScrollBar();
    const int scrolled = scroll->value();
    ASSERT_GT(scrolled, 0);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);

    // A version changes: one row redrawn, everything else as it was.
    libraries[39].fcpVersion = QStringLiteral("10.8");
    catalog->seed({.libraries = libraries});
    drawNow(Mode::libraries);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(removed.size() + inserted.size(), 0);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().at(0).value<QModelIndex>().row(), 39);
    EXPECT_EQ(changes.first().at(1).value<QModelIndex>().row(), 39);
    EXPECT_EQ(view(Mode::libraries).currentIndex().row(), 39);
    EXPECT_EQ(view(Mode::libraries).selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(scroll->value(), scrolled);

    // By size, the library grows past ten others: it alone goes and comes, still selected.
    state.librarySort = {{LibraryField::size, false}};
    drawNow(Mode::libraries);
    for (QSignalSpy* spy : {&changes, &resets, &removed, &inserted})
        spy->clear();
    const QStringList before = names(Mode::libraries);
    libraries[39].events[0].originalSize = 50'500;
    catalog->seed({.libraries = libraries});
    drawNow(Mode::libraries);
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(removed.size(), 1);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.first().at(1).toInt(), removed.first().at(2).toInt());
    EXPECT_EQ(inserted.first().at(1).toInt(), inserted.first().at(2).toInt());
    QStringList others = before;
    others.removeAll(chosen.name);
    QStringList after = names(Mode::libraries);
    EXPECT_EQ(after.indexOf(chosen.name), rows.rowOf(chosen.path));
    after.removeAll(chosen.name);
    EXPECT_EQ(after, others);
    EXPECT_EQ(view(Mode::libraries).currentIndex().row(), rows.rowOf(chosen.path).value_or(-1));
    EXPECT_EQ(view(Mode::libraries).selectionModel()->selectedRows().size(), 1);
}

TEST_F(MainTableBuildsTest, AScanChangeToOneLibraryTouchesOnlyItsRows) {
    QList<LibraryInfo> libraries;
    for (int i = 1; i <= 20; ++i)
        libraries.append(library(named(i), {qint64(100 * i), qint64(100 * i + 10), qint64(100 * i + 20)}));
    catalog->seed({.libraries = libraries, .scanning = true});
    const QString touched = libraries.at(6).path + u'|';
    const auto itsRows = [&](const RowTableModel& rows) {
        QSet<int> list;
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.rows().at(row).id.startsWith(touched))
                list.insert(row);
        }
        return list;
    };

    const struct {
        const char* what;
        SortOrder<EventField> sort;
        qint64 grow; // bytes added to each of the library's events
        bool moves;
    } cases[] = {
        {"the order stays", {{EventField::event, true}}, 1, false},
        {"its events move", {{EventField::size, false}}, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state.eventSort = c.sort;
        drawNow(Mode::events);
        RowTableModel& rows = model(Mode::events);
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QStringList othersBefore;
        for (const ShownRow& row : rows.rows()) {
            if (!row.id.startsWith(touched))
                othersBefore.append(row.id);
        }

        for (EventInfo& event : libraries[6].events)
            event.originalSize += c.grow;
        catalog->seed({.libraries = libraries});
        drawNow(Mode::events);

        EXPECT_EQ(resets.size(), 0);
        QSet<int> changed;
        for (const QList<QVariant>& signal : changes) {
            for (int row = signal.at(0).value<QModelIndex>().row();
                 row <= signal.at(1).value<QModelIndex>().row(); ++row)
                changed.insert(row);
        }
        qsizetype moved = 0;
        for (const QList<QVariant>& signal : inserted)
            moved += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        if (c.moves) {
            // Moved rows are taken out and put back; nothing else is touched.
            EXPECT_GT(moved, 0);
            EXPECT_LE(moved, 3);
            EXPECT_TRUE(itsRows(rows).contains(changed)) << changed.size();
        } else {
            EXPECT_EQ(removed.size() + inserted.size(), 0);
            EXPECT_EQ(changed, itsRows(rows));
        }
        QStringList othersAfter;
        for (const ShownRow& row : rows.rows()) {
            if (!row.id.startsWith(touched))
                othersAfter.append(row.id);
        }
        EXPECT_EQ(othersAfter, othersBefore);
        EXPECT_EQ(itsRows(rows).size(), 3);
    }
}

TEST_F(MainTableBuildsTest, CellsMadeWhenAskedReadAsTheWholeTablesCells) {
    LibraryInfo alpha = library(QStringLiteral("Alpha \"A\""), {5000, 70});
    alpha.fcpVersion = QStringLiteral("10.6");
    alpha.events[0].brokenLinkCount = 3;
    alpha.events[1].projects.append(alpha.events[0].projects.value(0));
    LibraryInfo beta = library(QStringLiteral("Beta"), {10});
    beta.libraryIdentifier = alpha.libraryIdentifier = QStringLiteral("same-library");
    catalog->seed({.libraries = QList<LibraryInfo>{alpha, beta}});
    const TableRows::RowInputs in{source.visibleLibraries(), SearchQuery(), state.searchResult,
                                  QStringLiteral("modified")};
    const QString installed = catalog->installedFCP().value_or(QString());
    const struct {
        Mode mode;
        MainTables::Table table;
    } cases[] = {
        {Mode::libraries, MainTables::libraries(TableRows::libraryRows(*catalog, in, state.librarySort),
                                                in.dateMode, installed)},
        {Mode::events, MainTables::events(TableRows::eventRows(*catalog, in, state.eventSort), in.dateMode)},
        {Mode::projects,
         MainTables::projects(TableRows::projectRows(*catalog, in, state.projectSort), in.dateMode)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.mode).toStdString());
        drawNow(c.mode);
        const RowTableModel& rows = model(c.mode);
        ASSERT_EQ(rows.rowCount(), c.table.rows.size());
        ASSERT_GT(rows.rowCount(), 0);
        for (int row = 0; row < rows.rowCount(); ++row) {
            EXPECT_EQ(rows.rows().at(row).id, c.table.rows.at(row).id);
            EXPECT_EQ(rows.rows().at(row).online, c.table.rows.at(row).online);
            for (int column = 0; column < rows.columnCount(); ++column) {
                const TableCell& cell = c.table.rows.at(row).cells.at(column);
                const QModelIndex index = rows.index(row, column);
                EXPECT_EQ(rows.cell(index), cell);
                EXPECT_EQ(rows.data(index, Qt::DisplayRole).toString(), cell.shown());
                EXPECT_EQ(rows.data(index, Qt::AccessibleTextRole).toString(), cell.accessibleText());
            }
        }
    }
}

// A long build shows the first rows in the requested order as soon as they are known, then
// the rest after them in one step: the rows shown stay, and so does the selection; a later
// sort orders the same rows anew by their keys, without building them again.
TEST_F(MainTableBuildsTest, ALongBuildShowsItsFirstRowsThenTheRestAfterThem) {
    QList<LibraryInfo> libraries;
    for (int i = 1; i <= 8; ++i)
        libraries.append(library(named(i), {qint64(i) * 100}));
    catalog->seed({.libraries = libraries});
    pages->setFirstRows(4, 3);
    state.librarySort = {{LibraryField::size, false}};
    state.selection = libraries.at(7).path; // the largest: among the first rows
    draw(Mode::libraries);
    ASSERT_EQ(jobs.size(), 1u);
    run();

    QSignalSpy resets(&model(Mode::libraries), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model(Mode::libraries), &QAbstractItemModel::rowsInserted);
    QSignalSpy applied(pages.get(), &MainTablePages::applied);
    // The first rows' delivery comes before the whole table's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(names(Mode::libraries),
              (QStringList{named(8), named(7), named(6), named(5), named(4), named(3), named(2), named(1)}));
    EXPECT_EQ(resets.size(), 1);  // the first rows, in place of the empty table
    EXPECT_EQ(inserts.size(), 1); // the rest after them
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(view(Mode::libraries).currentIndex().row(), 0);
    EXPECT_TRUE(view(Mode::libraries).selectionModel()->isRowSelected(0, {}));
    EXPECT_FALSE(pages->isBuilding(Mode::libraries));

    // The catalogue changes under the same view: the rows change in place, no first rows.
    libraries[0].events[0].originalSize = 50;
    catalog->seed({.libraries = libraries});
    resets.clear();
    inserts.clear();
    draw(Mode::libraries);
    ASSERT_EQ(jobs.size(), 1u);
    run();
    deliver();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_EQ(view(Mode::libraries).currentIndex().row(), 0);

    // Another order: the rows shown are sorted anew, and nothing else is built.
    state.librarySort = {{LibraryField::name, true}};
    draw(Mode::libraries);
    ASSERT_EQ(jobs.size(), 1u);
    run();
    deliver();
    EXPECT_EQ(names(Mode::libraries),
              (QStringList{named(1), named(2), named(3), named(4), named(5), named(6), named(7), named(8)}));
    EXPECT_EQ(model(Mode::libraries).rowOf(libraries.at(7).path), 7);
    EXPECT_EQ(view(Mode::libraries).currentIndex().row(), 7);
    EXPECT_TRUE(jobs.empty());
}
