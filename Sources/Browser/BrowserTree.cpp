/*
 * Builds the browser's tree of nodes from TreeInputs, asking TreeQueries for each library's facts
 * and leaving each node's content to TreeNodes. build() walks the libraries in input order, skips
 * those without a result while searching, and builds a library's events only when TreeNodes says
 * it is open. Each event's children come from eventRow(). Every list is sorted once filled, and
 * the top level is sorted or grouped by drive last. Search counters are summed as libraries are
 * kept.
 */
#include "Browser/BrowserTree.h"

#include "Browser/TreeNodes.h"

namespace pellimor::BrowserTree {

namespace {

BNode eventRow(const TreeNodes& nodes, const LibraryInfo& library, const EventInfo& event,
               const SearchResult::Library* result, bool online) {
    // Without a search result, or with no entry under this event's name, eventResult stays null
    // and no project hits or hit rows are looked up.
    const SearchResult::Event* eventResult = nullptr;
    if (result) {
        const auto it = result->events.constFind(event.name);
        if (it != result->events.cend())
            eventResult = &it.value();
    }
    BNode row = nodes.event(library, event, eventResult, online);
    QList<BNode> children;
    for (const ProjectInfo& project : event.projects) {
        const QList<SearchHit>* hits = nullptr;
        if (eventResult) {
            const auto it = eventResult->projects.constFind(project.name);
            if (it != eventResult->projects.cend())
                hits = &it.value();
        }
        // Given the event's id and the project's hits, which may be null, takesProject decides
        // whether the project gets a row.
        if (nodes.takesProject(library.path, row.id, hits))
            children.append(nodes.project(row.id, project, hits, online));
    }
    // Hit rows follow the projects only for an event with a result; the combined list is then
    // sorted as one.
    if (eventResult) {
        for (const TreeNodes::HitLine& line : TreeNodes::hitLines(event, *eventResult))
            children.append(nodes.hit(row.id, event, line, online));
    }
    nodes.inputs().sort.apply(children);
    // Told whether any child was made before the children are moved into the row, after which the
    // local list is empty.
    nodes.finishEvent(row, event, !children.isEmpty());
    row.children = std::move(children);
    return row;
}

} // namespace

BuiltTree build(const TreeInputs& inputs, TreeQueries& queries) {
    QList<bool> online;
    online.reserve(inputs.libraries.size());
    // Each library's online state is asked once, in order, so the overload below can read it by
    // position.
    for (const LibraryInfo& library : inputs.libraries)
        online.append(queries.isOnline(library));
    return build(inputs, queries, online);
}

BuiltTree build(const TreeInputs& inputs, TreeQueries& queries, const QList<bool>& online) {
    // When no installed version is reported an empty string is passed.
    const TreeNodes nodes(inputs, queries.installedFCP().value_or(QString()));
    BuiltTree tree;
    tree.nodes.reserve(inputs.libraries.size());
    for (qsizetype i = 0; i < inputs.libraries.size(); ++i) {
        const LibraryInfo& library = inputs.libraries.at(i);
        const SearchResult::Library* result = nullptr;
        // held owns the presented result for this pass of the loop; result points at it only
        // within that pass, where the row is built.
        SearchResult::Library held;
        if (nodes.searching()) {
            const auto it = inputs.result.libraries.constFind(library.path);
            // Searching, a library absent from the result is left out entirely, and no queries are
            // made for it.
            if (it == inputs.result.libraries.cend())
                continue;
            held = TreeNodes::present(library, it.value());
            result = &held;
            addStats(tree.stats, held);
        }
        TreeNodes::LibraryFacts facts;
        // An online list shorter than the libraries counts the missing entries as offline.
        facts.online = i < online.size() && online.at(i);
        facts.update = queries.updateStatus(library);
        facts.plugins = queries.pluginStats(library);
        facts.backup = queries.isBackupDrive(library);
        BNode row = nodes.library(library, result, facts);
        // A library that is not open keeps an empty children list.
        if (nodes.madeOpen(library, result)) {
            QList<BNode> events;
            events.reserve(library.events.size());
            for (const EventInfo& event : library.events) {
                if (nodes.takesEvent(library, event, result))
                    events.append(eventRow(nodes, library, event, result, facts.online));
            }
            inputs.sort.apply(events);
            row.children = std::move(events);
        }
        tree.nodes.append(std::move(row));
    }
    // Grouping replaces the plain sort: groupedByDrive gets the sort to order the rows within each
    // drive.
    if (inputs.groupByDrive)
        tree.nodes = groupedByDrive(tree.nodes, inputs.sort);
    else
        inputs.sort.apply(tree.nodes);
    return tree;
}

void addStats(TreeStats& stats, const SearchResult::Library& result) {
    ++stats.libraries;
    // Example: a result with 2 events holding 3 and 1 projects adds 1 library, 2 events and 4
    // projects.
    stats.events += result.events.size();
    for (const SearchResult::Event& event : result.events)
        stats.projects += event.projects.size();
    // Area counts come from eventHitCounts() and add up across libraries.
    for (const auto& [area, count] : result.eventHitCounts())
        stats.areas[area] += count;
}

} // namespace pellimor::BrowserTree
