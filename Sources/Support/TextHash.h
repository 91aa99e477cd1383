#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <cstddef>

namespace pellimor {

// The hash of the tables that hold millions of the catalogue's short texts (names, keywords,
// paths) while a search or a sort runs. Qt 6.4 on x86-64 hashes a seeded text of 8 characters
// or more through the processor's AES instructions (4 to 10 ns up to 80 characters), but a
// shorter one through a path that costs about 130 ns; its unseeded hash costs 4 to 8 ns for a
// short text and grows with the length (45 ns for a path of 80 characters). So each length
// takes the faster one. A fixed seed makes the hashes foreseeable, which costs nothing here:
// the texts are the user's own records, and the hashes never leave the process. For
// std::unordered_map and std::unordered_set, with QString or QStringView keys.
struct TextHash {
    using is_transparent = void;
    static constexpr size_t kLongSeed = 0x9e3779b97f4a7c15ULL;
    static constexpr qsizetype kLongFrom = 8;
    size_t operator()(QStringView text) const noexcept {
        return qHash(text, text.size() >= kLongFrom ? kLongSeed : 0);
    }
};

struct TextEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};

// The slots of an open table (linear probing, a power of two of them) for `entries` texts or
// their places: at most half taken, so a probe ends soon.
inline size_t openTableSize(size_t entries) {
    size_t size = 16;
    while (size < entries * 2)
        size *= 2;
    return size;
}

// Whether two texts are equal; texts copied from one record share their characters, which
// tells most apart from the rest without reading them.
inline bool sameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace pellimor
