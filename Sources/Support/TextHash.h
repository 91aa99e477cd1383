#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <cstddef>

namespace pellimor {

// The hash of the tables that hold millions of the catalogue's short texts (names, keywords)
// while a search or a sort runs. Qt's seeded qHash of a text of 5 to 8 characters costs about
// ten times its unseeded one (200 ns against 25, Qt 6.4 on x86-64), and most names are that
// long. Unseeded hashes are foreseeable, which costs nothing here: the texts are the user's own
// records. For std::unordered_map and std::unordered_set, with QString or QStringView keys.
struct TextHash {
    using is_transparent = void;
    size_t operator()(QStringView text) const noexcept { return qHash(text, 0); }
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

// A text's slot in an open table of `mask` + 1 slots by where its characters lie rather than
// what they are: copies of one record's text share their characters, so a table of them finds
// a text without reading it. Texts equal but apart land elsewhere.
inline size_t dataSlot(const QString& text, size_t mask) {
    const auto data = reinterpret_cast<quintptr>(text.constData());
    return size_t((data >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

// Whether two texts are copies of one: they share their characters. Equal texts need not.
inline bool sharesCharacters(const QString& a, const QString& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

// Whether two texts are equal; texts copied from one record share their characters, which
// tells most apart from the rest without reading them.
inline bool sameText(const QString& a, const QString& b) {
    return sharesCharacters(a, b) || a == b;
}

} // namespace pellimor
