/*
 * Measures a search corpus: the bytes of all library blobs, an estimate of the memory it owns, and
 * the item count, each summed over its libraries.
 */
#include "Browser/SearchCorpus.h"

namespace pellimor {

qint64 SearchCorpus::foldedBytes() const {
    qint64 bytes = 0;
    for (const Library& library : libraries)
        bytes += library.blob.size();
    return bytes;
}

qint64 SearchCorpus::ownBytes() const {
    qint64 bytes = qint64(libraries.capacity() * sizeof(Library));
    for (const Library& library : libraries) {
        // Only a detached blob adds its capacity; a blob shared with another copy is left out of
        // what this corpus owns.
        if (library.blob.isDetached())
            bytes += library.blob.capacity();
        bytes +=
            qint64(library.starts.capacity() * sizeof(quint32) +
                   library.texts.capacity() * sizeof(const QString*) + library.areas.capacity() +
                   library.events.capacity() * sizeof(Event) + library.projects.capacity() * sizeof(Project));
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
