#include "Browser/BrowserLayout.h"

#include "App/ColumnWidths.h"
#include "Browser/BrowserRowId.h"
#include "Browser/BrowserTree.h"
#include "Browser/EventNameRanks.h"
#include "Browser/TreeNodes.h"
#include "Catalogue/Records/RowDate.h"
#include "Support/Numbers.h"
#include "Support/ParallelChunks.h"
#include "Support/Prefault.h"
#include "Support/Text.h"
#include "Support/TextHash.h"
#include "Support/TextRanks.h"

#include <QHashFunctions>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace pellimor::BrowserLayout {

namespace {

using Kind = BNode::Kind;

// Libraries a piece of the pool's work takes at once: enough to outweigh handing it over.
constexpr qsizetype kLibrariesPerChunk = 64;

// One row below an event, before the rows are sorted.
struct Child {
    Kind kind = Kind::project;
    qint32 item = 0; // the project's place, or the hit row's
    int nameRank = 0;
    int detailsRank = 0;
};

// One event of a library whose events show, before they are sorted.
struct EventPart {
    qint32 event = 0;
    bool disclosable = false;
    bool open = false;
    int nameRank = 0;
    int detailsRank = 0;
    qint32 below = 0; // the rows below it, when it is open
};

// One shown library, with what shows below it.
struct Part {
    Library library;
    bool open = false;
    bool disclosable = false;
    std::vector<EventPart> events;
    bool twinEvents = false; // two of its events shown share a name
    bool figured = false;    // its event rows' sizes are counted already (each event shows)
    std::vector<int> shown;  // the events that show as rows, in their order (in `events`)
    qsizetype rows = 0;      // its rows, its own included
};

const SearchResult::Event* eventResult(const Library& library, const QString& name) {
    if (!library.hasResult)
        return nullptr;
    const auto it = library.result.events.constFind(name);
    return it == library.result.events.cend() ? nullptr : &it.value();
}

// A library's result's events, found by an event's name as its record holds it. The engine
// keys the events it found by their records' own texts, so most are found by where the name's
// characters lie, with no name compared; the rest (an event of the result that is not there,
// or the second of two that share a name) the map answers. Kept by each thread from one
// library to the next: a search that finds every event asks for hundreds of thousands.
class ResultEvents {
public:
    void reset(const Library& library) {
        m_library = &library;
        m_slots.clear();
        const QMap<QString, SearchResult::Event>& events = library.result.events;
        // For a few events the map answers in as few comparisons.
        if (!library.hasResult || events.size() < kWorthATable)
            return;
        m_slots.assign(openTableSize(size_t(events.size())), Entry());
        const size_t mask = m_slots.size() - 1;
        for (auto it = events.cbegin(); it != events.cend(); ++it) {
            size_t at = dataSlot(it.key(), mask);
            while (m_slots[at].key)
                at = (at + 1) & mask;
            m_slots[at] = {&it.key(), &it.value()};
        }
    }

    const SearchResult::Event* find(const QString& name) const {
        if (!m_slots.empty()) {
            const size_t mask = m_slots.size() - 1;
            for (size_t at = dataSlot(name, mask); m_slots[at].key; at = (at + 1) & mask) {
                if (sharesCharacters(*m_slots[at].key, name))
                    return m_slots[at].event;
            }
        }
        return eventResult(*m_library, name);
    }

private:
    static constexpr qsizetype kWorthATable = 4;
    struct Entry {
        const QString* key = nullptr;
        const SearchResult::Event* event = nullptr;
    };
    const Library* m_library = nullptr;
    std::vector<Entry> m_slots;
};

const QList<SearchHit>* projectHits(const SearchResult::Event* result, const QString& name) {
    if (!result)
        return nullptr;
    const auto it = result->projects.constFind(name);
    return it == result->projects.cend() ? nullptr : &it.value();
}

// The event's rows below it: the projects it shows and its hit rows, unsorted.
struct EventChildren {
    std::vector<qint32> projects;
    qsizetype hits = 0;
    bool any() const { return !projects.empty() || hits > 0; }
};

// `lines`, where given, are the event's hit rows already made.
EventChildren childrenOf(const TreeNodes& nodes, const QString& libraryPath, const QString& eventId,
                         const EventInfo& event, const SearchResult::Event* result,
                         const QList<TreeNodes::HitLine>* lines = nullptr) {
    EventChildren children;
    for (qsizetype p = 0; p < event.projects.size(); ++p) {
        if (nodes.takesProject(libraryPath, eventId, projectHits(result, event.projects.at(p).name)))
            children.projects.push_back(qint32(p));
    }
    if (lines)
        children.hits = lines->size();
    else if (result)
        children.hits = TreeNodes::hitLineCount(*result);
    return children;
}

// The names of rows that may be the widest: the widths measure the few longest (in
// user-perceived characters), so they are gathered as the rows are counted rather than kept for
// every row. Texts as long as the last of the few are kept too, up to a bound,
// so that gathering in another order than the rows show finds the same widest text.
class LongestNames {
public:
    void add(const QString& text) {
        // A text is never fewer code units than characters: most are told apart by their size,
        // and so are the ties turned away below once as many are kept.
        if (text.isEmpty() || (full() && text.size() < m_kept.at(kFew - 1).characters) ||
            (m_kept.size() >= kMost && text.size() <= m_kept.last().characters))
            return;
        const qsizetype characters = ColumnWidths::characters(text);
        if (full() && characters < m_kept.at(kFew - 1).characters)
            return;
        // As many ties as are kept already: this one would go last and be let go of at once.
        // Names of one pattern ("Event 12") are mostly such ties, and would each be compared
        // with every text kept.
        if (m_kept.size() >= kMost && characters <= m_kept.last().characters)
            return;
        for (const Kept& kept : std::as_const(m_kept)) {
            if (kept.characters == characters && kept.text == text)
                return;
        }
        const auto at = std::upper_bound(m_kept.begin(), m_kept.end(), characters,
                                         [](qsizetype c, const Kept& k) { return c > k.characters; });
        m_kept.insert(at, {text, characters});
        if (m_kept.size() > kFew) {
            const qsizetype least = m_kept.at(kFew - 1).characters;
            while (m_kept.size() > kFew && (m_kept.last().characters < least || m_kept.size() > kMost))
                m_kept.removeLast();
        }
    }
    void add(const LongestNames& other) {
        for (const Kept& kept : other.m_kept)
            add(kept.text);
    }
    QStringList texts() const {
        QStringList list;
        for (const Kept& kept : m_kept)
            list.append(kept.text);
        return list;
    }

private:
    static constexpr qsizetype kFew = ColumnWidths::kCandidates;
    static constexpr qsizetype kMost = 32;
    bool full() const { return m_kept.size() >= kFew; }
    struct Kept {
        QString text;
        qsizetype characters = 0;
    };
    QList<Kept> m_kept; // the longest first
};

// The event parts of a library whose events show: which events, and how many rows each shows
// below it. Which row is which is worked out when a row is asked for (Orders). Where every event
// part is sure to show as a row, its sizes are added to `figures` here, while the event is at
// hand, rather than once the rows are laid out.
void addEvents(const TreeNodes& nodes, const TreeInputs& inputs, Part& part, LongestNames& names,
               LongestNames& below, RowFigures& figures) {
    const LibraryInfo& library = inputs.libraries.at(part.library.index);
    const SearchResult::Library* result = part.library.hasResult ? &part.library.result : nullptr;
    part.events.reserve(size_t(library.events.size()));
    thread_local ResultEvents results;
    results.reset(part.library);
    QList<TreeNodes::HitLine> lines;
    // Only the expansion's sets read an event's identifier here: with none of them holding
    // anything (a search as it first shows) no identifier is made.
    const TreeExpansion& expansion = inputs.expansion;
    const bool stated =
        !expansion.expanded.isEmpty() || !expansion.collapsed.isEmpty() || !expansion.everyEventOf.isEmpty();
    // Events a search found in a library none of whose events share a name each show.
    part.figured = result && TreeNodes::matchedWhole(library, *result);
    for (qsizetype e = 0; e < library.events.size(); ++e) {
        const EventInfo& event = library.events.at(e);
        // An event the result holds is always taken.
        const SearchResult::Event* found = results.find(event.name);
        if (!found && !nodes.takesEvent(library, event, result))
            continue;
        const QString eventId = stated ? BrowserRowId::event(library.path, event.name) : QString();
        // An event a search found mostly opens: its hit rows are made once, for their count and
        // their names; their order waits until they are shown.
        if (found && !found->hits.isEmpty()) {
            TreeNodes::hitLines(event, *found, lines, false);
            // The lines' texts lie each in its own corner of the record, and each is read
            // below for its size: asked for together, their reads overlap rather than wait in
            // turn. A search that finds every event reads millions of them.
            for (const TreeNodes::HitLine& line : std::as_const(lines))
                __builtin_prefetch(line.text);
        } else {
            lines.clear();
        }
        const EventChildren children = childrenOf(nodes, library.path, eventId, event, found, &lines);
        names.add(event.name);
        if (part.figured)
            figures.add(event);
        EventPart ev;
        ev.event = qint32(e);
        const bool autoOpen = nodes.searching() && children.any() &&
                              (!nodes.belongs() || !inputs.expansion.collapsed.contains(eventId));
        ev.disclosable = !event.projects.isEmpty() || children.any();
        ev.open = ev.disclosable && inputs.expansion.isShown(eventId, library.path, autoOpen, inputs.query);
        if (ev.open) {
            // Of projects that share a name only one shows.
            const qsizetype projects = TextCompare::distinctCount(
                qsizetype(children.projects.size()), [&](qsizetype i) -> const QString& {
                    return event.projects.at(children.projects[size_t(i)]).name;
                });
            ev.below = qint32(projects + children.hits);
            for (const qint32 p : children.projects)
                below.add(event.projects.at(p).name);
            if (found && children.hits > 0) {
                for (const TreeNodes::HitLine& line : lines) {
                    if (line.isMore() || !line.text)
                        below.add(TreeNodes::hitName(line));
                    else
                        below.add(*line.text);
                }
            }
        }
        part.events.push_back(ev);
    }
    // Names need comparing only where they may repeat.
    part.twinEvents = !part.figured && TextCompare::distinctCount(
                                           qsizetype(part.events.size()), [&](qsizetype i) -> const QString& {
                                               return library.events.at(part.events[size_t(i)].event).name;
                                           }) < qsizetype(part.events.size());
}

// The order's facts of the rows below a library, their text ranks filled in already.
TreeSort::Facts eventFacts(const EventInfo& event, const EventPart& part, const QString& dateMode) {
    TreeSort::Facts facts;
    facts.name = part.nameRank;
    facts.details = part.detailsRank;
    facts.modified = TreeSort::dateKey(RowDate::pick(event.created, event.modified, dateMode));
    facts.size = event.totalSize();
    facts.optimized = event.optimizedSize;
    facts.proxy = event.proxySize;
    facts.render = event.renderSize;
    facts.reclaimable = event.clearableSize();
    return facts;
}

TreeSort::Facts childFacts(const EventInfo& event, const Child& child, const QString& dateMode) {
    TreeSort::Facts facts;
    facts.name = child.nameRank;
    facts.details = child.detailsRank;
    if (child.kind == Kind::project) {
        const ProjectInfo& project = event.projects.at(child.item);
        facts.modified = TreeSort::dateKey(RowDate::pick(project.created, project.modified, dateMode));
    } else {
        facts.modified = TreeSort::dateKey(RowDate::distantPast());
    }
    return facts;
}

// Sorts a part's events, keeps those that show as rows in their order (`part.shown`) and counts
// the part's rows, so that they can be written straight into the layout's rows (writeRows).
// `textsOnly`: the order compares the events' text ranks alone. The sizes of the events that
// show are added to `figures`, unless the part's are counted already.
void orderEvents(const TreeInputs& inputs, Part& part, bool textsOnly, RowFigures& figures) {
    const LibraryInfo& library = inputs.libraries.at(part.library.index);
    part.rows = 1;
    part.shown.clear();
    if (!part.open)
        return;
    std::vector<int>& order = part.shown;
    order.resize(part.events.size());
    std::iota(order.begin(), order.end(), 0);
    if (order.size() > 1) {
        std::vector<TreeSort::Facts> facts;
        facts.reserve(part.events.size());
        for (const EventPart& ev : part.events) {
            if (textsOnly)
                facts.push_back({.name = ev.nameRank, .details = ev.detailsRank});
            else
                facts.push_back(eventFacts(library.events.at(ev.event), ev, inputs.dateMode));
        }
        inputs.sort.sort(order, facts);
    }
    // Of rows that share an identifier only the first shows: the table and the selection could
    // not tell them apart.
    QSet<QString> eventsShown;
    size_t kept = 0;
    for (const int at : order) {
        const EventPart& ev = part.events[size_t(at)];
        if (part.twinEvents) {
            const QString& name = library.events.at(ev.event).name;
            if (eventsShown.contains(name))
                continue;
            eventsShown.insert(name);
        }
        if (!part.figured)
            figures.add(library.events.at(ev.event));
        order[kept++] = at;
        part.rows += 1 + (ev.open ? qsizetype(ev.below) : 0);
    }
    order.resize(kept);
}

// Stores a whole slot. Assigned field by field, a bit-field is read before it is written, and
// a fresh page first read is mapped to the shared zero page, to be copied on the write that
// follows: a second fault, and every processor of the pool told to forget the old mapping.
// Over millions of rows that costs the pool tens of times the writing itself.
void put(Slot*& out, const Slot& slot) {
    std::memcpy(static_cast<void*>(out), &slot, sizeof(Slot));
    ++out;
}

// Writes the part's rows as orderEvents() counted them, from `out` on; `place` is the library's
// place among the libraries shown. The rows below an event are written by their place.
void writeRows(const Part& part, qint32 place, Slot* out) {
    put(out, {.library = place,
              .event = -1,
              .level = 0,
              .disclosable = part.disclosable,
              .open = part.open,
              .item = -1,
              .kind = quint8(Kind::library)});
    for (const int at : part.shown) {
        const EventPart& ev = part.events[size_t(at)];
        put(out, {.library = place,
                  .event = ev.event,
                  .level = 1,
                  .disclosable = ev.disclosable,
                  .open = ev.open,
                  .item = -1,
                  .kind = quint8(Kind::event)});
        if (!ev.open)
            continue;
        for (qint32 c = 0; c < ev.below; ++c)
            put(out, {.library = place, .event = ev.event, .level = 2, .item = c, .kind = kBelowEvent});
    }
}

// Whether a part's events are sorted among themselves: lists of one need no ranks.
bool ranksEvents(const Part& part) {
    return part.events.size() >= 2;
}

// Ranks the names of the libraries' events that are sorted among siblings. Only siblings are
// compared: each library's names are ranked among themselves, and kept while its record is the
// same (EventNameRanks).
void rankEventNames(const TreeInputs& inputs, std::vector<Part>& parts, qsizetype chunks,
                    std::stop_token stop) {
    if (!inputs.sort.compares(TreeSort::Text::name))
        return;
    EventNameRanks& kept = EventNameRanks::shared();
    std::vector<const LibraryInfo*> ranked;
    for (const Part& part : parts) {
        if (ranksEvents(part))
            ranked.push_back(&inputs.libraries.at(part.library.index));
    }
    kept.prepare(ranked, stop);
    runShownInChunks(qsizetype(parts.size()), chunks, [&](qsizetype begin, qsizetype end) {
        std::vector<int> ranks;
        for (qsizetype p = begin; p < end && !stop.stop_requested(); ++p) {
            Part& part = parts[size_t(p)];
            if (!ranksEvents(part))
                continue;
            kept.of(inputs.libraries.at(part.library.index), ranks);
            for (EventPart& ev : part.events)
                ev.nameRank = size_t(ev.event) < ranks.size() ? ranks[size_t(ev.event)] : 0;
        }
    });
}

// Ranks the details of the libraries' events that are sorted among siblings. Each piece of
// libraries numbers its own distinct texts on the pool, each distinct text is collated once
// over the whole layout (TextRanks), and each piece's numbers become ranks, so every event's
// text is hashed once.
void rankEventDetails(const TreeInputs& inputs, std::vector<Part>& parts, qsizetype chunks,
                      std::stop_token stop) {
    if (!inputs.sort.compares(TreeSort::Text::details))
        return;
    using Numbers = std::unordered_map<QString, int, TextHash, TextEqual>;
    struct Piece {
        qsizetype begin = 0;
        qsizetype end = 0;
        QList<QString> texts;   // its distinct texts, by their number
        std::vector<int> ranks; // and their ranks over the whole layout
    };
    const qsizetype count = qsizetype(parts.size());
    std::mutex gathered;
    std::vector<Piece> pieces;
    runShownInChunks(count, chunks, [&](qsizetype begin, qsizetype end) {
        Piece piece{begin, end, {}, {}};
        Numbers numbers;
        for (qsizetype p = begin; p < end && !stop.stop_requested(); ++p) {
            Part& part = parts[size_t(p)];
            if (!ranksEvents(part))
                continue;
            const LibraryInfo& library = inputs.libraries.at(part.library.index);
            for (EventPart& ev : part.events) {
                const EventInfo& event = library.events.at(ev.event);
                const QString text = BrowserTree::mediaLine(event);
                auto it = numbers.find(QStringView(text));
                if (it == numbers.end()) {
                    it = numbers.emplace(text, int(piece.texts.size())).first;
                    piece.texts.append(text);
                }
                ev.detailsRank = it->second;
            }
        }
        const std::lock_guard lock(gathered);
        pieces.push_back(std::move(piece));
    });
    if (stop.stop_requested())
        return;
    Numbers distinct;
    QList<QString> texts;
    for (const Piece& piece : pieces) {
        for (const QString& text : piece.texts) {
            if (distinct.find(QStringView(text)) == distinct.end()) {
                distinct.emplace(text, int(texts.size()));
                texts.append(text);
            }
        }
    }
    if (texts.isEmpty())
        return;
    const QList<int> ranks = TextRanks::of(texts, stop, true);
    // Without ranks (stopped) every text ranks the same.
    const bool whole = ranks.size() == texts.size();
    for (Piece& piece : pieces) {
        piece.ranks.reserve(size_t(piece.texts.size()));
        for (const QString& text : std::as_const(piece.texts))
            piece.ranks.push_back(whole ? ranks.at(distinct.find(QStringView(text))->second) : 0);
    }
    runShownInChunks(qsizetype(pieces.size()), qsizetype(pieces.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype at = begin; at < end; ++at) {
            const Piece& piece = pieces[size_t(at)];
            for (qsizetype p = piece.begin; p < piece.end; ++p) {
                Part& part = parts[size_t(p)];
                if (!ranksEvents(part))
                    continue;
                for (EventPart& ev : part.events)
                    ev.detailsRank = piece.ranks[size_t(ev.detailsRank)];
            }
        }
    });
}

// The rows below one event in the order they show: each one's kind and record. Sorted when
// first asked for, with its texts ranked among themselves, as the whole layout ranks its events.
std::vector<Child> rowsBelow(const TreeNodes& nodes, const TreeInputs& inputs, const Library& shown,
                             const LibraryInfo& library, const EventInfo& event) {
    const QString eventId = BrowserRowId::event(library.path, event.name);
    const SearchResult::Event* found = eventResult(shown, event.name);
    const EventChildren children = childrenOf(nodes, library.path, eventId, event, found);
    const QList<TreeNodes::HitLine> lines =
        found && children.hits > 0 ? TreeNodes::hitLines(event, *found) : QList<TreeNodes::HitLine>();
    std::vector<Child> rows;
    rows.reserve(children.projects.size() + size_t(lines.size()));
    for (const qint32 p : children.projects)
        rows.push_back({Kind::project, p, 0, 0});
    for (qsizetype h = 0; h < lines.size(); ++h)
        rows.push_back({lines.at(h).isMore() ? Kind::more : Kind::hit, qint32(h), 0, 0});
    if (rows.size() > 1) {
        const TreeSort& sort = inputs.sort;
        for (const TreeSort::Text which : {TreeSort::Text::name, TreeSort::Text::details}) {
            if (!sort.compares(which))
                continue;
            QList<QString> texts;
            texts.reserve(qsizetype(rows.size()));
            for (const Child& row : rows) {
                if (row.kind == Kind::project) {
                    const ProjectInfo& project = event.projects.at(row.item);
                    texts.append(which == TreeSort::Text::name ? project.name
                                                               : BrowserTree::projectLine(project));
                } else if (which == TreeSort::Text::name) {
                    texts.append(TreeNodes::hitName(lines.at(row.item)));
                } else {
                    texts.append(nodes.hit(eventId, event, lines.at(row.item), false).details);
                }
            }
            const QList<int> ranks = TextRanks::of(texts);
            for (size_t i = 0; i < rows.size() && qsizetype(i) < ranks.size(); ++i)
                (which == TreeSort::Text::name ? rows[i].nameRank : rows[i].detailsRank) =
                    ranks.at(qsizetype(i));
        }
        std::vector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::vector<TreeSort::Facts> facts;
        facts.reserve(rows.size());
        for (const Child& row : rows)
            facts.push_back(childFacts(event, row, inputs.dateMode));
        sort.sort(order, facts);
        std::vector<Child> sorted;
        sorted.reserve(rows.size());
        QSet<QString> projectsShown;
        for (const int at : order) {
            const Child& row = rows[size_t(at)];
            if (row.kind == Kind::project) {
                const QString& name = event.projects.at(row.item).name;
                if (projectsShown.contains(name))
                    continue;
                projectsShown.insert(name);
            }
            sorted.push_back(row);
        }
        rows = std::move(sorted);
    }
    return rows;
}

void addInto(TreeStats& into, const TreeStats& from) {
    into.libraries += from.libraries;
    into.events += from.events;
    into.projects += from.projects;
    for (auto it = from.areas.cbegin(); it != from.areas.cend(); ++it)
        into.areas[it.key()] += it.value();
}

const LibraryInfo& recordOf(const TreeInputs& inputs, const Layout& layout, const Slot& slot) {
    return inputs.libraries.at(layout.libraries.at(slot.library).index);
}

// Whether the slot's record is there: a layout is only read with the records it was made over,
// but a row that points nowhere must make an empty row rather than read past a list.
bool holds(const TreeInputs& inputs, const Layout& layout, const Slot& slot) {
    if (slot.library < 0 || slot.library >= layout.libraries.size())
        return false;
    const qsizetype index = layout.libraries.at(slot.library).index;
    if (index < 0 || index >= inputs.libraries.size())
        return false;
    const LibraryInfo& library = inputs.libraries.at(index);
    if (slot.event >= library.events.size())
        return false;
    if (slot.event >= 0 && slot.nodeKind() == Kind::project)
        return slot.item >= 0 && slot.item < library.events.at(slot.event).projects.size();
    return true;
}

} // namespace

class BelowEvents {
public:
    // The rows below the event `event` of the layout's library `library`, in order.
    std::shared_ptr<const std::vector<Slot>> rows(const TreeInputs& inputs, const Layout& layout,
                                                  qint32 library, qint32 event) {
        const quint64 key = (quint64(quint32(library)) << 32) | quint32(event);
        {
            const std::lock_guard lock(m_mutex);
            if (const auto it = m_rows.constFind(key); it != m_rows.cend())
                return *it;
        }
        const Library& shown = layout.libraries.at(library);
        const LibraryInfo& record = inputs.libraries.at(shown.index);
        const TreeNodes nodes(inputs, layout.installed);
        auto made = std::make_shared<std::vector<Slot>>();
        for (const Child& row : rowsBelow(nodes, inputs, shown, record, record.events.at(event)))
            made->push_back(
                {.library = library, .event = event, .level = 2, .item = row.item, .kind = quint8(row.kind)});
        const std::lock_guard lock(m_mutex);
        // The table asks for a screenful at a time: a walk over every row keeps no more than this.
        if (m_rows.size() >= kMostEvents)
            m_rows.clear();
        m_rows.insert(key, made);
        return made;
    }

private:
    static constexpr qsizetype kMostEvents = 4096;
    std::mutex m_mutex;
    QHash<quint64, std::shared_ptr<const std::vector<Slot>>> m_rows;
};

namespace {

// The slot with its record worked out: a row below an event becomes the project or hit row it
// is. Nothing when the event shows fewer rows.
std::optional<Slot> settled(const TreeInputs& inputs, const Layout& layout, const Slot& slot) {
    if (slot.kind != kBelowEvent)
        return slot;
    std::shared_ptr<const std::vector<Slot>> rows;
    if (layout.below) {
        rows = layout.below->rows(inputs, layout, slot.library, slot.event);
    } else {
        BelowEvents once;
        rows = once.rows(inputs, layout, slot.library, slot.event);
    }
    if (slot.item < 0 || size_t(slot.item) >= rows->size())
        return std::nullopt;
    return (*rows)[size_t(slot.item)];
}

} // namespace

std::optional<Layout> make(const TreeInputs& inputs, TreeQueries& queries, const QList<bool>& online,
                           std::stop_token stop) {
    Layout layout;
    layout.installed = queries.installedFCP().value_or(QString());
    const TreeNodes nodes(inputs, layout.installed);

    // The catalogue's answers first: on the pool when the queries may be shared, else here.
    const qsizetype all = inputs.libraries.size();
    std::vector<TreeNodes::LibraryFacts> asked(static_cast<size_t>(all));
    std::vector<const SearchResult::Library*> found(size_t(all), nullptr);
    std::vector<char> shows(size_t(all), 0);
    const auto ask = [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end && !stop.stop_requested(); ++i) {
            const LibraryInfo& library = inputs.libraries.at(i);
            if (nodes.searching()) {
                const auto it = inputs.result.libraries.constFind(library.path);
                if (it == inputs.result.libraries.cend())
                    continue;
                found[size_t(i)] = &it.value();
            }
            shows[size_t(i)] = 1;
            TreeNodes::LibraryFacts& answers = asked[size_t(i)];
            answers.online = i < online.size() ? online.at(i) : queries.isOnline(library);
            answers.update = queries.updateStatus(library);
            answers.plugins = queries.pluginStats(library);
            answers.backup = queries.isBackupDrive(library);
        }
    };
    if (queries.answersConcurrently())
        runShownInChunks(all, (all + kLibrariesPerChunk * 4 - 1) / (kLibrariesPerChunk * 4), ask);
    else
        ask(0, all);
    const auto shown = size_t(std::count(shows.cbegin(), shows.cend(), char(1)));
    std::vector<Part> parts;
    std::vector<TreeNodes::LibraryFacts> facts;
    std::vector<const SearchResult::Library*> results;
    parts.reserve(shown);
    // Filled below on this thread; its pages are made ready on the pool's.
    Prefault::forWriting(parts.data(), shown * sizeof(Part));
    facts.reserve(shown);
    results.reserve(shown);
    for (qsizetype i = 0; i < all; ++i) {
        if (!shows[size_t(i)])
            continue;
        Part part;
        part.library.index = i;
        parts.push_back(std::move(part));
        facts.push_back(asked[size_t(i)]);
        results.push_back(found[size_t(i)]);
    }
    if (stop.stop_requested())
        return std::nullopt;

    // Each library's row and what shows below it, library by library on the pool.
    const qsizetype count = qsizetype(parts.size());
    const qsizetype chunks = (count + kLibrariesPerChunk - 1) / kLibrariesPerChunk;
    std::mutex gathered;
    LongestNames eventNames;
    LongestNames below;
    // Each piece's event sizes, gathered in the order of the pieces: first those counted with
    // their events, then those counted as the rows are laid out.
    std::map<qsizetype, RowFigures> figures;
    std::map<qsizetype, RowFigures> laidOutFigures;
    runShownInChunks(count, chunks, [&](qsizetype begin, qsizetype end) {
        TreeStats stats;
        LongestNames names;
        LongestNames longest;
        RowFigures sizes;
        for (qsizetype p = begin; p < end && !stop.stop_requested(); ++p) {
            Part& part = parts[size_t(p)];
            const LibraryInfo& library = inputs.libraries.at(part.library.index);
            if (const SearchResult::Library* result = results[size_t(p)]) {
                part.library.result = TreeNodes::present(library, *result);
                part.library.hasResult = true;
                BrowserTree::addStats(stats, part.library.result);
            }
            const SearchResult::Library* held = part.library.hasResult ? &part.library.result : nullptr;
            part.library.node = nodes.library(library, held, facts[size_t(p)]);
            const BNode& row = part.library.node;
            part.disclosable = row.hasChildren;
            // Until the expansion state belongs to the query a row the search opens shows open,
            // but nothing below it is made yet.
            part.open = part.disclosable && inputs.expansion.isShown(row.id, row.autoOpen, inputs.query);
            if (part.open && nodes.madeOpen(library, held))
                addEvents(nodes, inputs, part, names, longest, sizes);
        }
        const std::lock_guard lock(gathered);
        figures.emplace(begin, std::move(sizes));
        addInto(layout.stats, stats);
        eventNames.add(names);
        below.add(longest);
    });
    if (stop.stop_requested())
        return std::nullopt;
    layout.eventNames = eventNames.texts();
    layout.belowNames = below.texts();
    layout.below = std::make_shared<BelowEvents>();

    // The libraries in the order they show.
    std::vector<int> order;
    if (inputs.groupByDrive) {
        QList<BNode> rows;
        rows.reserve(count);
        for (const Part& part : parts)
            rows.append(part.library.node);
        order = BrowserTree::groupedOrder(rows, inputs.sort);
    } else {
        order = inputs.sort.orderOf(
            count, [&](qsizetype p) -> const BNode& { return parts[size_t(p)].library.node; }, true);
    }
    EventNameRanks::shared().forgetChanged(inputs.libraries);
    rankEventNames(inputs, parts, chunks, stop);
    rankEventDetails(inputs, parts, chunks, stop);
    if (stop.stop_requested())
        return std::nullopt;

    // Each library's events in their order, on the pool; then its rows, written where they go.
    const bool textsOnly = inputs.sort.comparesTextsOnly();
    runShownInChunks(count, chunks, [&](qsizetype begin, qsizetype end) {
        RowFigures piece;
        for (qsizetype p = begin; p < end && !stop.stop_requested(); ++p)
            orderEvents(inputs, parts[size_t(p)], textsOnly, piece);
        const std::lock_guard lock(gathered);
        laidOutFigures.emplace(begin, std::move(piece));
    });
    if (stop.stop_requested())
        return std::nullopt;
    for (const std::map<qsizetype, RowFigures>* pieces : {&figures, &laidOutFigures}) {
        for (const auto& [begin, piece] : *pieces)
            layout.eventFigures.add(piece);
    }
    layout.libraries.reserve(count);
    // Filled below on this thread; its pages are made ready on the pool's.
    Prefault::forWriting(layout.libraries.constData(), size_t(count) * sizeof(Library));
    layout.librarySlot.reserve(size_t(count));
    std::vector<size_t> offsets(order.size() + 1, 0);
    for (size_t at = 0; at < order.size(); ++at)
        offsets[at + 1] = offsets[at] + size_t(parts[size_t(order[at])].rows);
    layout.slots.resize(offsets.back());
    runShownInChunks(count, chunks, [&](qsizetype begin, qsizetype end) {
        for (qsizetype at = begin; at < end; ++at)
            writeRows(parts[size_t(order[size_t(at)])], qint32(at),
                      layout.slots.data() + offsets[size_t(at)]);
    });
    for (size_t at = 0; at < order.size(); ++at) {
        Part& part = parts[size_t(order[at])];
        layout.librarySlot.push_back(qsizetype(offsets[at]));
        layout.libraries.append(std::move(part.library));
    }
    layout.libraryOf.fill(count, [&](qsizetype place) -> const QString& {
        return inputs.libraries.at(layout.libraries.at(place).index).path;
    });
    return layout;
}

void LibraryPlaces::fill(qsizetype count, const std::function<const QString&(qsizetype)>& pathOf) {
    const size_t size = openTableSize(size_t(count));
    m_entries.assign(size, Entry());
    std::vector<quint32> hashes(static_cast<size_t>(count));
    constexpr qsizetype kPerChunk = 4096;
    runShownInChunks(count, (count + kPerChunk - 1) / kPerChunk, [&](qsizetype begin, qsizetype end) {
        for (qsizetype place = begin; place < end; ++place)
            hashes[size_t(place)] = quint32(TextHash()(pathOf(place)));
    });
    const size_t mask = size - 1;
    for (qsizetype place = 0; place < count; ++place) {
        const quint32 hash = hashes[size_t(place)];
        size_t at = hash & mask;
        while (m_entries[at].place >= 0 &&
               !(m_entries[at].hash == hash && sameText(pathOf(m_entries[at].place), pathOf(place))))
            at = (at + 1) & mask;
        m_entries[at] = Entry{hash, qint32(place)};
    }
}

qint32 LibraryPlaces::find(QStringView path, const std::function<const QString&(qsizetype)>& pathOf) const {
    if (m_entries.empty())
        return -1;
    const auto hash = quint32(TextHash()(path));
    const size_t mask = m_entries.size() - 1;
    for (size_t at = hash & mask; m_entries[at].place >= 0; at = (at + 1) & mask) {
        if (m_entries[at].hash == hash && pathOf(m_entries[at].place) == path)
            return m_entries[at].place;
    }
    return -1;
}

BNode node(const TreeInputs& inputs, const Layout& layout, const Slot& below) {
    if (!holds(inputs, layout, below))
        return {};
    const std::optional<Slot> worked = settled(inputs, layout, below);
    if (!worked)
        return {};
    const Slot& slot = *worked;
    const Library& shown = layout.libraries.at(slot.library);
    if (slot.event < 0)
        return shown.node;
    const TreeNodes nodes(inputs, layout.installed);
    const LibraryInfo& library = recordOf(inputs, layout, slot);
    const EventInfo& event = library.events.at(slot.event);
    const SearchResult::Event* found = eventResult(shown, event.name);
    const bool online = shown.node.online;
    const QString eventId = BrowserRowId::event(library.path, event.name);
    switch (slot.nodeKind()) {
    case Kind::event: {
        BNode row = nodes.event(library, event, found, online);
        nodes.finishEvent(row, event, childrenOf(nodes, library.path, eventId, event, found).any());
        return row;
    }
    case Kind::project: {
        const ProjectInfo& project = event.projects.at(slot.item);
        return nodes.project(eventId, project, projectHits(found, project.name), online);
    }
    default: {
        if (!found)
            return {};
        const QList<TreeNodes::HitLine> lines = TreeNodes::hitLines(event, *found);
        if (slot.item < 0 || slot.item >= lines.size())
            return {};
        return nodes.hit(eventId, event, lines.at(slot.item), online);
    }
    }
}

QString id(const TreeInputs& inputs, const Layout& layout, const Slot& below) {
    if (!holds(inputs, layout, below))
        return {};
    const std::optional<Slot> worked = settled(inputs, layout, below);
    if (!worked)
        return {};
    const Slot& slot = *worked;
    const LibraryInfo& library = recordOf(inputs, layout, slot);
    if (slot.event < 0)
        return BrowserRowId::library(library.path);
    const EventInfo& event = library.events.at(slot.event);
    const QString eventId = BrowserRowId::event(library.path, event.name);
    switch (slot.nodeKind()) {
    case Kind::event:
        return eventId;
    case Kind::project:
        return BrowserRowId::project(eventId, event.projects.at(slot.item).name);
    default:
        return node(inputs, layout, slot).id;
    }
}

namespace {

// The key of a row, with the hit rows of the event last asked kept, since a hit row's siblings
// follow it.
class Keys {
public:
    Keys(const TreeInputs& inputs, const Layout& layout) : m_in(inputs), m_layout(layout) {}

    quint64 of(const Slot& slot) {
        if (!holds(m_in, m_layout, slot))
            return 0;
        const LibraryInfo& library = recordOf(m_in, m_layout, slot);
        size_t h = qHash(library.path, 0);
        if (slot.event < 0)
            return h;
        const EventInfo& event = library.events.at(slot.event);
        h = qHashMulti(h, event.name);
        switch (slot.nodeKind()) {
        case Kind::event:
            return h;
        case Kind::project:
            return qHashMulti(h, 1, event.projects.at(slot.item).name);
        default:
            break;
        }
        // A row below an event is followed by its place there: which record it shows is worked
        // out only for the rows the table shows, and a row kept is redrawn anyway.
        if (slot.kind == kBelowEvent)
            return qHashMulti(h, 5, slot.item);
        if (m_library != slot.library || m_event != slot.event) {
            m_library = slot.library;
            m_event = slot.event;
            const SearchResult::Event* found = eventResult(m_layout.libraries.at(slot.library), event.name);
            m_lines = found ? TreeNodes::hitLines(event, *found) : QList<TreeNodes::HitLine>();
        }
        if (slot.item < 0 || slot.item >= m_lines.size())
            return qHashMulti(h, 4, slot.item);
        const TreeNodes::HitLine& line = m_lines.at(slot.item);
        return line.isMore() || !line.text ? qHashMulti(h, 3, int(line.area))
                                           : qHashMulti(h, 2, int(line.area), *line.text);
    }

private:
    const TreeInputs& m_in;
    const Layout& m_layout;
    qint32 m_library = -1;
    qint32 m_event = -1;
    QList<TreeNodes::HitLine> m_lines;
};

std::vector<quint64> keysOf(const TreeInputs& inputs, const Layout& layout, std::stop_token stop) {
    std::vector<quint64> keys(layout.slots.size());
    constexpr qsizetype kRowsPerChunk = 8192;
    const qsizetype count = layout.size();
    runShownInChunks(count, (count + kRowsPerChunk - 1) / kRowsPerChunk, [&](qsizetype begin, qsizetype end) {
        Keys of(inputs, layout);
        for (qsizetype i = begin; i < end && !stop.stop_requested(); ++i)
            keys[size_t(i)] = of.of(layout.slots[size_t(i)]);
    });
    return keys;
}

} // namespace

quint64 key(const TreeInputs& inputs, const Layout& layout, const Slot& slot) {
    return Keys(inputs, layout).of(slot);
}

std::optional<qsizetype> Layout::rowOf(const QString& id, const TreeInputs& inputs) const {
    // The library whose path is the longest that starts the id, before a "|" or the end.
    qint32 library = -1;
    qsizetype pathEnd = -1;
    for (qsizetype cut = id.size(); cut > 0; cut = id.lastIndexOf(u'|', cut - 1)) {
        library = libraryOf.find(QStringView(id).left(cut), [&](qsizetype place) -> const QString& {
            // Read with other records than its own, a layout finds nothing rather than reading
            // past them.
            static const QString none;
            const qsizetype index = libraries.at(place).index;
            return index < inputs.libraries.size() ? inputs.libraries.at(index).path : none;
        });
        if (library >= 0) {
            pathEnd = cut;
            break;
        }
    }
    if (library < 0)
        return std::nullopt;
    const qsizetype first = librarySlot.at(size_t(library));
    if (pathEnd == id.size())
        return first;
    const qsizetype last =
        size_t(library) + 1 < librarySlot.size() ? librarySlot.at(size_t(library) + 1) : size();
    for (qsizetype at = first + 1; at < last; ++at) {
        if (BrowserLayout::id(inputs, *this, slots.at(size_t(at))) == id)
            return at;
    }
    return std::nullopt;
}

Change diff(const TreeInputs& beforeInputs, const Layout& before, const TreeInputs& afterInputs,
            const Layout& after, std::stop_token stop) {
    Change change;
    change.steps.kind = BrowserRows::Change::Kind::reset;
    // Too different to follow row by row: told before any key is made.
    const qsizetype larger = std::max(before.size(), after.size());
    if (std::abs(before.size() - after.size()) > larger / 2 + 1)
        return change;
    const std::vector<quint64> beforeKeys = keysOf(beforeInputs, before, stop);
    const std::vector<quint64> afterKeys = keysOf(afterInputs, after, stop);
    if (stop.stop_requested())
        return change;
    QHash<quint64, qsizetype> beforeAt;
    beforeAt.reserve(before.size());
    for (size_t i = 0; i < beforeKeys.size(); ++i) {
        if (beforeAt.contains(beforeKeys[i]))
            return change; // two rows the view could not tell apart
        beforeAt.insert(beforeKeys[i], qsizetype(i));
    }
    QList<qsizetype> from(after.size(), -1);
    for (size_t i = 0; i < afterKeys.size(); ++i) {
        const auto it = beforeAt.constFind(afterKeys[i]);
        if (it != beforeAt.cend())
            from[qsizetype(i)] = *it;
    }
    change.steps = BrowserRows::plan(from, before.size());
    if (change.steps.kind == BrowserRows::Change::Kind::reset)
        return change;
    if (change.steps.kind == BrowserRows::Change::Kind::splice) {
        auto kept = std::make_shared<Slots>();
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (from.at(i) >= 0)
                kept->push_back(after.slots[size_t(i)]);
        }
        change.kept = std::move(kept);
    }
    // The rows kept are redrawn whatever they show: telling which changed would mean making them.
    if (after.size() > 0)
        change.steps.changed = {{0, after.size(), 0}};
    return change;
}

} // namespace pellimor::BrowserLayout
