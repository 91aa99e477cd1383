#pragma once

#include "Browser/SearchArea.h"

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

namespace pellimor {

struct LibraryInfo;

// One catalogue text that matched a search: its area and the text as stored (not folded).
//
// The engine's hits point at the catalogue's own texts, which the result they belong to keeps
// (SearchResult::Library::texts): a broad search makes millions of hits, and counting a
// reference on a text that a million events share makes every thread wait on that one count.
// A hit made from a text of its own (results made by hand) keeps a copy. A hit is one word:
// its area rides in the address's top byte, which no user-space address uses.
//
// The engine also tells of each hit whether an earlier hit of its list has the same area and
// text (`repeats()`), as its corpus marked them once: the rows then show each text once without
// reading the texts of millions of hits to compare them.
class SearchHit {
public:
    SearchHit() = default;
    // `text` must outlive the hit and every copy of it.
    SearchHit(SearchArea area, const QString* text) : m_bits(pack(area, reinterpret_cast<quintptr>(text))) {}
    // A hit whose list is known to hold an earlier one of its area and text, or known not to.
    SearchHit(SearchArea area, const QString* text, bool repeats)
        : m_bits(pack(area, reinterpret_cast<quintptr>(text)) | kMarked | (repeats ? kRepeats : 0)) {}
    SearchHit(SearchArea area, const QString& text) : m_bits(pack(area, own(text))) {}
    SearchHit(const SearchHit& other)
        : m_bits(other.owns() ? pack(other.area(), own(other.text())) : other.m_bits) {}
    SearchHit(SearchHit&& other) noexcept : m_bits(std::exchange(other.m_bits, 0)) {}
    SearchHit& operator=(SearchHit other) noexcept {
        std::swap(m_bits, other.m_bits);
        return *this;
    }
    ~SearchHit() {
        if (owns())
            delete address();
    }

    SearchArea area() const { return static_cast<SearchArea>((m_bits >> kAreaShift) & kAreaBits); }
    // Whether repeats() is known.
    bool marked() const { return (m_bits & kMarked) != 0; }
    bool repeats() const { return (m_bits & kRepeats) != 0; }
    const QString& text() const {
        static const QString none;
        const QString* text = address();
        return text ? *text : none;
    }

    bool operator==(const SearchHit& other) const { return area() == other.area() && text() == other.text(); }

private:
    static_assert(sizeof(quintptr) == 8, "a hit packs its area above a 64-bit address");
    static constexpr int kAreaShift = 56;
    static constexpr quintptr kAreaBits = 0x3f;
    static constexpr quintptr kMarked = quintptr(1) << 62;
    static constexpr quintptr kRepeats = quintptr(1) << 63;
    // The low bit of a QString's address is always clear: set, it marks a copy the hit owns.
    static constexpr quintptr kOwned = 1;
    static constexpr quintptr kAddress = ((quintptr(1) << kAreaShift) - 1) & ~kOwned;

    static quintptr own(const QString& text) {
        return reinterpret_cast<quintptr>(new QString(text)) | kOwned;
    }
    static quintptr pack(SearchArea area, quintptr address) {
        Q_ASSERT((address >> kAreaShift) == 0 && quintptr(area) <= kAreaBits);
        return (quintptr(area) << kAreaShift) | address;
    }
    bool owns() const { return (m_bits & kOwned) != 0; }
    const QString* address() const { return reinterpret_cast<const QString*>(m_bits & kAddress); }

    quintptr m_bits = 0; // libraryName, no text
};

} // namespace pellimor

// A hit is one word: moved as bytes.
Q_DECLARE_TYPEINFO(pellimor::SearchHit, Q_RELOCATABLE_TYPE);

namespace pellimor {

inline size_t qHash(const SearchHit& hit, size_t seed = 0) noexcept {
    return qHashMulti(seed, static_cast<int>(hit.area()), hit.text());
}

// The hits of one search run, per library path. Views derive trees and rows from it; `id`
// tells one run from the next so they can cache what they derive. A plain value; safe to copy
// between threads.
struct SearchResult {
    // The hits of one event, and per project name the hits of that project.
    struct Event {
        QList<SearchHit> hits;
        QMap<QString, QList<SearchHit>> projects;

        // In this order: "event" when an eventName hit is among `hits`; then for every other
        // area, in area order, the count of its hits ("2 clip names"); then the number of
        // projects ("1 project").
        QStringList reasons() const;

        bool operator==(const Event&) const = default;
    };

    // The library-level hits of one library, and per event name its event result.
    struct Library {
        QList<SearchHit> hits;
        QMap<QString, Event> events;
        // Keeps the texts the engine's hits point at (its corpus); null for hand-made results.
        std::shared_ptr<const void> texts;
        // The record the engine matched, which `texts` keeps; null for hand-made results.
        const LibraryInfo* source = nullptr;
        // Two of the source's events share a name; told with `source` only.
        bool twinEvents = false;

        // Per area except eventName, the event-level hits of that area over all events, in
        // area order, only areas with at least one. Project hits are not counted.
        QList<QPair<SearchArea, qint64>> eventHitCounts() const;

        // In this order: the singular noun of every area with a library-level hit ("library
        // name", "path or drive"); the number of events holding an eventName hit ("2 event
        // names"); the number of projects over all events ("1 project"); then each pair of
        // eventHitCounts() ("3 keywords").
        QStringList reasons() const;

        // What was found; who keeps the texts does not count.
        bool operator==(const Library& other) const { return hits == other.hits && events == other.events; }
    };

    qint64 id = 0; // grows with every search run; 0 is older than any run
    QMap<QString, Library> libraries;

    // About the memory the hits and their maps take (the texts are the catalogue's own).
    qint64 approxBytes() const;

    // Lets go of `result`, on several of the work pool's threads where this holds the last
    // reference to its hits: the hits of a search that found every event are millions of texts,
    // whose counts alone keep one thread busy for half a second. About the memory that went
    // (approxBytes()); 0 when the hits are held elsewhere. Waits for the pool's threads.
    static qint64 drop(SearchResult& result);

    // Identifier 0 and no libraries: the result before any search.
    static SearchResult empty() { return {}; }

    bool operator==(const SearchResult&) const = default;
};

} // namespace pellimor
