#include "Browser/EventNameRanks.h"

#include "Support/ParallelChunks.h"
#include "Support/TextRanks.h"

namespace pellimor {

namespace {

bool sameEvents(const QList<EventInfo>& a, const QList<EventInfo>& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

EventNameRanks& EventNameRanks::shared() {
    static EventNameRanks ranks;
    return ranks;
}

EventNameRanks::Shard& EventNameRanks::shardOf(const QString& path) {
    return m_shards[TextHash()(path) % kShards];
}

void EventNameRanks::of(const LibraryInfo& library, std::vector<int>& ranks) {
    Shard& shard = shardOf(library.path);
    {
        const std::lock_guard lock(shard.lock);
        const auto it = shard.byPath.find(QStringView(library.path));
        if (it != shard.byPath.end() && sameEvents(it->second.events, library.events)) {
            ranks.assign(it->second.ranks.cbegin(), it->second.ranks.cend());
            return;
        }
    }
    QList<QString> names;
    names.reserve(library.events.size());
    for (const EventInfo& event : library.events)
        names.append(event.name);
    const QList<int> made = TextRanks::of(names);
    ranks.assign(made.cbegin(), made.cend());
    Ranked ranked{library.events, ranks};
    const std::lock_guard lock(shard.lock);
    shard.byPath.insert_or_assign(library.path, std::move(ranked));
}

void EventNameRanks::forgetChanged(const QList<LibraryInfo>& libraries) {
    {
        const std::lock_guard lock(m_checkedLock);
        if (libraries.constData() == m_checked && libraries.size() == m_checkedSize)
            return;
        m_checked = libraries.constData();
        m_checkedSize = libraries.size();
    }
    if (size() > 2 * libraries.size() + 1024) {
        for (Shard& shard : m_shards) {
            Map gone;
            {
                const std::lock_guard lock(shard.lock);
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
            if (it != shard.byPath.end() && !sameEvents(it->second.events, library.events)) {
                stale = std::move(it->second.events);
                shard.byPath.erase(it);
            }
        }
    });
}

qsizetype EventNameRanks::size() const {
    qsizetype total = 0;
    for (const Shard& shard : m_shards) {
        const std::lock_guard lock(shard.lock);
        total += qsizetype(shard.byPath.size());
    }
    return total;
}

} // namespace pellimor
