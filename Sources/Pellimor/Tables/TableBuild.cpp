/*
 * Builds one table off the main thread: the rows for a mode, then their column widths, the
 * difference from the table now shown, and where the selection lands. Every stage takes the stop
 * token, and a stop at any checked point gives no result rather than a partial one.
 */
#include "Tables/TableBuild.h"

namespace pellimor::TableBuild {

// The library facts are copied before fillIn, so the request's own facts stay as given.
std::shared_ptr<const TableContent> content(const Request& request, std::stop_token stop) {
    const TableRows::RowInputs& in = request.in;
    // Without a search the Media Files table has no rows, whatever the libraries.
    if (request.mode == Mode::media && !in.query.isActive())
        return TableContent::media({});
    QList<TableRows::LibraryFacts> facts = request.facts;
    TableRows::fillIn(facts, in.visible, request.mounted, request.copyCounts, stop);
    std::shared_ptr<const TableContent> built;
    switch (request.mode) {
    case Mode::libraries:
        built = TableContent::libraries(TableRows::libraryRows(in, facts, request.librarySort, stop),
                                        in.dateMode, request.installed);
        break;
    case Mode::events:
        built = TableContent::events(TableRows::eventRows(in, facts, request.eventSort, stop), in.dateMode);
        break;
    case Mode::projects:
        built =
            TableContent::projects(TableRows::projectRows(in, facts, request.projectSort, stop), in.dateMode);
        break;
    case Mode::media:
        built = TableContent::media(TableRows::mediaRows(request.media, in, facts, request.mediaSort, stop));
        break;
    default:
        return nullptr;
    }
    // Content finished after a stop is discarded, as if never built.
    return stop.stop_requested() ? nullptr : built;
}

std::optional<Result> run(const Request& request, std::stop_token stop) {
    Result result;
    result.content = content(request, stop);
    // Without content or without a measurer there is nothing to measure, so no result.
    if (!result.content || !request.measurer)
        return std::nullopt;
    const TextMeasurer& measurer = *request.measurer;
    const MainTableWidths::Settings& settings = request.settings;
    switch (request.mode) {
    case Mode::libraries:
        result.widths = MainTableWidths::libraryWidths(*result.content->libraryRecords(), request.installed,
                                                       measurer, settings);
        break;
    case Mode::events:
        result.widths = MainTableWidths::eventWidths(*result.content->eventRecords(), measurer, settings);
        break;
    case Mode::projects:
        result.widths = MainTableWidths::projectWidths(*result.content->projectRecords(), measurer, settings);
        break;
    case Mode::media:
        result.widths = MainTableWidths::mediaWidths(*result.content->mediaRecords(), measurer, settings);
        break;
    default:
        return std::nullopt;
    }
    if (stop.stop_requested())
        return std::nullopt;
    result.from = request.shown;
    // The diff is taken against the table shown when the request was made, which is also kept in
    // from.
    result.diff = TableDiff::between(request.shown.get(), *result.content, stop);
    if (stop.stop_requested())
        return std::nullopt;
    // Finds the first row whose id is the selected one; when none matches, selectionRow keeps its
    // default.
    if (request.selection) {
        const QList<ShownRow>& rows = result.content->rows();
        for (qsizetype row = 0; row < rows.size(); ++row) {
            if (rows.at(row).id == *request.selection) {
                result.selectionRow = row;
                break;
            }
        }
    }
    return result;
}

} // namespace pellimor::TableBuild
