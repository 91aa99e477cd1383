#include "Tables/TableBuild.h"

#include <functional>
#include <utility>

namespace pellimor::TableBuild {

namespace {

template <typename Field> QList<std::pair<int, bool>> pairs(const SortOrder<Field>& order) {
    QList<std::pair<int, bool>> list;
    for (const SortKey<Field>& key : order)
        list.append({static_cast<int>(key.field), key.ascending});
    return list;
}

std::optional<qsizetype> rowOf(const TableContent& content, const std::optional<QString>& id) {
    if (!id)
        return std::nullopt;
    const QList<ShownRow>& rows = content.rows();
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows.at(row).id == *id)
            return row;
    }
    return std::nullopt;
}

// The rows of the request's table with their keys, in the request's order, and how to
// measure their columns.
struct Built {
    std::shared_ptr<const TableContent> content;
    bool partial = false; // its first rows were handed over before it
    std::function<QHash<QString, double>()> widths;
};

// Receives a long build's first rows as content, on the worker.
using FirstContent = std::function<void(std::shared_ptr<const TableContent>)>;

template <typename Row, typename Make, typename Widths>
std::optional<Built> build(const Request& request, std::stop_token stop, const FirstContent& first,
                           QList<Row> rows, Make make, Widths widths) {
    if (stop.stop_requested())
        return std::nullopt;
    // The keys the order needs come first: with them the first rows are known.
    TableRows::SortKeys keys = TableRows::keysOf(rows, TableRows::keyColumns<Row>(sortOf(request)), stop);
    if (stop.stop_requested())
        return std::nullopt;
    Built built;
    if (first && rows.size() >= request.firstRowsFrom) {
        std::shared_ptr<const TableContent> head = make(rows, keys, request.firstRows);
        if (!head)
            return std::nullopt;
        first(std::move(head));
        built.partial = true;
    }
    if (request.measurer)
        built.widths = [widths, rows] { return widths(rows); }; // the rows are shared, not copied
    built.content = make(std::move(rows), std::move(keys), -1);
    if (!built.content || stop.stop_requested())
        return std::nullopt;
    return built;
}

} // namespace

QList<std::pair<int, bool>> sortOf(const Request& request) {
    switch (request.mode) {
    case Mode::libraries:
        return pairs(request.librarySort);
    case Mode::events:
        return pairs(request.eventSort);
    case Mode::projects:
        return pairs(request.projectSort);
    case Mode::media:
        return pairs(request.mediaSort);
    default:
        return {};
    }
}

namespace {

// The request's rows as content in its order, handing a long build's first rows to `first`
// (when given) on the way; only its order's keys are made, the others when an order asks.
std::optional<Built> built(const Request& request, std::stop_token stop, const FirstContent& first) {
    const TableRows::RowInputs& in = request.in;
    QList<TableRows::LibraryFacts> facts = request.facts;
    TableRows::fillIn(facts, in.visible, request.mounted, request.copyCounts, stop);
    const QList<std::pair<int, bool>> sort = sortOf(request);
    const MainTableWidths::Settings settings = request.settings;
    const TextMeasurer* measurer = request.measurer.get();
    switch (request.mode) {
    case Mode::libraries:
        return build(
            request, stop, first, TableRows::unsortedLibraryRows(in, facts, stop),
            [&](QList<LibraryRow> rows, TableRows::SortKeys keys, qsizetype n) {
                return TableContent::ordered(std::move(rows), std::move(keys), sort, in.dateMode,
                                             request.installed, n, stop);
            },
            [measurer, settings, installed = request.installed](const QList<LibraryRow>& rows) {
                return MainTableWidths::libraryWidths(rows, installed, *measurer, settings);
            });
    case Mode::events:
        return build(
            request, stop, first, TableRows::unsortedEventRows(in, facts, stop),
            [&](QList<EventRow> rows, TableRows::SortKeys keys, qsizetype n) {
                return TableContent::ordered(std::move(rows), std::move(keys), sort, in.dateMode, n, stop);
            },
            [measurer, settings](const QList<EventRow>& rows) {
                return MainTableWidths::eventWidths(rows, *measurer, settings);
            });
    case Mode::projects:
        return build(
            request, stop, first, TableRows::unsortedProjectRows(in, facts, stop),
            [&](QList<ProjectRow> rows, TableRows::SortKeys keys, qsizetype n) {
                return TableContent::ordered(std::move(rows), std::move(keys), sort, in.dateMode, n, stop);
            },
            [measurer, settings](const QList<ProjectRow>& rows) {
                return MainTableWidths::projectWidths(rows, *measurer, settings);
            });
    case Mode::media: {
        // Without a search the Media Files table has no rows, whatever the libraries.
        QList<MediaRow> rows;
        if (in.query.isActive())
            rows = TableRows::unsortedMediaRows(request.media, in, facts, stop);
        return build(
            request, stop, first, std::move(rows),
            [&](QList<MediaRow> list, TableRows::SortKeys keys, qsizetype n) {
                return TableContent::ordered(std::move(list), std::move(keys), sort, n, stop);
            },
            [measurer, settings](const QList<MediaRow>& list) {
                return MainTableWidths::mediaWidths(list, *measurer, settings);
            });
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::shared_ptr<const TableContent> content(const Request& request, std::stop_token stop) {
    Request bare = request;
    bare.measurer = nullptr;
    const std::optional<Built> made = built(bare, stop, {});
    return made && !stop.stop_requested() ? made->content : nullptr;
}

std::optional<Result> run(const Request& request, std::stop_token stop, const FirstRows& first) {
    if (!request.measurer)
        return std::nullopt;
    FirstContent early;
    if (first) {
        // The rows and the keys of their order are made: the first screenful in that order is
        // known without sorting the rest, and is shown while the rest is sorted and measured.
        early = [&](std::shared_ptr<const TableContent> head) {
            Result shown;
            shown.from = request.shown;
            shown.first = true;
            shown.selectionRow = rowOf(*head, request.selection);
            shown.content = std::move(head);
            first(std::move(shown));
        };
    }
    std::optional<Built> made = built(request, stop, early);
    if (!made)
        return std::nullopt;
    Result result;
    result.from = request.shown;
    result.content = std::move(made->content);
    result.widths = made->widths();
    if (stop.stop_requested())
        return std::nullopt;
    // After the first rows the view holds those; the caller works out its own steps from them.
    if (!made->partial)
        result.diff = TableDiff::between(request.shown.get(), *result.content, stop);
    if (stop.stop_requested())
        return std::nullopt;
    result.selectionRow = rowOf(*result.content, request.selection);
    return result;
}

std::optional<Result> resort(const std::shared_ptr<const TableContent>& shown,
                             const QList<std::pair<int, bool>>& sort, const std::optional<QString>& selection,
                             std::stop_token stop) {
    if (!shown || !shown->hasKeys())
        return std::nullopt;
    Result result;
    result.content = shown->sorted(sort, -1, stop);
    if (!result.content || stop.stop_requested())
        return std::nullopt;
    result.from = shown;
    // Most rows move under a new order: the view is given the table anew.
    result.selectionRow = rowOf(*result.content, selection);
    return result;
}

} // namespace pellimor::TableBuild
