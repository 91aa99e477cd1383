#pragma once

#include <QtGlobal>
#include <chrono>

// Handing freed memory back to the system. glibc keeps what the program frees for its next
// allocations, and the trim threshold set at start-up (MallocTuning) keeps even a large free
// top of a heap: after the catalogue's load let go of its decoding buffers, or a search corpus
// was replaced, hundreds of megabytes would stay with the process for good, counted in its
// resident memory although nothing uses them. After such a drop the free pages are returned.
namespace pellimor::MemoryRelease {

// From this many bytes freed on, the pages are worth returning.
constexpr qint64 kLargeDrop = qint64(32) * 1024 * 1024;

// Returns the whole free pages of every heap to the system. It walks each heap under that
// heap's lock, which takes milliseconds on a large one: call it off the main thread.
void releaseFreed();

// How long the drops must have settled before their pages are returned.
constexpr std::chrono::milliseconds kSettle{1000};

// Counts `freedBytes` just freed; once the drops counted since the last release come to a
// large drop, releaseFreed() runs on the work pool kSettle after the last drop (at once where
// there is no application object), so the caller (a decoding the window waits for, or the main
// thread) never waits for it. Drops add up, so many middling ones (a corpus replaced, then
// another) are returned too. Any thread.
void afterDrop(qint64 freedBytes);

// How many times releaseFreed() ran in this process, for tests.
qint64 releaseCount();

} // namespace pellimor::MemoryRelease
