#pragma once

#include "App/Mode.h"
#include "Catalogue/Records/LibraryInfo.h"
#include "Tables/TableBuild.h"
#include "Tables/TableSource.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QModelIndex;
class QPoint;
class QTableView;
class QWidget;

namespace pellimor {

class Catalog;
class ColumnAutoFit;
class MainTableDelegate;
class RowTableModel;
class TextMeasurer;

// The main window's Libraries, Events, Projects and Media Files tables: the views, made once,
// and their drawing from the window's state. Every column is always shown, in its order, and
// fitted to its content after every drawing. A click on a header sorts by its column (the
// window's sort orders change), a right click opens the row menu of the row's library, a
// double click opens that library in Final Cut Pro.
//
// A drawing takes what it needs of the catalogue and the window's state at once (TableBuild),
// then builds, sorts and measures the rows: at once for a small table, else on a worker, and
// applies the result in one step that costs in proportion to the rows that changed. The sort
// indicator follows the window's sort order at once. Every request moves its table's
// generation on, and a build's result is applied only while it is still the table's newest:
// a newer request (another sort, search, filter or catalogue) overtakes an older build, whose
// result is dropped. Only while a scan runs does a request for the same view wait for the build
// in progress instead (which is applied, then the request runs), so that a table whose build
// takes longer than the scan's redraws are apart still follows the scan. A long build of a
// table that the user asked to see anew (another tab, sort, search or filter) says so on the
// status line while it runs.
//
// A build of many rows shows its first rows in the requested order as soon as their order is
// known, then the rest after them in one step, so the selection and the scroll position stay.
// When only the order differs from the rows shown, those rows are sorted anew by the keys made
// when they were built (TableContent::sorted), their widths kept, instead of built again.
//
// Export CSV writes the rows of the Libraries or Projects table as the table shows them, the
// shown rows themselves when they are the newest for the window's state, else built afresh
// from the same state; encoding and writing run on a worker, and a long export says so on the
// status line.
//
// The pages read the window through a TableSource and write only what belongs to the tables
// (their sort orders); a selection the user makes is announced (selectionEdited), never one the
// drawing makes.
//
// Main thread only; the catalogue and the source must outlive it. Builds in flight keep what
// they need alive and find the pages gone when they come back.
class MainTablePages final : public QObject {
    Q_OBJECT
public:
    // Runs a job off the main thread (tests give their own, to decide when and in which order).
    using Runner = std::function<void(std::function<void()> job)>;

    // Tables of at most this many rows (as estimated before building) are drawn at once; while
    // a scan runs, of a tenth of it.
    static constexpr qsizetype kInlineRows = 500;
    // A build of a table shown anew with at least this many rows says so on the status line.
    static constexpr qsizetype kBusyRows = 50000;
    // An export of at least this many rows says so on the status line, and when it is done.
    static constexpr qsizetype kLongExportRows = 10000;

    // The tables are children of `parent`.
    MainTablePages(Catalog& catalog, TableSource& source, QWidget* parent);
    ~MainTablePages() override;

    // The four modes with a table, in tab order.
    static const QList<Mode>& modes();

    QTableView* view(Mode mode) const;     // null for a mode without a table
    RowTableModel* model(Mode mode) const; // likewise
    // The content widths the table of `mode` was last fitted to, by column title.
    const QHash<QString, double>& widths(Mode mode) const;

    // Draws the table of `mode` from the visible libraries (the source's) and the window's
    // state: its rows, sort indicator, widths and selection.
    void refresh(Mode mode, const QList<LibraryInfo>& visible);

    // Writes the rows of the Libraries or Projects table to `path`, replacing any file there
    // whole or not at all; a failure puts the writer's message on the status line. Another
    // tab only says which tabs export.
    void exportCSV(Mode mode, const QString& path);

    // For tests and measurements: where builds run (the work pool unless given), the largest
    // table drawn at once, each table's requests so far, and whether a build of a table is in
    // progress or waiting.
    void setRunner(Runner runner);
    void setInlineRows(qsizetype rows);
    // From how many rows a build shows its first rows before the whole table, and how many.
    void setFirstRows(qsizetype from, qsizetype count);
    qint64 generation(Mode mode) const;
    bool isBuilding(Mode mode) const;
    // No table's build is in progress or waiting, and no export is under way.
    bool isSettled() const;
    // Every build under way stops where it is; its result is never shown.
    void stopBuilds();

Q_SIGNALS:
    // The user selected a row (its identifier), or cleared the selection.
    void selectionEdited(const std::optional<QString>& id);
    // A header was clicked: the sort order may have changed; the window draws again.
    void sortChanged();
    // The row menu's "Free Up Space…".
    void cleanupRequested(const LibraryInfo& library);
    // A drawing of the table of `mode` was applied.
    void applied(Mode mode);
    // An export to `path` finished, written or not.
    void exported(const QString& path);

private:
    struct Page {
        QTableView* view = nullptr;
        RowTableModel* model = nullptr;
        MainTableDelegate* delegate = nullptr;
        ColumnAutoFit* fitter = nullptr;
    };
    // What a table shows apart from the catalogue: a build for the same view that finishes
    // late is still worth showing while a scan runs.
    struct View {
        QString filter; // TableSource::filterKey
        QString search;
        QString dateMode;
        double scale = 1.0;
        QList<std::pair<int, bool>> sort;
        bool operator==(const View&) const = default;
    };
    struct Waiting {
        qint64 generation = 0;
        TableBuild::Request request;
        View view;
    };
    // One table's builds.
    struct Builds {
        qint64 generation = 0;  // requests so far
        qint64 running = 0;     // the generation of the build in flight; 0 for none
        bool resorting = false; // that build only sorts the rows shown anew
        View runningView;
        // The first rows of the build in flight, while the table shows them.
        std::shared_ptr<const TableContent> firstShown;
        std::stop_source stop;
        std::optional<Waiting> waiting; // held back for the build in flight (while scanning)
        std::optional<View> shownView;  // the view of the rows shown; none before any
        qint64 shownResult = -1;        // the search result they were built with (SearchResult::id)
        bool changedSince = true;       // the catalogue changed after the shown rows were taken
        QString busyText;               // what this table put on the status line, until done
        QString statusBefore;           // and what the status line said before
    };

    Page build(Mode mode, QWidget* parent);
    View viewOf(Mode mode) const;
    TableBuild::Request request(Mode mode, const QList<LibraryInfo>& visible) const;
    void catalogueChanged();
    // What the tables show may have changed: their next drawings build their rows anew.
    void outdated();
    // A build of `view` becomes the one in flight: the one before it stops where it is, and its
    // stop token is the new build's.
    std::stop_token begin(Builds& builds, qint64 generation, const View& view, bool resorting);
    // Hands a build's result to `pages` on the main thread (finished()), or lets it go off the
    // main thread when the pages are gone.
    static void handBack(const QPointer<MainTablePages>& pages, Mode mode, qint64 generation,
                         const View& view, const SearchQuery& query, qint64 resultId,
                         TableBuild::Result result);
    void start(Mode mode, qint64 generation, TableBuild::Request request, const View& view);
    void resort(Mode mode, qint64 generation, const View& view, std::shared_ptr<const TableContent> shown);
    void firstRows(Mode mode, qint64 generation, TableBuild::Result early, const SearchQuery& query);
    void finished(Mode mode, qint64 generation, const View& view, TableBuild::Result result,
                  const SearchQuery& query, qint64 resultId);
    void apply(Mode mode, const View& view, TableBuild::Result result, const SearchQuery& query,
               qint64 resultId);
    void showIndicator(Mode mode);
    void select(const Page& page, std::optional<qsizetype> hint = std::nullopt);
    void busy(Builds& builds, const QString& text);
    void idle(Builds& builds);
    void sortBy(Mode mode, int column);
    void menu(Mode mode, const QPoint& at);
    void opened(Mode mode, const QModelIndex& index);

    Catalog& m_catalog;
    TableSource& m_source;
    QWidget* m_parent; // the tables' parent, over which their menus open
    QHash<Mode, Page> m_pages;
    std::shared_ptr<const TextMeasurer> m_measurer; // the tables' width estimates
    QHash<Mode, QHash<QString, double>> m_widths;
    QHash<Mode, Builds> m_builds;
    bool m_changeNamed = false; // the catalogue's last change came with a signal of its own
    Runner m_runner;
    qsizetype m_inlineRows = kInlineRows;
    qsizetype m_firstRowsFrom = TableBuild::kFirstRowsFrom;
    qsizetype m_firstRows = TableBuild::kFirstRows;
    int m_exports = 0;      // under way
    bool m_drawing = false; // the pages are writing their own views: their signals are not the user's
};

} // namespace pellimor
