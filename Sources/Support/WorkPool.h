#pragma once

#include <QThreadPool>
#include <utility>

namespace pellimor {

// The pool Tovlin's own background work runs on: scans, reads, searches, posters, media lists.
// Qt's raster painting splits large fills over QThreadPool::globalInstance() and waits for
// those pieces on the main thread, so work that holds threads for long must not fill that pool:
// a scan occupying every thread of it would freeze the window until a read finished, and a
// test that holds every thread would hang the first paint. Safe from any thread; lives until
// the program exits, like the global pool.
QThreadPool* workPool();

// Every thread of the pool is at work. A task that goes on through many items (a walk, a queue
// of checks or reads) asks between items and, while this holds, hands the rest of its work to
// the pool again and returns, so that work asked for meanwhile takes its turn instead of waiting
// for the whole queue.
bool workPoolIsBusy();

// The priority in the work pool of work whose result someone is looking at the window for (a
// table's rows, the browser's tree, the Plug-ins tab): it is taken ahead of whatever waits
// there at the default priority, such as the search index built ahead or the plug-in counts.
inline constexpr int kShownWorkPriority = 1;

// Lets go of `value` on the work pool: freeing a large value (a search's hits, a built tree of
// many thousand rows) takes milliseconds that the main thread has better uses for. The caller
// must hold no other reference it expects to be the last.
template <typename T> void releaseOnPool(T value) {
    workPool()->start([held = std::move(value)]() mutable { held = T(); });
}

} // namespace pellimor
