#pragma once

#include "App/Mode.h"
#include "App/TextMeasurer.h"
#include "Tables/MainTableWidths.h"
#include "Tables/SortKey.h"
#include "Tables/TableContent.h"
#include "Tables/TableDiff.h"
#include "Tables/TableRows.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// One drawing of a main window table, made where it costs the window nothing: the rows built
// and sorted (TableRows), the content they make (TableContent), the steps from the rows shown
// now (TableDiff) and the column widths (MainTableWidths). The window takes everything it needs
// into a Request on the main thread, in one step per visible library at most (the records
// themselves are shared, not copied), and applies the Result there in one step.
namespace pellimor::TableBuild {

// From this many rows a build hands over its first rows before the whole table.
inline constexpr qsizetype kFirstRowsFrom = 20000;
// How many rows that is: more than any screen shows.
inline constexpr qsizetype kFirstRows = 200;

struct Request {
    Mode mode = Mode::libraries;
    TableRows::RowInputs in;
    QList<TableRows::LibraryFacts> facts; // TableRows::catalogueFacts() for the Libraries table
    QSet<QString> mounted;                // Catalog::mounted(), for the online flags
    TableRows::CopyCounts copyCounts;     // for the copies in the Libraries table
    QList<MediaEntry2> media;             // Catalog::media(), for the Media Files table
    SortOrder<LibraryField> librarySort;  // the table's sort order (the others' are unused)
    SortOrder<EventField> eventSort;
    SortOrder<ProjectField> projectSort;
    SortOrder<MediaField> mediaSort;
    QString installed;                  // Catalog::installedFCP(), empty when none
    MainTableWidths::Settings settings; // as the widths read them
    std::shared_ptr<const TextMeasurer> measurer;
    std::shared_ptr<const TableContent> shown; // what the table shows now; none at first
    std::optional<QString> selection;          // the selected row's identifier
    qsizetype firstRowsFrom = kFirstRowsFrom;  // from how many rows the first are shown early
    qsizetype firstRows = kFirstRows;          // and how many
};

struct Result {
    std::shared_ptr<const TableContent> content;
    TableDiff diff;                           // from `from`
    std::shared_ptr<const TableContent> from; // Request::shown
    QHash<QString, double> widths;            // none for first rows, or a table sorted anew
    std::optional<qsizetype> selectionRow;    // where the selected row stands in `content`
    bool first = false;                       // only the first rows; the whole table follows
};

// Receives the first rows of a long build, on the worker, as soon as their order is known.
using FirstRows = std::function<void(Result first)>;

// The request's table is the rows shown in another order: the same rows sorted anew by
// comparing the keys made when they were built, the shown widths kept. None for content
// without keys, or once `stop` is requested. Any thread.
std::optional<Result> resort(const std::shared_ptr<const TableContent>& shown,
                             const QList<std::pair<int, bool>>& sort, const std::optional<QString>& selection,
                             std::stop_token stop = {});

// The rows of the request's table, built and sorted, as content; null for a mode without a
// table, or once `stop` is requested. Any thread.
std::shared_ptr<const TableContent> content(const Request& request, std::stop_token stop = {});

// The whole drawing; none for a mode without a table, or once `stop` is requested. A table of
// Request::firstRowsFrom rows or more first hands its first Request::firstRows rows to `first` (when given),
// and its result's diff is then a reset. Any thread the request's measurer may be used on;
// several threads of the work pool help with a large table, so not the main thread for one.
std::optional<Result> run(const Request& request, std::stop_token stop = {}, const FirstRows& first = {});

// The request's sort order as field and direction pairs (SortKey.h fields as ints).
QList<std::pair<int, bool>> sortOf(const Request& request);

} // namespace pellimor::TableBuild
