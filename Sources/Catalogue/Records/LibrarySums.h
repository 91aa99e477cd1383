#pragma once

#include "Catalogue/Records/LibraryInfo.h"

#include <QtGlobal>

namespace pellimor {

// A library's totals over its events, worked out once (LibraryInfo's totalSize() and the like
// walk every event on each call). A plain value; any thread.
struct LibrarySums {
    qint64 totalSize = 0;
    qint64 originalSize = 0;
    qint64 clearableSize = 0;
    qint64 brokenLinks = 0;
    qint64 projectCount = 0;

    static LibrarySums of(const LibraryInfo& library) {
        return {library.totalSize(), library.originalSize(), library.clearableSize(), library.brokenLinks(),
                library.projectCount()};
    }
    bool operator==(const LibrarySums&) const = default;
};

} // namespace pellimor
