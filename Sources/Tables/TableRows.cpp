/*
 * Builds the rows of the Libraries, Events, Projects and Media Files tables from the visible
 * libraries, their per-library facts and the search result, and sorts them. perLibrary() and
 * perEvent() split the building across pool threads by chunks of libraries, then join the parts in
 * library order. Sorting turns each sorted column into a key column with keyOf() or fillKeys(),
 * and orderOf() turns the keys into a row order. Row ids are the library path, "path|event",
 * "path|event|project", or a media entry's position as a decimal. library() and focusedProject()
 * read those ids back. A stop request makes each step return early, leaving partial rows, short
 * keys or an unsorted list.
 */
#include "Tables/TableRows.h"

#include "Catalogue/Records/RowDate.h"
#include "Catalogue/Records/RowLibrary.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/VolumesRoot.h"
#include "Support/ParallelChunks.h"
#include "Support/PathText.h"
#include "Support/Prefault.h"
#include "Support/TextRanks.h"
#include "Tables/TableColumns.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <vector>

namespace pellimor::TableRows {

namespace {

// Shown when a library's version or a project's format is absent.
const QString kDash = QStringLiteral("—");
const QString kSeparator = QStringLiteral(", ");

// Null when the search result has no entry for the library at `path`.
const SearchResult::Library* libraryResult(const RowInputs& in, const QString& path) {
    const auto it = in.result.libraries.constFind(path);
    return it == in.result.libraries.cend() ? nullptr : &it.value();
}

// The areas of a project's hits, each once, in the plain text order of their raw values.
QString projectHitWords(const QList<SearchHit>& hits) {
    // `seen` drops repeated areas while `areas` keeps one of each, and the sort then orders them
    // by raw value.
    QSet<SearchArea> seen;
    QList<SearchArea> areas;
    for (const SearchHit& hit : hits) {
        if (!seen.contains(hit.area())) {
            seen.insert(hit.area());
            areas.append(hit.area());
        }
    }
    std::sort(areas.begin(), areas.end(),
              [](SearchArea a, SearchArea b) { return rawValue(a) < rawValue(b); });
    QStringList words;
    for (const SearchArea area : std::as_const(areas))
        words.append(area == SearchArea::projectName ? QStringLiteral("project name") : noun(area).one);
    return words.join(kSeparator);
}

bool hasEventNameHit(const SearchResult::Event& event) {
    return std::any_of(event.hits.cbegin(), event.hits.cend(),
                       [](const SearchHit& hit) { return hit.area() == SearchArea::eventName; });
}

// How many libraries pass between two looks at the stop token.
constexpr qsizetype kStopEvery = 64;
// From this many rows a table's keys are made on several threads.
constexpr qsizetype kParallelRows = 20000;

// Fills a key column from the rows by the sort value a column declares.
template <typename Row>
KeyColumn keyOf(const QList<Row>& rows, const SortValue<Row>& value, std::stop_token stop) {
    // Exactly one of the text, real and whole values is used, tried in that order. Text values
    // become whole-number ranks.
    KeyColumn key;
    if (value.text) {
        // Rows share their texts (a library's name on each of its events): the texts are
        // ranked where they lie, each distinct one collated once, on several threads for a
        // large table, which is built on a worker.
        std::vector<const QString*> texts(size_t(rows.size()));
        for (qsizetype i = 0; i < rows.size(); ++i)
            texts[size_t(i)] = &value.text(rows.at(i));
        const QList<int> ranks = TextRanks::ofPointed(texts, stop, rows.size() >= kParallelRows);
        // A ranking stopped part way through comes back shorter than the rows, so it is not used.
        if (ranks.size() == rows.size())
            key.whole.assign(ranks.cbegin(), ranks.cend());
    } else if (value.real) {
        key.real.reserve(size_t(rows.size()));
        for (const Row& row : rows)
            key.real.push_back(value.real(row));
    } else if (value.whole) {
        key.whole.reserve(size_t(rows.size()));
        for (const Row& row : rows)
            key.whole.push_back(value.whole(row));
    }
    // A ranking cut short by `stop` leaves the key short; so does a column without a value.
    if (key.whole.size() != size_t(rows.size()) && key.real.size() != size_t(rows.size()))
        key.whole.assign(size_t(rows.size()), 0);
    return key;
}

// Sorts `rows` stably by the sort values their columns declare for each field of the order.
template <typename Row, typename Field>
void sortByKeys(QList<Row>& rows, const SortOrder<Field>& sort, std::stop_token stop) {
    // An empty order or fewer than two rows leaves the list as it is.
    if (sort.isEmpty() || rows.size() < 2)
        return;
    SortKeys keys;
    QList<std::pair<qsizetype, bool>> by;
    for (const SortKey<Field>& key : sort) {
        // A field with no sorting column still gets an all-zero key, so the positions in `by` stay
        // aligned with `keys`.
        const ColumnDecl<Row>* column = TableColumns::sortingBy<Row>(static_cast<int>(key.field));
        by.append({qsizetype(keys.size()), key.ascending});
        keys.push_back(column ? keyOf(rows, column->sortValue, stop) : keyOf(rows, SortValue<Row>{}, stop));
        // A stop leaves `rows` in build order, unsorted.
        if (stop.stop_requested())
            return;
    }
    // A count of -1 asks for the whole order rather than the first rows.
    const std::vector<quint32> order = orderOf(keys, by, -1, stop);
    if (stop.stop_requested())
        return;
    QList<Row> sorted;
    sorted.reserve(rows.size());
    // Moves each row into its sorted place. `rows` is left holding moved-from values until it is
    // replaced.
    for (const quint32 i : order)
        sorted.append(std::move(rows[i]));
    rows = std::move(sorted);
}

// A decimal integer with an optional sign and nothing else; none when it does not fit.
std::optional<qint64> decimal(const QString& text) {
    // Accepts "-12" as -12 and "+7" as 7. It refuses "", "+", "1.5" and " 3".
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // This is value*10 + digit <= max, rearranged so that nothing overflows. A larger value
        // returns none.
        if (value > (std::numeric_limits<qint64>::max() - (c - u'0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

// The library whose path starts `id` (followed by "|" or the end) — see library().
const LibraryInfo* resolve(const QString& id, Mode mode, const Catalog& catalog) {
    using RowLibrary::Remainder;
    // Events ids carry an event name after the path, and Projects ids carry an event and a
    // project. Other modes let anything follow.
    const Remainder remainder = mode == Mode::events     ? Remainder::eventName
                                : mode == Mode::projects ? Remainder::eventAndProject
                                                         : Remainder::anything;
    return RowLibrary::find(catalog.libraries(), id, remainder);
}

// An exact path match, and the first library in catalog order wins.
const LibraryInfo* libraryAt(const Catalog& catalog, const QString& path) {
    for (const LibraryInfo& library : catalog.libraries()) {
        if (library.path == path)
            return &library;
    }
    return nullptr;
}

// The rows each visible library gives, in library order: on several threads of the work pool
// for many libraries. `each(i, rows)` appends library i's rows; it may run on any thread.
// `rowsOf(i)`, where given, is how many rows library i gives: each piece's rows then get their
// room at once rather than being moved each time their list grows.
template <typename Row, typename Each>
QList<Row> perLibrary(qsizetype libraries, std::stop_token stop, const Each& each,
                      const std::function<qsizetype(qsizetype)>& rowsOf = {}) {
    // From 1000 libraries (kParallelRows / 20), the work is cut into chunks of 256: 1000 libraries
    // give 4 chunks, while 999 give one chunk holding them all.
    constexpr qsizetype kPerChunk = 256;
    const qsizetype chunks = libraries >= kParallelRows / 20 ? (libraries + kPerChunk - 1) / kPerChunk : 1;
    std::vector<QList<Row>> parts(static_cast<size_t>(chunks));
    const auto work = [&](qsizetype begin, qsizetype end) {
        for (qsizetype chunk = begin; chunk < end; ++chunk) {
            // With one chunk, the single chunk spans every library.
            const qsizetype last = chunks == 1 ? libraries : std::min(libraries, (chunk + 1) * kPerChunk);
            // Counting each chunk's rows first lets its list be sized once.
            if (rowsOf) {
                qsizetype rows = 0;
                for (qsizetype i = chunks == 1 ? 0 : chunk * kPerChunk; i < last; ++i)
                    rows += rowsOf(i);
                parts[size_t(chunk)].reserve(rows);
            }
            for (qsizetype i = chunks == 1 ? 0 : chunk * kPerChunk; i < last; ++i) {
                // The stop token is looked at every 64 libraries. A stop ends this worker's whole
                // range, and the rows already appended stay.
                if (i % kStopEvery == 0 && stop.stop_requested())
                    return;
                each(i, parts[size_t(chunk)]);
            }
        }
    };
    // A single chunk runs on the calling thread, with no pool.
    if (chunks == 1)
        work(0, 1);
    else
        runInChunks(chunks, chunks, work);
    // The single part is handed back whole, with no copy or merge.
    if (chunks == 1)
        return std::move(parts.front());
    qsizetype total = 0;
    for (const QList<Row>& part : parts)
        total += part.size();
    QList<Row> rows;
    rows.reserve(total);
    // Filled here, on one thread; its pages are made ready on the pool's.
    Prefault::forWriting(rows.constData(), size_t(total) * sizeof(Row));
    // Parts are joined in chunk order, which keeps library order. Each part is emptied as soon as
    // its rows move, freeing it early.
    for (QList<Row>& part : parts) {
        for (Row& row : part)
            rows.append(std::move(row));
        part = {};
    }
    return rows;
}

// A visible library the search lets through, as the rows made under its events see it.
struct ListedLibrary {
    // A reference into the visible list, so a ListedLibrary must not outlive it.
    const LibraryInfo& info;
    bool online = false;
    qint64 size = 0;                               // its total size
    const SearchResult::Library* result = nullptr; // its search result; null without a search

    // Why a row under it matches the search: `own`, the words of the row's own hits, else the
    // library's reasons when the library has hits of its own; none when the row does not
    // match. Empty without a search.
    std::optional<QString> matched(std::optional<QString> own) const {
        // Without a search every row matches, with empty reasons.
        if (!result)
            return QString();
        if (own)
            return own;
        if (!result->hits.isEmpty())
            return result->reasons().join(kSeparator);
        return std::nullopt;
    }
};

// The rows made per event (an event's row, or its projects' rows), in library order and each
// library's event order: `each(library, event, eventResult, rows)` appends them, `eventResult`
// being the event's own search result, null without one. Libraries without a search result of
// their own give no rows while a search is active. Any thread.
// `rowsOf(library)`, where given, is how many rows a library gives without a search (a search
// lets fewer through, and their room is not given ahead).
template <typename Row, typename Each>
QList<Row> perEvent(const RowInputs& in, const QList<LibraryFacts>& facts, std::stop_token stop,
                    const Each& each, qsizetype (*rowsOf)(const LibraryInfo&) = nullptr) {
    const bool active = in.query.isActive();
    std::function<qsizetype(qsizetype)> rowsAt;
    // Row counts are given ahead only without a search, when every row of a library appears.
    if (rowsOf && !active)
        rowsAt = [&](qsizetype i) { return rowsOf(in.visible.at(i)); };
    return perLibrary<Row>(
        in.visible.size(), stop,
        [&](qsizetype i, QList<Row>& rows) {
            const LibraryInfo& info = in.visible.at(i);
            const SearchResult::Library* result = active ? libraryResult(in, info.path) : nullptr;
            // While a search is active, a library without a result of its own is skipped whole.
            if (active && !result)
                return;
            // `facts` is indexed like `in.visible`, so it needs an entry for each visible library.
            const ListedLibrary library{info, facts.at(i).online, info.totalSize(), result};
            for (const EventInfo& event : info.events) {
                const SearchResult::Event* eventResult = nullptr;
                if (result) {
                    // An event's search result is found by event name.
                    const auto it = result->events.constFind(event.name);
                    if (it != result->events.cend())
                        eventResult = &it.value();
                }
                each(library, event, eventResult, rows);
            }
        },
        rowsAt);
}

} // namespace

QDateTime distantPast() {
    return RowDate::distantPast();
}

QDateTime pick(const std::optional<QDateTime>& created, const std::optional<QDateTime>& modified,
               const QString& dateMode) {
    return RowDate::pick(created, modified, dateMode);
}

// A library with no identifier counts as one copy, as does an identifier missing from `counts`.
qint64 copies(const LibraryInfo& library, const QHash<QString, qint64>& counts) {
    if (!library.libraryIdentifier)
        return 1;
    return counts.value(*library.libraryIdentifier, 1);
}

// Without `all`, only the online state is filled. With it, the update status, plugin counts,
// online state and copies are all filled. An empty `copyCounts` gives every library one copy.
QList<LibraryFacts> facts(Catalog& catalog, const QList<LibraryInfo>& visible, bool all,
                          const CopyCounts& copyCounts) {
    if (!all)
        return onlineFacts(catalog, visible);
    QList<LibraryFacts> list = catalogueFacts(catalog, visible);
    const QHash<QString, qint64> counts = copyCounts ? copyCounts() : QHash<QString, qint64>();
    for (qsizetype i = 0; i < visible.size(); ++i) {
        list[i].online = catalog.isOnline(visible.at(i));
        list[i].copies = copies(visible.at(i), counts);
    }
    return list;
}

QList<LibraryFacts> onlineFacts(const Catalog& catalog, const QList<LibraryInfo>& visible) {
    QList<LibraryFacts> list;
    list.reserve(visible.size());
    for (const LibraryInfo& library : visible) {
        LibraryFacts facts;
        facts.online = catalog.isOnline(library);
        list.append(facts);
    }
    return list;
}

QList<LibraryFacts> catalogueFacts(Catalog& catalog, const QList<LibraryInfo>& visible) {
    QList<LibraryFacts> list;
    list.reserve(visible.size());
    for (const LibraryInfo& library : visible) {
        LibraryFacts facts;
        facts.update = catalog.updateStatus(library);
        const Catalog::PluginStats stats = catalog.pluginStats(library);
        facts.missingPlugins = stats.missing;
        facts.partialPlugins = stats.partial;
        list.append(facts);
    }
    return list;
}

void fillIn(QList<LibraryFacts>& facts, const QList<LibraryInfo>& visible, const QSet<QString>& mounted,
            const CopyCounts& copyCounts, std::stop_token stop) {
    // Resizing gives each visible library a slot before the workers write to it.
    facts.resize(visible.size());
    // Whether a library is there asks its disk: tens of thousands of libraries are asked about
    // on the pool's threads at once.
    LibraryFacts* const out = facts.data();
    const QString root = VolumesRoot::root();
    // Cut into pieces of 64 libraries: 130 libraries make 3 pieces. A piece started after a stop
    // request asks nothing and leaves its slots as they were.
    runShownInChunks(visible.size(), (visible.size() + kStopEvery - 1) / kStopEvery,
                     [&](qsizetype begin, qsizetype end) {
                         if (stop.stop_requested())
                             return;
                         for (qsizetype i = begin; i < end; ++i)
                             out[i].online = Catalog::isOnline(visible.at(i), mounted, root);
                     });
    // After a stop, or without a callable, the copy counts are left as they were.
    if (!copyCounts || stop.stop_requested())
        return;
    const QHash<QString, qint64> counts = copyCounts();
    for (qsizetype i = 0; i < visible.size(); ++i)
        out[i].copies = copies(visible.at(i), counts);
}

// Only the Libraries table uses the full facts. Events, Projects and Media use the online state
// alone.
QList<LibraryRow> libraryRows(Catalog& catalog, const RowInputs& in, const SortOrder<LibraryField>& sort,
                              const CopyCounts& copyCounts) {
    return libraryRows(in, facts(catalog, in.visible, true, copyCounts), sort);
}

QList<EventRow> eventRows(const Catalog& catalog, const RowInputs& in, const SortOrder<EventField>& sort) {
    return eventRows(in, onlineFacts(catalog, in.visible), sort);
}

QList<ProjectRow> projectRows(const Catalog& catalog, const RowInputs& in,
                              const SortOrder<ProjectField>& sort) {
    return projectRows(in, onlineFacts(catalog, in.visible), sort);
}

QList<MediaRow> mediaRows(const Catalog& catalog, const RowInputs& in, const SortOrder<MediaField>& sort) {
    return mediaRows(catalog.media(), in, onlineFacts(catalog, in.visible), sort);
}

// Builds, then sorts, under one stop token.
QList<LibraryRow> libraryRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                              const SortOrder<LibraryField>& sort, std::stop_token stop) {
    QList<LibraryRow> rows = unsortedLibraryRows(in, facts, stop);
    sortRows(rows, sort, stop);
    return rows;
}

QList<LibraryRow> unsortedLibraryRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                                      std::stop_token stop) {
    const bool active = in.query.isActive();
    return perLibrary<LibraryRow>(in.visible.size(), stop, [&](qsizetype i, QList<LibraryRow>& rows) {
        const LibraryInfo& library = in.visible.at(i);
        const LibraryFacts& known = facts.at(i);
        const SearchResult::Library* result = libraryResult(in, library.path);
        // While a search is active, a library the search did not let through gives no row.
        if (active && !result)
            return;
        LibraryRow row;
        row.id = library.path;
        row.name = library.name;
        row.drive = library.volumeName;
        row.online = known.online;
        row.size = library.totalSize();
        row.events = library.events.size();
        row.projects = library.projectCount();
        // Media files and broken links are summed over the library's events.
        for (const EventInfo& event : library.events) {
            row.mediaFiles += event.mediaFileCount;
            row.brokenLinks += event.brokenLinkCount;
        }
        row.reclaimable = library.clearableSize();
        row.modified = pick(library.created, library.modified, in.dateMode);
        row.fcp = library.fcpVersion.value_or(kDash);
        row.copies = known.copies;
        row.update = known.update;
        row.path = library.path;
        // Without a search result the reasons are empty.
        row.matched = result ? result->reasons().join(kSeparator) : QString();
        row.missingPlugins = known.missingPlugins;
        row.partialPlugins = known.partialPlugins;
        rows.append(std::move(row));
    });
}

QList<EventRow> eventRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                          const SortOrder<EventField>& sort, std::stop_token stop) {
    QList<EventRow> rows = unsortedEventRows(in, facts, stop);
    sortRows(rows, sort, stop);
    return rows;
}

QList<EventRow> unsortedEventRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                                  std::stop_token stop) {
    const auto addEvent = [&](const ListedLibrary& library, const EventInfo& event,
                              const SearchResult::Event* eventResult, QList<EventRow>& rows) {
        std::optional<QString> own;
        if (eventResult)
            own = eventResult->reasons().join(kSeparator);
        // Matches on the event's own reasons, else on the library's own hits, else it is dropped.
        const std::optional<QString> matched = library.matched(std::move(own));
        if (!matched)
            return;
        EventRow row;
        // The id "path|event" is what resolve() reads back in Events mode.
        row.id = library.info.path + u'|' + event.name;
        row.libraryID = library.info.path;
        row.event = event.name;
        row.library = library.info.name;
        row.drive = library.info.volumeName;
        row.online = library.online;
        row.size = event.totalSize();
        row.original = event.originalSize;
        row.reclaimable = event.clearableSize();
        row.mediaFiles = event.mediaFileCount;
        row.projects = event.projects.size();
        row.modified = pick(event.created, event.modified, in.dateMode);
        row.matched = *matched;
        rows.append(std::move(row));
    };
    return perEvent<EventRow>(in, facts, stop, addEvent,
                              [](const LibraryInfo& library) { return library.events.size(); });
}

QList<ProjectRow> projectRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                              const SortOrder<ProjectField>& sort, std::stop_token stop) {
    QList<ProjectRow> rows = unsortedProjectRows(in, facts, stop);
    sortRows(rows, sort, stop);
    return rows;
}

QList<ProjectRow> unsortedProjectRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                                      std::stop_token stop) {
    const auto addProjects = [&](const ListedLibrary& library, const EventInfo& event,
                                 const SearchResult::Event* eventResult, QList<ProjectRow>& rows) {
        for (const ProjectInfo& project : event.projects) {
            std::optional<QString> own;
            // A project's own hits name their areas. Failing that, a hit on its event's name is
            // the reason. Otherwise `own` stays empty, and the library's hits decide.
            if (eventResult) {
                const auto hits = eventResult->projects.constFind(project.name);
                if (hits != eventResult->projects.cend())
                    own = projectHitWords(*hits);
                else if (hasEventNameHit(*eventResult))
                    own = QStringLiteral("event name");
            }
            const std::optional<QString> matched = library.matched(std::move(own));
            if (!matched)
                continue;
            ProjectRow row;
            // The id "path|event|project" is what focusedProject() splits.
            row.id = library.info.path + u'|' + event.name + u'|' + project.name;
            row.libraryID = library.info.path;
            row.project = project.name;
            row.event = event.name;
            row.library = library.info.name;
            row.drive = library.info.volumeName;
            row.online = library.online;
            // A project with no duration shows 0.
            row.duration = project.duration.value_or(0);
            row.format = project.format.value_or(kDash);
            row.modified = pick(project.created, project.modified, in.dateMode);
            row.eventSize = event.totalSize();
            row.librarySize = library.size;
            row.clips = project.clipCount;
            row.path = library.info.path;
            row.matched = *matched;
            rows.append(std::move(row));
        }
    };
    return perEvent<ProjectRow>(in, facts, stop, addProjects,
                                [](const LibraryInfo& library) { return qsizetype(library.projectCount()); });
}

QList<MediaRow> mediaRows(const QList<Catalog::MediaEntry2>& media, const RowInputs& in,
                          const QList<LibraryFacts>& facts, const SortOrder<MediaField>& sort,
                          std::stop_token stop) {
    QList<MediaRow> rows = unsortedMediaRows(media, in, facts, stop);
    sortRows(rows, sort, stop);
    return rows;
}

QList<MediaRow> unsortedMediaRows(const QList<Catalog::MediaEntry2>& media, const RowInputs& in,
                                  const QList<LibraryFacts>& facts, std::stop_token stop) {
    QList<MediaRow> rows;
    // Media rows exist only while a search is active. Without one the table is empty.
    if (!in.query.isActive())
        return rows;
    QHash<QString, qsizetype> byPath;
    for (qsizetype i = 0; i < in.visible.size(); ++i)
        byPath.insert(in.visible.at(i).path, i);
    // Stops at kMediaRowCap rows. The stop token is looked at every 4096 entries, and a stop
    // returns the rows found so far.
    for (qsizetype i = 0; i < media.size() && rows.size() < kMediaRowCap; ++i) {
        if (i % (kStopEvery * 64) == 0 && stop.stop_requested())
            return rows;
        const Catalog::MediaEntry2& item = media.at(i);
        const auto found = byPath.constFind(item.libraryID);
        // An entry is skipped when its library is not visible, or when its name fails the query.
        if (found == byPath.cend() || !in.query.allIn(item.entry.name))
            continue;
        const LibraryInfo& library = in.visible.at(*found);
        MediaRow row;
        // The id is the entry's position in the catalog's media list, which library() decodes with
        // decimal().
        row.id = QString::number(i);
        row.libraryID = library.path;
        row.file = item.entry.name;
        row.event = item.entry.event;
        row.library = library.name;
        row.drive = library.volumeName;
        row.online = facts.at(*found).online;
        row.size = item.entry.size;
        row.ext = PathText::extension(item.entry.name).toLower();
        rows.append(std::move(row));
    }
    return rows;
}

// Counts before any search filter: every library, event or project of the visible libraries, or
// `mediaEntries` in Media mode. Any other mode gives 0.
qsizetype estimate(Mode mode, const QList<LibraryInfo>& visible, qsizetype mediaEntries) {
    switch (mode) {
    case Mode::libraries:
        return visible.size();
    case Mode::events: {
        qsizetype events = 0;
        for (const LibraryInfo& library : visible)
            events += library.events.size();
        return events;
    }
    case Mode::projects: {
        qsizetype projects = 0;
        for (const LibraryInfo& library : visible) {
            for (const EventInfo& event : library.events)
                projects += event.projects.size();
        }
        return projects;
    }
    case Mode::media:
        return mediaEntries;
    default:
        return 0;
    }
}

// Each table's overload sorts through the same template.
void sortRows(QList<LibraryRow>& rows, const SortOrder<LibraryField>& sort, std::stop_token stop) {
    sortByKeys(rows, sort, stop);
}

void sortRows(QList<EventRow>& rows, const SortOrder<EventField>& sort, std::stop_token stop) {
    sortByKeys(rows, sort, stop);
}

void sortRows(QList<ProjectRow>& rows, const SortOrder<ProjectField>& sort, std::stop_token stop) {
    sortByKeys(rows, sort, stop);
}

void sortRows(QList<MediaRow>& rows, const SortOrder<MediaField>& sort, std::stop_token stop) {
    sortByKeys(rows, sort, stop);
}

// `keys` holds one slot per declared column, indexed by column. A key already made for this many
// rows is kept, so an earlier sort's keys are reused. Out-of-range columns are skipped. A stop
// keeps the keys made before it.
template <typename Row>
void fillKeys(const QList<Row>& rows, SortKeys& keys, const QList<std::pair<qsizetype, bool>>& by,
              std::stop_token stop) {
    const QList<ColumnDecl<Row>>& columns = TableColumns::declared<Row>();
    keys.resize(size_t(columns.size()));
    for (const auto& [column, ascending] : by) {
        Q_UNUSED(ascending);
        if (column < 0 || column >= columns.size() || isMade(keys[size_t(column)], rows.size()))
            continue;
        KeyColumn made = keyOf(rows, columns.at(column).sortValue, stop);
        if (stop.stop_requested())
            return;
        keys[size_t(column)] = std::move(made);
    }
}

// A stop gives an empty set of keys instead of a partial one.
template <typename Row>
SortKeys keysOf(const QList<Row>& rows, const QList<std::pair<qsizetype, bool>>& by, std::stop_token stop) {
    SortKeys keys;
    fillKeys(rows, keys, by, stop);
    if (stop.stop_requested())
        return {};
    return keys;
}

// Instantiated for the four row types.
template SortKeys keysOf(const QList<LibraryRow>&, const QList<std::pair<qsizetype, bool>>&, std::stop_token);
template SortKeys keysOf(const QList<EventRow>&, const QList<std::pair<qsizetype, bool>>&, std::stop_token);
template SortKeys keysOf(const QList<ProjectRow>&, const QList<std::pair<qsizetype, bool>>&, std::stop_token);
template SortKeys keysOf(const QList<MediaRow>&, const QList<std::pair<qsizetype, bool>>&, std::stop_token);
template void fillKeys(const QList<LibraryRow>&, SortKeys&, const QList<std::pair<qsizetype, bool>>&,
                       std::stop_token);
template void fillKeys(const QList<EventRow>&, SortKeys&, const QList<std::pair<qsizetype, bool>>&,
                       std::stop_token);
template void fillKeys(const QList<ProjectRow>&, SortKeys&, const QList<std::pair<qsizetype, bool>>&,
                       std::stop_token);
template void fillKeys(const QList<MediaRow>&, SortKeys&, const QList<std::pair<qsizetype, bool>>&,
                       std::stop_token);

// Maps each sort field to the first declared column whose sort key equals it. A field that no
// column declares is dropped.
template <typename Row>
QList<std::pair<qsizetype, bool>> keyColumns(const QList<std::pair<int, bool>>& sort) {
    const QList<ColumnDecl<Row>>& columns = TableColumns::declared<Row>();
    QList<std::pair<qsizetype, bool>> by;
    for (const auto& [field, ascending] : sort) {
        for (qsizetype column = 0; column < columns.size(); ++column) {
            if (columns.at(column).column.sortKey == field) {
                by.append({column, ascending});
                break;
            }
        }
    }
    return by;
}

template QList<std::pair<qsizetype, bool>> keyColumns<LibraryRow>(const QList<std::pair<int, bool>>&);
template QList<std::pair<qsizetype, bool>> keyColumns<EventRow>(const QList<std::pair<int, bool>>&);
template QList<std::pair<qsizetype, bool>> keyColumns<ProjectRow>(const QList<std::pair<int, bool>>&);
template QList<std::pair<qsizetype, bool>> keyColumns<MediaRow>(const QList<std::pair<int, bool>>&);

// A key counts only when one of its vectors covers every row, which excludes keys cut short by a
// stop.
bool isMade(const KeyColumn& key, qsizetype rows) {
    return key.whole.size() == size_t(rows) || key.real.size() == size_t(rows);
}

// From this many rows a whole order is sorted on several threads: a click on a header of a
// table of a million rows sorts them.
constexpr size_t kSortedInPiecesFrom = 65536;

// The row count is the longest key, and the order starts as the identity. Only keys that cover
// every row are used. `before` breaks ties by index, so equal rows keep their build order.
std::vector<quint32> orderOf(const SortKeys& keys, const QList<std::pair<qsizetype, bool>>& by,
                             qsizetype count, std::stop_token stop) {
    size_t rows = 0;
    for (const KeyColumn& key : keys)
        rows = std::max({rows, key.whole.size(), key.real.size()});
    // A million rows' order and pairs are tens of megabytes: faulted in on the pool first.
    std::vector<quint32> order = Prefault::madeVector<quint32>(rows);
    std::iota(order.begin(), order.end(), quint32(0));
    struct Used {
        const KeyColumn* key;
        bool ascending;
    };
    std::vector<Used> used;
    for (const auto& [column, ascending] : by) {
        if (column >= 0 && size_t(column) < keys.size() && isMade(keys[size_t(column)], qsizetype(rows)))
            used.push_back({&keys[size_t(column)], ascending});
    }
    // Rows that compare the same keep their build order, so the order is the same however the
    // sort is cut up or stopped.
    const auto before = [&](quint32 a, quint32 b) {
        for (const Used& key : used) {
            const int c = key.key->compare(a, b);
            if (c != 0)
                return key.ascending ? c < 0 : c > 0;
        }
        return a < b;
    };
    // With no usable key, fewer than two rows, or a stop, the order stays the identity. It is cut
    // to `count` when that is smaller.
    if (used.empty() || rows < 2 || stop.stop_requested()) {
        if (count >= 0 && size_t(count) < order.size())
            order.resize(size_t(count));
        return order;
    }
    // A count asks only for the first `count` rows in order.
    if (count >= 0 && size_t(count) < order.size()) {
        std::partial_sort(order.begin(), order.begin() + count, order.end(), before);
        order.resize(size_t(count));
    } else if (used.size() == 1 && used.front().key->real.empty()) {
        // One whole-number key, the common case (a click on a header): pairs sort faster than
        // indirect comparisons.
        const std::vector<qint64>& whole = used.front().key->whole;
        const bool ascending = used.front().ascending;
        std::vector<std::pair<qint64, quint32>> pairs =
            Prefault::madeVector<std::pair<qint64, quint32>>(rows);
        // Descending stores ~x, which is -x-1. That reverses the order for every qint64 without
        // overflow: 3 becomes -4 and 5 becomes -6, so 5 sorts first. Pairs with equal keys order
        // by index, as `before` does.
        for (quint32 i = 0; i < rows; ++i)
            pairs[i] = {ascending ? whole[i] : ~whole[i], i};
        if (rows >= kSortedInPiecesFrom)
            sortInPieces(pairs, std::less<>());
        else
            std::sort(pairs.begin(), pairs.end());
        for (size_t i = 0; i < rows; ++i)
            order[i] = pairs[i].second;
    } else if (rows >= kSortedInPiecesFrom) {
        sortInPieces(order, before);
    } else {
        std::sort(order.begin(), order.end(), before);
    }
    return order;
}

// No row gives none. In Libraries mode the id is a library path, matched exactly.
std::optional<LibraryInfo> library(const std::optional<QString>& row, Mode mode, const Catalog& catalog) {
    if (!row)
        return std::nullopt;
    const QString& id = *row;
    if (mode == Mode::libraries) {
        const LibraryInfo* found = libraryAt(catalog, id);
        return found ? std::optional<LibraryInfo>(*found) : std::nullopt;
    }
    // In Media mode a decimal id is a position in the catalog's media list. An out-of-range
    // position gives none, and an id that is not a decimal falls through to resolve().
    if (mode == Mode::media && !id.isEmpty()) {
        if (const std::optional<qint64> position = decimal(id)) {
            const QList<Catalog::MediaEntry2>& media = catalog.media();
            if (*position < 0 || *position >= media.size())
                return std::nullopt;
            const LibraryInfo* found = libraryAt(catalog, media.at(*position).libraryID);
            return found ? std::optional<LibraryInfo>(*found) : std::nullopt;
        }
    }
    const LibraryInfo* found = resolve(id, mode, catalog);
    return found ? std::optional<LibraryInfo>(*found) : std::nullopt;
}

// Splits a Projects id after its library's path. For "/a|E|P" that is remainder "E|P", event "E"
// and project "P". Other modes, or ids that are just the path, give none.
std::optional<ProjectFocus> focusedProject(const std::optional<QString>& row, Mode mode,
                                           const Catalog& catalog) {
    if (!row || mode != Mode::projects)
        return std::nullopt;
    const LibraryInfo* found = resolve(*row, mode, catalog);
    if (!found || row->size() == found->path.size())
        return std::nullopt;
    const QStringView remainder = QStringView(*row).mid(found->path.size() + 1);
    for (const EventInfo& event : found->events) {
        // The remainder must be longer than the event name, begin with it, and have "|" right
        // after it. The first event in library order that fits is used.
        if (remainder.size() <= event.name.size() || !remainder.startsWith(event.name) ||
            remainder.at(event.name.size()) != u'|')
            continue;
        const QStringView project = remainder.mid(event.name.size() + 1);
        for (const ProjectInfo& candidate : event.projects) {
            // The project name must match exactly. Otherwise the next fitting event is tried.
            if (candidate.name == project)
                return ProjectFocus{event.name, candidate.name};
        }
    }
    return std::nullopt;
}

} // namespace pellimor::TableRows
