#pragma once

#include "Browser/BNode.h"
#include "Browser/BrowserRows.h"
#include "Browser/RowFigures.h"
#include "Browser/SearchResult.h"
#include "Browser/TreeInputs.h"
#include "Browser/TreeQueries.h"
#include "Browser/TreeStats.h"
#include "Support/UnwrittenAllocator.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

// The library browser's table as a list of positions: which library, event and project or hit
// line each shown row stands for, with its depth and disclosure, in the order the tree lists
// them. A row's cells are made only when the table asks for that row (node()), so opening every
// library of a large catalogue, or a search that finds every event, costs a few bytes a row
// rather than a copy of the catalogue. Every row is made by TreeNodes, as BrowserTree::build
// makes it: the list is the flattened tree (BrowserRows::flatten) of the same inputs, without
// the tree.
//
// The library rows are made whole when the list is made (the sort, the drive colouring and the
// strip's buttons read all of them); the work on the libraries' events runs library by library
// on the pool. Plain values and functions; any thread but the main thread for make().
namespace pellimor::BrowserLayout {

// The kind of a row below an event whose record is not yet worked out: its `item` is then its
// place among the event's rows. An event's rows are sorted only once one of them is asked for,
// so a search that opens every event sorts only the few the table shows.
inline constexpr quint8 kBelowEvent = 0xFF;

// One shown row, by position: kind, depth and disclosure, and where its record lies. Twelve
// bytes: a search that opens every event of a large catalogue shows millions of rows.
struct Slot {
    qint32 library = 0;     // in Layout::libraries
    qint32 event : 28 = -1; // in the library's events; -1 for a library row
    quint32 level : 2 = 0;  // 0 for a library, 1 for an event, 2 below
    bool disclosable : 1 = false;
    bool open : 1 = false;
    qint32 item : 24 = -1; // a project's place in its event, or a hit row's in TreeNodes::hitLines
    quint32 kind : 8 = 0;  // BNode::Kind

    // The row's kind; not for a row below an event not worked out (kBelowEvent).
    BNode::Kind nodeKind() const { return BNode::Kind(kind); }
};
static_assert(sizeof(Slot) == 12);

// The rows of a layout, in order. A resize() leaves the rows it adds unwritten: the layout
// writes them on the pool at once.
using Slots = std::vector<Slot, UnwrittenAllocator<Slot>>;

// The rows below the events of a layout asked for so far, in order; shared by its copies.
class BelowEvents;

// A shown library: its row, and its part of the search's result.
struct Library {
    qsizetype index = 0;          // in TreeInputs::libraries
    BNode node;                   // without children
    SearchResult::Library result; // TreeNodes::present() of its result while searching
    bool hasResult = false;
};

// Each shown library's place in Layout::libraries, by path: an open table of places, whose
// paths are read where the libraries hold them rather than copied into a hash of their own.
class LibraryPlaces {
public:
    // The places of `count` libraries, `pathOf(place)` the path of each; of twin paths the last.
    // The paths are hashed on the pool.
    void fill(qsizetype count, const std::function<const QString&(qsizetype)>& pathOf);
    // The place of the library at `path`; -1 when none.
    qint32 find(QStringView path, const std::function<const QString&(qsizetype)>& pathOf) const;

private:
    struct Entry {
        quint32 hash = 0;
        qint32 place = -1;
    };
    std::vector<Entry> m_entries; // a power of two of them, at most half taken
};

struct Layout {
    QString installed; // the installed Final Cut Pro's version, as the rows show it
    QList<Library> libraries;
    Slots slots;
    std::vector<qsizetype> librarySlot; // each library's row, in `slots`
    LibraryPlaces libraryOf;            // a library's place in `libraries`, by path
    TreeStats stats;
    QStringList eventNames;  // the names of the event rows that may be the widest
    QStringList belowNames;  // the same of the rows below events
    RowFigures eventFigures; // the byte counts of the event rows that may be the widest
    std::shared_ptr<BelowEvents> below;

    qsizetype size() const { return qsizetype(slots.size()); }
    // The place of the row `id`; nothing when it is not shown.
    std::optional<qsizetype> rowOf(const QString& id, const TreeInputs& inputs) const;
};

// The layout of `inputs`, `online` being each library's online state in order. The state of a
// library past its end is asked of `queries`, only where the library shows: each answer may
// look at the disk, and a narrow search shows a few of tens of thousands of libraries. Nothing
// once `stop` is requested.
std::optional<Layout> make(const TreeInputs& inputs, TreeQueries& queries, const QList<bool>& online,
                           std::stop_token stop = {});

// The row at `slot`, made now.
BNode node(const TreeInputs& inputs, const Layout& layout, const Slot& slot);

// The identifier of the row at `slot` (BrowserRowId).
QString id(const TreeInputs& inputs, const Layout& layout, const Slot& slot);

// A number that tells one row from another of the same layout or of another (a hash of its
// identifier's parts); how the table follows its rows from one layout to the next.
quint64 key(const TreeInputs& inputs, const Layout& layout, const Slot& slot);

// How the table goes from one layout to the next: the steps of BrowserRows::Change (its `kept`
// unused), and for a splice the rows both layouts hold, as the new one has them.
struct Change {
    BrowserRows::Change steps;
    std::shared_ptr<const Slots> kept;
};

// How the table goes from `before` to `after`: rows are told apart by key(). Rows kept may show
// other content: the change redraws every row it keeps.
Change diff(const TreeInputs& beforeInputs, const Layout& before, const TreeInputs& afterInputs,
            const Layout& after, std::stop_token stop = {});

} // namespace pellimor::BrowserLayout
