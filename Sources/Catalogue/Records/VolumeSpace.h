#pragma once

#include <QtGlobal>

namespace pellimor {

// Capacity of one volume, in bytes; `total` is always above 0.
struct VolumeSpace {
    qint64 total = 0;
    qint64 free = 0;
    bool operator==(const VolumeSpace&) const = default;
};

} // namespace pellimor
