#include "Support/MemoryRelease.h"

#include "Support/WorkPool.h"

#include <QThreadPool>
#include <atomic>
#include <malloc.h>

namespace pellimor::MemoryRelease {

namespace {
std::atomic<qint64> releases{0};
std::atomic<qint64> pending{0}; // bytes dropped since the last release
} // namespace

void releaseFreed() {
    releases.fetch_add(1);
    pending.store(0);
    (void)::malloc_trim(0);
}

void afterDrop(qint64 freedBytes) {
    if (freedBytes <= 0)
        return;
    if (pending.fetch_add(freedBytes) + freedBytes >= kLargeDrop) {
        pending.store(0);
        workPool()->start([] { releaseFreed(); });
    }
}

qint64 releaseCount() {
    return releases.load();
}

} // namespace pellimor::MemoryRelease
