#pragma once

#include "Browser/BrowserLayout.h"
#include "Browser/BrowserRows.h"
#include "Browser/BrowserTree.h"
#include "Browser/BuiltTree.h"
#include "Browser/TreeFacts.h"
#include "Browser/TreeInputs.h"
#include "Catalogue/Records/LibraryInfo.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stop_token>

namespace pellimor {

class TextMeasurer;

// One build of the library browser's table, made off the main thread: the rows of the view's
// inputs as the table lists them (BrowserLayout, skipped when TreeCache's key is the one the
// table shows), how the table goes there from the rows it shows, the drive colouring, the
// libraries the strip's buttons pass on, and the columns' content widths.
//
// The main thread takes a Request (an O(1) snapshot of the inputs and TreeFacts::take) and
// applies what comes back in one step; the build itself reads nothing but the request. Plain
// functions; any thread.
namespace BrowserBuild {

// The table's rows: the layout of the inputs, whose rows are made when the table asks.
struct Shown {
    // Tells one layout from another: the widths measured for it follow it.
    QString key;
    // TreeCache's key of the inputs in its parts (the expansion is in `inputs`); the records'
    // part is worked out only where the rest is the last build's.
    size_t settings = 0;
    std::optional<size_t> records;
    TreeInputs inputs;
    // Its rows stand for records of `inputs.libraries` by position: the two always go together.
    std::shared_ptr<const BrowserLayout::Layout> layout;
    BrowserTree::PaintMap paint; // the drives' tints, when the rows are grouped by drive
    // The libraries the update and missing-files buttons pass on (BrowserStrip).
    QList<LibraryInfo> updateTargets;
    QList<LibraryInfo> missingTargets;
};

struct Request {
    // The expansion state in `inputs` is the one last applied; `edits` are the user's changes
    // since, applied in order before the build (the outcome's inputs hold the result).
    TreeInputs inputs;
    QList<TreeExpansion::Edit> edits;
    TreeFacts facts;
    bool missingForList = false; // the list may offer the missing-files button
    bool canOpenMissing = false; // the view's owner opens the missing-files sheet
    // What the table shows now; none before the first build.
    std::shared_ptr<const Shown> previous;
    // The table starts afresh (a new search) whatever the rows.
    bool afresh = false;
};

struct Outcome {
    std::shared_ptr<const Shown> shown;
    BrowserLayout::Change change; // from the request's `previous`
    bool rebuilt = false;         // the tree was built anew (the widths follow it)
};

// None once `stop` is requested: a newer request, or the program's end, wants no rows of it.
std::optional<Outcome> run(Request request, std::stop_token stop = {});

// Lets go of `shown` on the work pool. Where this is its last hold, the search result's hits it
// holds go on several of the pool's threads (SearchResult::drop): the tree of a search that
// found every event holds millions of texts.
void release(std::shared_ptr<const Shown> shown);
void release(Outcome outcome);

// The content widths of the table's columns by header title (BrowserWidths), at `scale`.
QHash<QString, double> widths(const Shown& shown, double scale, const TextMeasurer& measurer);

} // namespace BrowserBuild

} // namespace pellimor
