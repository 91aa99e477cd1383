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
#include <memory>
#include <optional>
#include <stop_token>

// One drawing of a main window table, made where it costs the window nothing: the rows built
// and sorted (TableRows), the content they make (TableContent), the steps from the rows shown
// now (TableDiff) and the column widths (MainTableWidths). The window takes everything it needs
// into a Request on the main thread, in one step per visible library at most (the records
// themselves are shared, not copied), and applies the Result there in one step.
namespace pellimor::TableBuild {

struct Request {
    Mode mode = Mode::libraries;
    TableRows::RowInputs in;
    QList<TableRows::LibraryFacts> facts; // TableRows::catalogueFacts() for the Libraries table
    QSet<QString> mounted;                // Catalog::mounted(), for the online flags
    TableRows::CopyCounts copyCounts;     // for the copies in the Libraries table
    QList<Catalog::MediaEntry2> media;    // Catalog::media(), for the Media Files table
    SortOrder<LibraryField> librarySort;  // the table's sort order (the others' are unused)
    SortOrder<EventField> eventSort;
    SortOrder<ProjectField> projectSort;
    SortOrder<MediaField> mediaSort;
    QString installed;                  // Catalog::installedFCP(), empty when none
    MainTableWidths::Settings settings; // as the widths read them
    std::shared_ptr<const TextMeasurer> measurer;
    std::shared_ptr<const TableContent> shown; // what the table shows now; none at first
    std::optional<QString> selection;          // the selected row's identifier
};

struct Result {
    std::shared_ptr<const TableContent> content;
    TableDiff diff;                           // from `from`
    std::shared_ptr<const TableContent> from; // Request::shown
    QHash<QString, double> widths;
    std::optional<qsizetype> selectionRow; // where the selected row stands in `content`
};

// The rows of the request's table, built and sorted, as content; null for a mode without a
// table, or once `stop` is requested. Any thread.
std::shared_ptr<const TableContent> content(const Request& request, std::stop_token stop = {});

// The whole drawing; none for a mode without a table, or once `stop` is requested. Any thread
// the request's measurer may be used on.
std::optional<Result> run(const Request& request, std::stop_token stop = {});

} // namespace pellimor::TableBuild
