#include "Browser/BrowserBuild.h"

#include "App/ColumnWidths.h"
#include "Browser/BrowserStrip.h"
#include "Browser/BrowserWidths.h"
#include "Browser/TreeCache.h"
#include "Support/MemoryRelease.h"
#include "Support/WorkPool.h"

namespace pellimor::BrowserBuild {

std::optional<Outcome> run(Request request, std::stop_token stop) {
    Outcome outcome;
    for (const TreeExpansion::Edit& edit : std::as_const(request.edits))
        request.inputs.expansion.apply(edit);
    request.edits.clear();
    TreeFacts& facts = request.facts;
    QList<bool> online;
    const QString key = TreeCache::key(request.inputs, facts, online, stop);
    if (stop.stop_requested())
        return std::nullopt;

    auto shown = std::make_shared<Shown>();
    const std::shared_ptr<const Shown>& previous = request.previous;
    if (previous && previous->key == key) {
        // The same tree: only what the tree leaves out may differ. The rows keep the records
        // they were laid out over.
        *shown = *previous;
        shown->inputs = request.inputs;
        shown->inputs.libraries = previous->inputs.libraries;
    } else {
        shown->key = key;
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
    QHash<QString, bool> onlineByPath;
    onlineByPath.reserve(online.size());
    for (qsizetype i = 0; i < online.size() && i < request.inputs.libraries.size(); ++i)
        onlineByPath.insert(request.inputs.libraries.at(i).path, online.at(i));
    shown->updateTargets = BrowserStrip::updateTargets(
        request.inputs.libraries,
        [&](const LibraryInfo& library) { return onlineByPath.value(library.path); },
        [&](const LibraryInfo& library) { return facts.updateStatus(library); });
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
    if (shown.use_count() == 1) {
        // Made by run() as a mutable object and shared as const: its last holder may take it
        // apart. The layout's libraries hold their parts of the result; the inputs the whole.
        auto& held = const_cast<Shown&>(*shown);
        if (held.layout && held.layout.use_count() == 1) {
            auto& layout = const_cast<BrowserLayout::Layout&>(*held.layout);
            for (BrowserLayout::Library& library : layout.libraries)
                library.result = {};
            held.layout.reset();
        }
        MemoryRelease::afterDrop(SearchResult::drop(held.inputs.result));
    }
    shown.reset();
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
