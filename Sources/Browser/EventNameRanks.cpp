/*
 * Keeps each library's event-name ranks in 64 mutex-guarded shards keyed by library path. An entry
 * counts as current only while it holds the very list buffer (same data pointer and size) that the
 * library record holds now. of() serves one library and ranks it on the spot when nothing current
 * is kept. prepare() ranks many unkept libraries in one pass and splits the shared ranks back per
 * library with ranksWithin. forgetChanged() drops entries whose lists moved, or everything once
 * far more are kept than listed; locks are held only around map access, never while ranking.
 */
#include "Browser/EventNameRanks.h"

#include "Support/ParallelChunks.h"
#include "Support/TextRanks.h"

#include <algorithm>
#include <numeric>

namespace pellimor {

namespace {

// Equal only when both lists point at the same buffer with the same length; the names themselves
// are never compared, which keeps a check on every layout cheap.
bool sameEvents(const QList<EventInfo>& a, const QList<EventInfo>& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

// From this many libraries not kept, prepare() ranks them together.
constexpr size_t kTogetherFrom = 64;

// The ranks among themselves of the texts whose ranks over many are overall[from..to).
void ranksWithin(const QList<int>& overall, size_t from, size_t to, std::vector<int>& ranks,
                 std::vector<int>& order) {
    const size_t count = to - from;
    order.resize(count);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return overall.at(qsizetype(from) + a) < overall.at(qsizetype(from) + b);
    });
    // The first in order keeps rank 0 from assign, and each later one moves up only when its
    // overall rank differs from the previous one's, so ties share a rank: overall [5, 2, 5, 9]
    // sorts to order [1, 0, 2, 3] and gives [1, 0, 1, 2]; an empty slice leaves both vectors
    // empty.
    ranks.assign(count, 0);
    int rank = 0;
    for (size_t i = 1; i < count; ++i) {
        if (overall.at(qsizetype(from) + order[i]) != overall.at(qsizetype(from) + order[i - 1]))
            ++rank;
        ranks[size_t(order[i])] = rank;
    }
}

} // namespace

EventNameRanks& EventNameRanks::shared() {
    // A function-local static, built once on first use even when several threads call at the same
    // time.
    static EventNameRanks ranks;
    return ranks;
}

EventNameRanks::Shard& EventNameRanks::shardOf(const QString& path) {
    // The same path always lands in the same shard, so one lock guards everything kept for a
    // library.
    return m_shards[TextHash()(path) % kShards];
}

const EventNameRanks::Ranked* EventNameRanks::keptFor(const Shard& shard, const LibraryInfo& library) {
    const auto it = shard.byPath.find(QStringView(library.path));
    return it != shard.byPath.end() && sameEvents(it->second.events, library.events) ? &it->second : nullptr;
}

void EventNameRanks::keep(const LibraryInfo& library, Ranked ranked) {
    Shard& shard = shardOf(library.path);
    const std::lock_guard lock(shard.lock);
    // Replaces whatever is kept, so when two threads rank the same library at once the later store
    // wins.
    shard.byPath.insert_or_assign(library.path, std::move(ranked));
}

void EventNameRanks::of(const LibraryInfo& library, std::vector<int>& ranks) {
    {
        const Shard& shard = shardOf(library.path);
        const std::lock_guard lock(shard.lock);
        if (const Ranked* kept = keptFor(shard, library)) {
            ranks.assign(kept->ranks.cbegin(), kept->ranks.cend());
            return;
        }
    }
    QList<QString> names;
    names.reserve(library.events.size());
    for (const EventInfo& event : library.events)
        names.append(event.name);
    const QList<int> made = TextRanks::of(names);
    ranks.assign(made.cbegin(), made.cend());
    // Stores the events list beside the ranks, so a later call finds them only while the record
    // still holds that same list.
    keep(library, Ranked{library.events, ranks});
}

void EventNameRanks::prepare(const std::vector<const LibraryInfo*>& libraries, std::stop_token stop) {
    const qsizetype count = qsizetype(libraries.size());
    // Below 64 libraries nothing is done here, and of() ranks each one alone.
    if (size_t(count) < kTogetherFrom)
        return;
    // char rather than bool: pool threads write their own elements, and std::vector<bool> packs
    // neighbours into shared words that concurrent writes would race on.
    std::vector<char> kept(size_t(count), 0);
    constexpr qsizetype kPerChunk = 1024;
    // The number of pieces is rounded up: 2500 libraries give 3 of at most 1024.
    runShownInChunks(count, (count + kPerChunk - 1) / kPerChunk, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const LibraryInfo& library = *libraries[size_t(i)];
            const Shard& shard = shardOf(library.path);
            const std::lock_guard lock(shard.lock);
            kept[size_t(i)] = keptFor(shard, library) != nullptr;
        }
    });
    std::vector<const LibraryInfo*> fresh;
    std::vector<size_t> starts; // where each fresh library's names start among `names`
    std::vector<const QString*> names;
    for (qsizetype i = 0; i < count; ++i) {
        if (kept[size_t(i)])
            continue;
        fresh.push_back(libraries[size_t(i)]);
        starts.push_back(names.size());
        for (const EventInfo& event : libraries[size_t(i)]->events)
            names.push_back(&event.name);
    }
    // Too few unkept libraries remain to be worth ranking together; of() takes them later.
    if (fresh.size() < kTogetherFrom || stop.stop_requested())
        return;
    // A closing start, so library f's names always span starts[f] up to starts[f + 1], the last
    // one included.
    starts.push_back(names.size());
    const QList<int> overall = TextRanks::ofPointed(names, stop, true);
    if (overall.size() != qsizetype(names.size()))
        return; // stopped
    const qsizetype made = qsizetype(fresh.size());
    constexpr qsizetype kPerPiece = 256;
    runShownInChunks(made, (made + kPerPiece - 1) / kPerPiece, [&](qsizetype begin, qsizetype end) {
        // Reused across the libraries of one piece, so its room is allocated once per piece.
        std::vector<int> order;
        for (qsizetype f = begin; f < end; ++f) {
            const LibraryInfo& library = *fresh[size_t(f)];
            Ranked ranked{library.events, {}};
            ranksWithin(overall, starts[size_t(f)], starts[size_t(f) + 1], ranked.ranks, order);
            keep(library, std::move(ranked));
        }
    });
}

void EventNameRanks::forgetChanged(const QList<LibraryInfo>& libraries) {
    {
        const std::lock_guard lock(m_checkedLock);
        // Same buffer and length as last time: the list is taken as unchanged and nothing is
        // scanned.
        if (libraries.constData() == m_checked && libraries.size() == m_checkedSize)
            return;
        m_checked = libraries.constData();
        m_checkedSize = libraries.size();
    }
    // With 1000 libraries listed, more than 3024 kept entries means many belong to libraries no
    // longer listed, so all are dropped instead of checked one by one.
    if (size() > 2 * libraries.size() + 1024) {
        for (Shard& shard : m_shards) {
            Map gone;
            {
                const std::lock_guard lock(shard.lock);
                // Swapped out under the lock and freed when `gone` leaves scope after the lock is
                // released, so freeing many entries never holds the shard.
                gone.swap(shard.byPath);
            }
        }
        return;
    }
    // Most libraries are unchanged: only those kept are looked at, on the pool.
    constexpr qsizetype kPerChunk = 1024;
    const qsizetype count = libraries.size();
    runShownInChunks(count, (count + kPerChunk - 1) / kPerChunk, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const LibraryInfo& library = libraries.at(i);
            Shard& shard = shardOf(library.path);
            QList<EventInfo> stale; // let go of outside the lock
            const std::lock_guard lock(shard.lock);
            const auto it = shard.byPath.find(QStringView(library.path));
            // Only entries whose list moved are erased; a library with nothing kept is left alone.
            if (it != shard.byPath.end() && !sameEvents(it->second.events, library.events)) {
                stale = std::move(it->second.events);
                shard.byPath.erase(it);
            }
        }
    });
}

qsizetype EventNameRanks::size() const {
    // Each shard is counted under its own lock in turn, so the total is not one snapshot while
    // other threads write.
    qsizetype total = 0;
    for (const Shard& shard : m_shards) {
        const std::lock_guard lock(shard.lock);
        total += qsizetype(shard.byPath.size());
    }
    return total;
}

} // namespace pellimor
