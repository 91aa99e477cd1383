/*
 * Hands free heap memory back to the system through glibc's malloc_trim, counting each release,
 * after any drop of at least kLargeDrop bytes.
 */
#include "Support/MemoryRelease.h"

#include <atomic>
#include <malloc.h>

namespace pellimor::MemoryRelease {

namespace {
std::atomic<qint64> releases{0};
}

void releaseFreed() {
    releases.fetch_add(1);
    (void)::malloc_trim(0);
}

void afterDrop(qint64 freedBytes) {
    if (freedBytes >= kLargeDrop)
        releaseFreed();
}

qint64 releaseCount() {
    return releases.load();
}

} // namespace pellimor::MemoryRelease
