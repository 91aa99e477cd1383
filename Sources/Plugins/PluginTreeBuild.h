#pragma once

#include "Browser/SearchQuery.h"
#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Store/PluginCounter.h"
#include "Plugins/PNode.h"
#include "Plugins/PluginColumns.h"
#include "Plugins/PluginSort.h"
#include "Plugins/PluginTree.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The Plug-ins tab's tree made off the main thread, from each library's digest (kept by the
// catalogue, or worked out here), and made again from the last one: only the packs of the
// libraries that changed are made anew, the others are kept as they were. What comes out is
// the tree PluginTree::build() would make of the same inputs, and the few steps that turn the
// tree shown into it.
//
// Plain functions over values; build() runs on any thread, and everything it is given is a
// copy that shares its data with the main thread's (never written to).
namespace pellimor::PluginTreeBuild {

// What a build keeps for the next one. Opaque outside the builder.
struct State;

// Where each pack row of a tree is, by its id. A library row is looked for among its pack's
// rows: a tree holds a million of them at the largest catalogues, and only the few the view
// keeps (its top row, the selection) are ever looked for.
struct RowIndex {
    QHash<QString, int> top; // pack id -> its row

    // The pack row and the library row within it (-1 for a pack row) of `rows`, the tree this
    // index was made for; none for an unknown id. Ids may hold "|" anywhere: every split into
    // pack id and library row id is tried.
    std::optional<std::pair<int, int>> find(const QString& id, const QList<PNode>& rows) const;
};

struct Request {
    QList<LibraryInfo> libraries; // the listed ones, in the window's order (a path twice counts once)
    SearchQuery query;
    bool onlyMissing = false;
    PluginSort sort;
    // The catalogue's digests by path (Catalog::pluginDigests()) and the answers' generation
    // they must carry (Catalog::pluginAnswers()).
    QHash<QString, PluginDigestPtr> digests;
    quint64 answers = 0;
    // The catalogue is working digests out: a library without one then waits for them
    // (Result::waiting) rather than being worked out twice.
    bool catalogueBusy = false;
    // Works out the digests of listed records the catalogue has none for (a record it does not
    // hold, or when it is idle); made on the main thread. Without it such records wait too.
    std::shared_ptr<PluginWork> work;
    // Whether a library's drive is there, asked on this thread for each library new or changed,
    // and for every one when `mounted` differs from the last build's.
    std::function<bool(const LibraryInfo& library)> online;
    QSet<QString> mounted;
    // The whole catalogue, for the empty state's line about libraries not read yet.
    QList<LibraryInfo> catalogue;
    // The last build's state (Result::state of the tree shown), or null for a first build.
    std::shared_ptr<const State> previous;
};

// How the table takes in the new tree.
enum class Step {
    none,   // nothing shown changed: no redraw
    reset,  // the pack rows changed (added, gone, reordered): all of it afresh
    ranges, // the same pack rows in the same order: only those in `changes`
};

struct Change {
    int top = 0;       // the pack row
    bool kids = false; // its library rows are others (removed, then inserted); else only their cells
    int oldKids = 0;   // how many library rows it had
    bool operator==(const Change&) const = default;
};

struct Result {
    // Some listed library has no digest yet and the catalogue is working them out: nothing
    // was built; build again once the catalogue says its digests changed.
    bool waiting = false;
    std::shared_ptr<const State> state;
    QList<PNode> rows; // the sorted pack rows with their sorted library rows
    RowIndex index;
    Step step = Step::none;
    QList<Change> changes; // for Step::ranges, in row order
    PluginTree::Counts counts;
    bool notRead = false; // only worked out when there are no rows
    PluginColumns::Texts texts;
    // Digests were worked out with the request's work: its finish() is due on the main thread.
    bool workedOut = false;
};

Result build(const Request& request);

// Whether two listings are the same libraries as far as the tab can tell: the same paths in the
// same order, the same names and drives, and records that share their events. Cheap (no text
// compared when the records are copies of each other): for the main thread to tell a redraw
// with nothing new from a change.
bool sameListing(const QList<LibraryInfo>& a, const QList<LibraryInfo>& b);

} // namespace pellimor::PluginTreeBuild
