#pragma once

#include <QString>
#include <optional>

namespace pellimor {

// The comparable libraries of one volume taken together (by volume name and volume UUID): how
// many there are, their sums added up, and where the first of them sits in the catalogue's
// list of libraries.
struct VolumeTotals {
    QString volumeName;
    std::optional<QString> volumeUUID;
    qint64 count = 0;
    qint64 totalSize = 0;    // at the 64-bit edge when the sum goes past it
    qint64 projectCount = 0; // likewise
    qsizetype first = -1;    // an index in the catalogue's libraries
    bool operator==(const VolumeTotals&) const = default;
};

} // namespace pellimor
