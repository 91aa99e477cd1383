#pragma once

#include "Catalogue/Records/LibraryInfo.h"
#include "Support/TextHash.h"

#include <QList>
#include <QString>
#include <array>
#include <mutex>
#include <stop_token>
#include <unordered_map>
#include <vector>

namespace pellimor {

// Each library's events ranked by name among themselves (TextRanks), kept from one layout of the
// browser to the next: every search and every expansion lays the same libraries out again, and
// ranking them hashed every event's name and collated every distinct one each time.
//
// A library's ranks hold the list of events they were made from, shared with its record: a
// list held can be neither freed nor changed where it lies, so a record whose events lie at
// the same place holds the same names. A record whose events moved (read again, renamed) is
// ranked again. Any thread.
class EventNameRanks {
public:
    // The one the browser's layouts share.
    static EventNameRanks& shared();

    // The rank of each of `library`'s events, in the record's order: equal ranks for names the
    // comparison calls the same, and among its siblings a name sorts before another exactly when
    // its rank is lower. Made now when not kept, or no longer the record's. Into `ranks`, whose
    // room is used again from one library to the next.
    void of(const LibraryInfo& library, std::vector<int>& ranks);

    // Ranks those of `libraries` not kept, all together: each distinct name is collated once
    // over all of them, and each library's ranks follow from those. Ranked one library at a
    // time, the first layout of tens of thousands of libraries collated at every comparison.
    // Few are left to of(). Keys on several threads of the work pool while the caller waits.
    void prepare(const std::vector<const LibraryInfo*>& libraries, std::stop_token stop = {});

    // Lets go of the ranks of libraries whose events are no longer the ones ranked, and of all
    // of them once far more are kept than `libraries` holds (libraries gone from the list). A
    // list looked over last time is not looked over again: every layout passes the list the
    // catalogue holds, and most of them an unchanged one.
    void forgetChanged(const QList<LibraryInfo>& libraries);

    // Libraries whose ranks are kept.
    qsizetype size() const;

private:
    struct Ranked {
        QList<EventInfo> events; // what was ranked, shared with the record
        std::vector<int> ranks;
    };
    using Map = std::unordered_map<QString, Ranked, TextHash, TextEqual>;
    // Libraries spread over several locks by their path, so the pool's threads rarely meet.
    static constexpr size_t kShards = 64;
    struct Shard {
        mutable std::mutex lock;
        Map byPath;
    };
    Shard& shardOf(const QString& path);
    // The ranks kept for `library` while they are still of its events; null otherwise. Under
    // the shard's lock.
    static const Ranked* keptFor(const Shard& shard, const LibraryInfo& library);
    // Keeps `ranked` as `library`'s, in place of what was kept.
    void keep(const LibraryInfo& library, Ranked ranked);

    std::array<Shard, kShards> m_shards;
    // The list last looked over, told by where its records lie. Never read through: only a
    // hint, whose only cost when wrong is ranks let go of later.
    std::mutex m_checkedLock;
    const LibraryInfo* m_checked = nullptr;
    qsizetype m_checkedSize = -1;
};

} // namespace pellimor
