#pragma once

#include <atomic>

namespace pellimor::test {

// How many workers a test holds at a gate of its own right now (a fake's held call, a held
// read). test::drain() runs everything else to its end, and waits for no held worker: the test
// lets those go when it has looked at what it wanted to see. Safe from any thread.
inline std::atomic<int>& heldWorkers() {
    static std::atomic<int> count{0};
    return count;
}

// Counts its thread among the held workers for its lifetime: a gate makes one around its wait.
class HeldWorker {
public:
    HeldWorker() { ++heldWorkers(); }
    ~HeldWorker() { --heldWorkers(); }
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;
};

} // namespace pellimor::test
