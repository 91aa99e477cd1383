#include "Browser/BrowserBuild.h"

#include "App/ColumnWidths.h"
#include "Browser/BrowserStrip.h"
#include "Browser/BrowserWidths.h"
#include "Browser/TreeCache.h"
#include "Support/MemoryRelease.h"
#include "Support/ParallelChunks.h"
#include "Support/WorkPool.h"

#include <atomic>

namespace pellimor::BrowserBuild {

namespace {

// The online states the rows of `shown` were made with, each library's in order. A library its
// layout does not show was never asked, and takes its state in `now`: no row depends on it.
QList<bool> shownOnline(const Shown& shown, const QList<bool>& now) {
    QList<bool> states = now;
    states.resize(shown.inputs.libraries.size());
    for (const BrowserLayout::Library& library : std::as_const(shown.layout->libraries))
        states[library.index] = library.node.online;
    return states;
}

// The update button's libraries. Their online states are the rows' where they show, else asked
// now, as every library's are.
QList<LibraryInfo> updateTargets(const QList<LibraryInfo>& libraries, const QList<bool>& online,
                                 const Shown& shown, TreeFacts& facts, std::stop_token stop) {
    const auto status = [&](const LibraryInfo& library) { return facts.updateStatus(library); };
    if (online.size() == libraries.size())
        return BrowserStrip::updateTargets(libraries, online, status);
    QList<bool> states = shownOnline(shown, online);
    std::vector<char> shows(size_t(libraries.size()), 0);
    for (const BrowserLayout::Library& library : std::as_const(shown.layout->libraries))
        shows[size_t(library.index)] = 1;
    std::vector<qsizetype> places;
    QList<LibraryInfo> unasked;
    for (qsizetype i = 0; i < libraries.size(); ++i) {
        const LibraryInfo& library = libraries.at(i);
        if (!shows[size_t(i)] && !library.problem && status(library) == UpdateStatus::needsUpdate) {
            places.push_back(i);
            unasked.append(library);
        }
    }
    QList<bool> answers;
    TreeCache::askOnline(unasked, facts, answers, stop);
    for (size_t k = 0; k < places.size(); ++k)
        states[places[k]] = answers.at(qsizetype(k));
    return BrowserStrip::updateTargets(libraries, states, status);
}

} // namespace

std::optional<Outcome> run(Request request, std::stop_token stop) {
    Outcome outcome;
    for (const TreeExpansion::Edit& edit : std::as_const(request.edits))
        request.inputs.expansion.apply(edit);
    request.edits.clear();
    TreeFacts& facts = request.facts;
    const size_t settings = TreeCache::settingsKey(request.inputs, facts);
    const std::shared_ptr<const Shown>& previous = request.previous;
    // A search, an expansion or a sort makes other rows whatever the records hold: only where
    // nothing else changed are the records walked, the rows shown's too if never yet. Only then
    // is every library's online state asked first; else the layout asks those it shows.
    QList<bool> online;
    std::optional<size_t> records;
    bool same = false;
    if (previous && previous->settings == settings &&
        previous->inputs.expansion == request.inputs.expansion && !stop.stop_requested()) {
        TreeCache::askOnline(request.inputs.libraries, facts, online, stop);
        records = TreeCache::recordsKey(request.inputs.libraries, online, stop);
        same = *records == (previous->records ? *previous->records
                                              : TreeCache::recordsKey(previous->inputs.libraries,
                                                                      shownOnline(*previous, online), stop));
    }
    if (stop.stop_requested())
        return std::nullopt;

    auto shown = std::make_shared<Shown>();
    if (same) {
        // The same tree: only what the tree leaves out may differ. The rows keep the records
        // they were laid out over.
        *shown = *previous;
        shown->inputs = request.inputs;
        shown->inputs.libraries = previous->inputs.libraries;
        shown->records = records;
    } else {
        static std::atomic<quint64> layouts{0};
        shown->key = QString::number(++layouts);
        shown->settings = settings;
        shown->records = records;
        shown->inputs = request.inputs;
        std::optional<BrowserLayout::Layout> layout =
            BrowserLayout::make(request.inputs, facts, online, stop);
        if (!layout || stop.stop_requested())
            return std::nullopt;
        // Not made const: its last holder takes it apart (release()).
        shown->layout = std::make_shared<BrowserLayout::Layout>(std::move(*layout));
        // Only rows grouped by drive are tinted.
        if (request.inputs.groupByDrive) {
            QList<BNode> libraries;
            libraries.reserve(shown->layout->libraries.size());
            for (const BrowserLayout::Library& library : std::as_const(shown->layout->libraries))
                libraries.append(library.node);
            shown->paint = BrowserTree::paintMap(libraries);
        }
        outcome.rebuilt = true;
    }
    shown->updateTargets = updateTargets(request.inputs.libraries, online, *shown, facts, stop);
    shown->missingTargets = BrowserStrip::missingTargets(request.inputs.libraries, request.missingForList,
                                                         request.canOpenMissing);

    if (!previous || request.afresh)
        outcome.change.steps.kind = BrowserRows::Change::Kind::reset;
    else if (outcome.rebuilt)
        outcome.change =
            BrowserLayout::diff(previous->inputs, *previous->layout, shown->inputs, *shown->layout, stop);
    if (stop.stop_requested())
        return std::nullopt;
    outcome.shown = std::move(shown);
    return outcome;
}

namespace {

void takeApart(std::shared_ptr<const Shown> shown) {
    if (!shown)
        return;
    if (shown.use_count() != 1) {
        shown.reset();
        return;
    }
    // Made by run() as a mutable object and shared as const: its last holder may take it
    // apart. The layout's libraries hold their parts of the result; the inputs the whole.
    auto& held = const_cast<Shown&>(*shown);
    QList<BrowserLayout::Library> libraries;
    if (held.layout && held.layout.use_count() == 1)
        libraries = std::move(const_cast<BrowserLayout::Layout&>(*held.layout).libraries);
    SearchResult result = std::move(held.inputs.result);
    // The large blocks go first. Letting go of a broad result fills the allocator's fast lists
    // with millions of small blocks, and the next large block freed in that heap sweeps them
    // all, on one thread, under the heap's lock.
    shown.reset();
    // Then the rows of tens of thousands of libraries and their parts of the result, on
    // several threads, as the result's own are.
    constexpr qsizetype kPerChunk = 64;
    const qsizetype count = libraries.size();
    BrowserLayout::Library* each = libraries.data();
    runInChunks(
        count, (count + kPerChunk - 1) / kPerChunk,
        [each](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i)
                each[i] = {};
        },
        workPool(), 0);
    libraries = {};
    MemoryRelease::afterDrop(SearchResult::drop(result));
}

} // namespace

void release(std::shared_ptr<const Shown> shown) {
    if (shown)
        workPool()->start([held = std::move(shown)]() mutable { takeApart(std::move(held)); });
}

void release(Outcome outcome) {
    release(std::move(outcome.shown));
}

QHash<QString, double> widths(const Shown& shown, double scale, const TextMeasurer& measurer) {
    return BrowserWidths::columnWidths(shown.inputs, *shown.layout, ColumnWidths(scale, measurer));
}

} // namespace pellimor::BrowserBuild
