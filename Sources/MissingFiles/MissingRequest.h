#pragma once

#include "Catalogue/Records/LibraryInfo.h"

#include <QList>
#include <QUuid>
#include <utility>

namespace pellimor {

// Asks the main window to open the missing-files sheet for these libraries. Each request has
// a fresh identifier, so asking again for the same libraries opens the sheet anew.
struct MissingRequest {
    QUuid id;
    QList<LibraryInfo> libraries;

    explicit MissingRequest(QList<LibraryInfo> toCheck)
        : id(QUuid::createUuid()), libraries(std::move(toCheck)) {}

    bool operator==(const MissingRequest&) const = default;
};

} // namespace pellimor
