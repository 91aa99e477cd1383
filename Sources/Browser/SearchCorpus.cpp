/*
 * Sums figures over the corpus's libraries: folded blob bytes, items, and an estimate of the
 * memory this corpus alone holds.
 */
#include "Browser/SearchCorpus.h"

#include <type_traits>

namespace pellimor {

qint64 SearchCorpus::foldedBytes() const {
    qint64 bytes = 0;
    for (const Library& library : libraries)
        bytes += library.blob.size();
    return bytes;
}

qint64 SearchCorpus::ownBytes() const {
    const auto bytesOf = [](const auto& list) {
        // Counts reserved room, capacity times element size, not just the elements in use, and not
        // what the elements point to.
        return qint64(list.capacity()) * qint64(sizeof(typename std::decay_t<decltype(list)>::value_type));
    };
    qint64 bytes = bytesOf(libraries);
    for (const Library& library : libraries) {
        // A blob whose buffer is shared, as with a library an updated corpus kept, is not counted.
        if (library.blob.isDetached())
            bytes += library.blob.capacity();
        bytes += bytesOf(library.starts) + bytesOf(library.texts) + bytesOf(library.areas) +
                 bytesOf(library.events) + bytesOf(library.projects);
    }
    return bytes;
}

qint64 SearchCorpus::itemCount() const {
    qint64 items = 0;
    for (const Library& library : libraries)
        items += library.itemCount();
    return items;
}

} // namespace pellimor
