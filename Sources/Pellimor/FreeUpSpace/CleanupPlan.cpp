/*
 * Sums the bytes of a plan's targets, capping the total rather than letting it overflow.
 */
#include "FreeUpSpace/CleanupPlan.h"

#include "Support/Numbers.h"

namespace pellimor {

qint64 CleanupPlan::totalBytes() const {
    qint64 total = 0;
    for (const CleanupTarget& target : targets)
        total = ByteSum::saturatingAdd(total, target.bytes);
    return total;
}

} // namespace pellimor
