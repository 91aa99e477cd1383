#pragma once

// The two ways a test waits for what it set off:
//
//   test::drain();                                            // the pool and the queued calls
//   ASSERT_TRUE(test::waitUntil([&] { return !catalog->isScanning(); }, "the scan's end"));
//
// drain() when what the test waits for is work on the work pool and calls queued on the main
// thread; waitUntil() when it comes later than that (a timer that waits, another process, a
// thread of its own). Neither is ever a fixed time: the bound of waitUntil only ends a hung test,
// generously so, for a machine that runs many tests at once. A test that shows that something
// does NOT happen may turn the loop for a fixed time (spin), and says so beside it.

#include "Support/WorkPool.h"
#include "Tests/Harness/EventLoop.h"
#include "Tests/Harness/HeldWorkers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <source_location>
#include <string_view>

namespace pellimor::test {

// How long a wait may last before the test fails: far beyond what any wait takes on a busy
// machine, so reaching it means the awaited thing will never come.
inline constexpr int kWaitLimitMs = 30000;

// Runs the event loop until `done` holds; true when it does. When it has not held within the
// bound, the test fails at the caller's line, naming `what`, and the call returns false
// (`ASSERT_TRUE(waitUntil(…))` ends the test there).
inline bool waitUntil(const std::function<bool()>& done, std::string_view what = "the condition",
                      std::source_location where = std::source_location::current()) {
    if (runUntil(done, kWaitLimitMs))
        return true;
    ADD_FAILURE_AT(where.file_name(), int(where.line()))
        << "Waited " << kWaitLimitMs / 1000 << " s in vain for " << what;
    return false;
}
// The same with a longer bound, for a whole run of heavy work (a scan that decodes video for
// its posters) on a loaded machine.
inline bool waitUntil(const std::function<bool()>& done, std::string_view what, std::chrono::seconds bound,
                      std::source_location where = std::source_location::current()) {
    const int limitMs =
        int(std::chrono::milliseconds(std::max(bound, std::chrono::seconds(kWaitLimitMs / 1000))).count());
    if (runUntil(done, limitMs))
        return true;
    ADD_FAILURE_AT(where.file_name(), int(where.line()))
        << "Waited " << limitMs / 1000 << " s in vain for " << what;
    return false;
}

namespace detail {

// Counts the queued calls the main thread runs while it exists.
class QueuedCallCounter final : public QObject {
public:
    QueuedCallCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~QueuedCallCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    QueuedCallCounter(const QueuedCallCounter&) = delete;
    QueuedCallCounter& operator=(const QueuedCallCounter&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MetaCall)
            ++calls;
        return QObject::eventFilter(watched, event);
    }

    long long calls = 0;
};

} // namespace detail

// Runs the work pool's tasks and the calls queued on the main thread, and what those start in
// turn, until neither has anything left: what the last change set off has landed when it
// returns. Workers the test holds at a gate (HeldWorkers.h) are left waiting, and a timer that
// waits a positive time is not waited out (waitUntil its effect instead). Fails the test,
// naming `what`, if the work never ends.
inline void drain(std::string_view what = "the queued work",
                  std::source_location where = std::source_location::current()) {
    detail::QueuedCallCounter counter;
    const QDeadlineTimer deadline(kWaitLimitMs);
    const auto poolDone = [] { return workPool()->activeThreadCount() <= heldWorkers(); };
    for (;;) {
        while (!poolDone() && !deadline.hasExpired())
            workPool()->waitForDone(5);
        const long long before = counter.calls;
        runQueued();
        QCoreApplication::sendPostedEvents();
        // Our own marker is the one queued call a quiet round runs.
        if (counter.calls - before <= 1 && poolDone())
            return;
        if (deadline.hasExpired()) {
            ADD_FAILURE_AT(where.file_name(), int(where.line()))
                << "Still busy after " << kWaitLimitMs / 1000 << " s: " << what;
            return;
        }
    }
}

} // namespace pellimor::test
