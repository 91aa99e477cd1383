#pragma once

#include "Tests/Harness/HeldWorkers.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace pellimor::test {

// A gate for a fake's calls, so a test decides when work on a worker goes on: while holding, a
// call waits in pass() until the test releases it, in the order the calls came. The test never
// waits here; it watches held() from its event loop (test::waitUntil) and releases. Safe from
// any thread. A fake lets everything go when it goes (releaseAll in its destructor), so no
// worker waits past the test.
//
//   HeldCalls gate;
//   gate.hold(true);
//   // on a worker: gate.pass();   in the test: waitUntil(held() == 1), then gate.release();
class HeldCalls {
public:
    HeldCalls() = default;
    ~HeldCalls() { releaseAll(); }
    HeldCalls(const HeldCalls&) = delete;
    HeldCalls& operator=(const HeldCalls&) = delete;

    // While on, each call waits in pass() until released. Turning it off releases nothing that
    // already waits.
    void hold(bool on) {
        std::lock_guard lock(m_mutex);
        m_holding = on;
    }
    // The calls waiting now.
    int held() const {
        std::lock_guard lock(m_mutex);
        return m_waiting - m_released;
    }
    // Lets the longest-waiting call go on.
    void release() {
        std::lock_guard lock(m_mutex);
        if (m_waiting > m_released)
            ++m_released;
        m_changed.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(m_mutex);
        m_released = m_waiting;
        m_changed.notify_all();
    }

    // Runs `entered` (what the fake records of the call: in the order the calls are let through),
    // then waits while the gate holds.
    void pass(const std::function<void()>& entered = {}) {
        std::unique_lock lock(m_mutex);
        if (entered)
            entered();
        if (m_holding) {
            const int ticket = ++m_waiting;
            const HeldWorker held;
            m_changed.wait(lock, [&] { return m_released >= ticket; });
        }
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    int m_waiting = 0;  // calls that were held, ever
    int m_released = 0; // of them, those let go
};

} // namespace pellimor::test
