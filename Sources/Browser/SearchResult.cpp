#include "Browser/SearchResult.h"

#include "Support/ParallelChunks.h"
#include "Support/WorkPool.h"

#include <array>
#include <atomic>
#include <vector>

namespace pellimor {

namespace {

// Hits per area, by the area's raw value: a broad search counts millions of hits.
using AreaCounts = std::array<qint64, size_t(SearchArea::fcpVersion) + 1>;

void addEventHits(const QList<SearchHit>& hits, AreaCounts& counts) {
    for (const SearchHit& hit : hits) {
        const auto area = size_t(hit.area());
        if (hit.area() != SearchArea::eventName && area < counts.size())
            ++counts[area];
    }
}

// Hits per area, in area order, only the areas that have any.
QList<QPair<SearchArea, qint64>> perArea(const AreaCounts& counts) {
    QList<QPair<SearchArea, qint64>> pairs;
    for (const SearchArea area : allSearchAreas()) {
        const qint64 n = counts[size_t(area)];
        if (n >= 1)
            pairs.append({area, n});
    }
    return pairs;
}

bool hasArea(const QList<SearchHit>& hits, SearchArea area) {
    for (const SearchHit& hit : hits) {
        if (hit.area() == area)
            return true;
    }
    return false;
}

// About the memory one library's hits and their maps take.
qint64 libraryBytes(const SearchResult::Library& library) {
    // A map node holds its key and value and three links; a list its elements.
    constexpr qint64 kNode = 3 * sizeof(void*) + sizeof(QString);
    const auto listBytes = [](const QList<SearchHit>& hits) {
        return hits.capacity() * qint64(sizeof(SearchHit));
    };
    qint64 bytes = kNode + qint64(sizeof(SearchResult::Library)) + listBytes(library.hits);
    for (const SearchResult::Event& event : library.events) {
        bytes += kNode + qint64(sizeof(SearchResult::Event)) + listBytes(event.hits);
        for (const QList<SearchHit>& project : event.projects)
            bytes += kNode + qint64(sizeof(QList<SearchHit>)) + listBytes(project);
    }
    return bytes;
}

} // namespace

QStringList SearchResult::Event::reasons() const {
    QStringList reasons;
    if (hasArea(hits, SearchArea::eventName))
        reasons.append(QStringLiteral("event"));
    AreaCounts counts{};
    addEventHits(hits, counts);
    for (const auto& [area, n] : perArea(counts))
        reasons.append(count(area, n));
    if (!projects.isEmpty())
        reasons.append(count(SearchArea::projectName, projects.size()));
    return reasons;
}

QList<QPair<SearchArea, qint64>> SearchResult::Library::eventHitCounts() const {
    AreaCounts counts{};
    for (const Event& event : events)
        addEventHits(event.hits, counts);
    return perArea(counts);
}

QStringList SearchResult::Library::reasons() const {
    QStringList reasons;
    for (const SearchArea area : allSearchAreas()) {
        if (hasArea(hits, area))
            reasons.append(noun(area).one);
    }
    qint64 namedEvents = 0;
    qint64 projectCount = 0;
    for (const Event& event : events) {
        if (hasArea(event.hits, SearchArea::eventName))
            ++namedEvents;
        projectCount += event.projects.size();
    }
    if (namedEvents >= 1)
        reasons.append(count(SearchArea::eventName, namedEvents));
    if (projectCount >= 1)
        reasons.append(count(SearchArea::projectName, projectCount));
    for (const auto& [area, n] : eventHitCounts())
        reasons.append(count(area, n));
    return reasons;
}

qint64 SearchResult::approxBytes() const {
    qint64 bytes = 0;
    for (const Library& library : libraries)
        bytes += libraryBytes(library);
    return bytes;
}

qint64 SearchResult::drop(SearchResult& result) {
    if (!result.libraries.isDetached()) {
        result = SearchResult();
        return 0;
    }
    // The libraries' contents are taken out of the map as they are (no map of its own each),
    // and the map's nodes go here.
    std::vector<Library> taken;
    taken.reserve(size_t(result.libraries.size()));
    for (auto it = result.libraries.begin(); it != result.libraries.end(); ++it)
        taken.push_back(std::move(it.value()));
    result = SearchResult();
    // Libraries a piece of the pool's work takes: enough to outweigh handing it over.
    constexpr qsizetype kPerChunk = 64;
    const qsizetype count = qsizetype(taken.size());
    std::atomic<qint64> bytes{0};
    runInChunks(
        count, (count + kPerChunk - 1) / kPerChunk,
        [&](qsizetype begin, qsizetype end) {
            qint64 mine = 0;
            for (qsizetype i = begin; i < end; ++i) {
                Library& library = taken[size_t(i)];
                if (library.events.isDetached())
                    mine += libraryBytes(library);
                library = Library();
            }
            bytes.fetch_add(mine);
        },
        workPool(), 0);
    return bytes.load();
}

} // namespace pellimor
