#include "Support/Prefault.h"

#include "Support/ParallelChunks.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace pellimor::Prefault {

void forWriting(const void* begin, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (!begin || bytes < kWorthIt)
        return;
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    // Whole pages only: the first and last may hold other allocations, which lose nothing
    // by being left to fault in as they are written.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(page - 1);
    if (end <= first)
        return;
    constexpr uintptr_t kPiece = uintptr_t(4) * 1024 * 1024;
    const auto pieces = qsizetype((end - first + kPiece - 1) / kPiece);
    runShownInChunks(pieces, pieces, [&](qsizetype from, qsizetype to) {
        const uintptr_t a = first + uintptr_t(from) * kPiece;
        const uintptr_t b = std::min(end, first + uintptr_t(to) * kPiece);
        // A kernel that does not know the advice refuses it; the pages then fault as written.
        (void)::madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
    });
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

} // namespace pellimor::Prefault
