#pragma once

#include "Support/Prefault.h"
#include "Support/WorkPool.h"

#include <QThreadPool>
#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace pellimor {

// Runs `work(begin, end)` over [0, count) cut into `chunks` consecutive pieces, on up to
// `pool`'s thread count of its threads and on the calling thread, and returns when every
// piece is done. The calling thread takes pieces itself, so a busy or exhausted pool only
// makes the work slower, never stuck; helpers that start after the last piece was taken end
// at once without touching `work`. `work` must not throw.
//
// Thread affinity: any thread but the main thread (it waits for pieces in progress on other
// threads), except where the main thread blocks for the whole work anyway: the catalogue's
// load while the program starts, before any window is shown.
//
// `priority` is the helpers' place in the pool's queue: work someone is waiting to see passes
// kShownWorkPriority, so its helpers are not queued behind work done ahead.
void runInChunks(qsizetype count, qsizetype chunks,
                 const std::function<void(qsizetype begin, qsizetype end)>& work,
                 QThreadPool* pool = workPool(), int priority = 0);

// The same on the work pool for work someone is waiting to see (kShownWorkPriority).
inline void runShownInChunks(qsizetype count, qsizetype chunks,
                             const std::function<void(qsizetype begin, qsizetype end)>& work) {
    runInChunks(count, chunks, work, workPool(), kShownWorkPriority);
}

// Sorts `items` by `before` as std::sort would, in pieces on several of the work pool's threads
// (for work someone is waiting to see), then merges neighbouring pieces, pairs of them at a time
// on several threads, until one is left. Where `before` leaves no two items equal the order is
// std::sort's. Not from the main thread.
template <typename T, typename Before> void sortInPieces(std::vector<T>& items, const Before& before) {
    constexpr qsizetype kPieces = 16;
    const qsizetype size = qsizetype(items.size());
    const qsizetype per = (size + kPieces - 1) / kPieces;
    if (per < 2) {
        std::sort(items.begin(), items.end(), before);
        return;
    }
    const auto at = [size](std::vector<T>& list, qsizetype position) {
        return list.begin() + std::min(size, position);
    };
    runShownInChunks(kPieces, kPieces, [&](qsizetype begin, qsizetype end) {
        for (qsizetype piece = begin; piece < end; ++piece)
            std::sort(at(items, piece * per), at(items, (piece + 1) * per), before);
    });
    // The merges go back and forth between the items and one list of their size, made once
    // with its pages faulted in on the pool: merged in place, each merge took a buffer of its
    // own, whose fresh pages the one thread of the last merge faulted in alone.
    std::vector<T> other = Prefault::madeVector<T>(size_t(size));
    std::vector<T>* from = &items;
    std::vector<T>* to = &other;
    for (qsizetype width = per; width < size; width *= 2) {
        const qsizetype merges = (size + 2 * width - 1) / (2 * width);
        runShownInChunks(merges, merges, [&](qsizetype begin, qsizetype end) {
            for (qsizetype merge = begin; merge < end; ++merge) {
                const qsizetype first = merge * 2 * width;
                std::merge(std::make_move_iterator(at(*from, first)),
                           std::make_move_iterator(at(*from, first + width)),
                           std::make_move_iterator(at(*from, first + width)),
                           std::make_move_iterator(at(*from, first + 2 * width)), at(*to, first), before);
            }
        });
        std::swap(from, to);
    }
    if (from != &items)
        items.swap(other);
}

} // namespace pellimor
