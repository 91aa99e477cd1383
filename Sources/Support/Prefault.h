#pragma once

#include <cstddef>
#include <vector>

// Fresh memory costs a page fault a page the first time it is written, and the kernel clears
// each page then. A list of a million rows filled by one thread takes hundreds of megabytes
// that way, a fault at a time, while the pool's other threads wait for it.
namespace pellimor::Prefault {

// Below this many bytes the faults are not worth handing out.
constexpr size_t kWorthIt = size_t(8) * 1024 * 1024;

// Maps in the pages of [begin, begin + bytes) ready for writing, split over several of the work
// pool's threads, without changing what the memory holds, so that the one thread that fills it
// next meets no faults. Does nothing for a small range, or where the system cannot (the memory
// is then faulted in as it is written, as always). Not from the main thread: it waits for the
// pool.
void forWriting(const void* begin, size_t bytes);

// `count` value-initialised items, their pages faulted in by forWriting() before the calling
// thread writes them. Not from the main thread.
template <typename T> std::vector<T> madeVector(size_t count) {
    std::vector<T> items;
    items.reserve(count);
    forWriting(items.data(), count * sizeof(T));
    items.resize(count);
    return items;
}

} // namespace pellimor::Prefault
