#pragma once

#include <QString>
#include <QtGlobal>

namespace pellimor {

// What the creator of a Catalog decides for it; the catalogue itself reads no environment.
struct CatalogOptions {
    static constexpr qint64 kMaxFileBytes = qint64(64) << 30;

    // The data folder: "catalog.json", "scanjob.json", the media lists and "posters".
    QString dataDir;
    // A "catalog.json" larger than this is neither read nor saved over, and no save writes one:
    // far above anything a catalogue of a million libraries needs, it only keeps a file that is
    // not ours from being read whole into memory.
    qint64 maxFileBytes = kMaxFileBytes;
};

} // namespace pellimor
