#pragma once

#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Records/MediaEntry.h"
#include "Catalogue/Records/ScanProgress.h"
#include "Catalogue/Records/ScanRoot.h"
#include "Catalogue/Records/VolumeSpace.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace pellimor {

// A catalogue's state set in one step (Catalog::seed), for tests and tools that build a
// catalogue in memory rather than scan for it: each member given replaces that published
// member of the catalogue; a member left out keeps what it holds.
struct CatalogSeed {
    std::optional<QList<LibraryInfo>> libraries = std::nullopt;
    std::optional<QList<ScanRoot>> roots = std::nullopt;
    std::optional<QList<MediaEntry2>> media = std::nullopt;
    std::optional<QMap<QString, QString>> driveRoles = std::nullopt;
    std::optional<QMap<QString, QDateTime>> favorites = std::nullopt;
    std::optional<QMap<QString, VolumeSpace>> volumeSpace = std::nullopt;
    std::optional<bool> scanning = std::nullopt;
    // Given as a value: no progress to show is `std::optional<ScanProgress>()`.
    std::optional<std::optional<ScanProgress>> progress = std::nullopt;
};

} // namespace pellimor
