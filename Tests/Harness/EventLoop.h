#pragma once

// The event loop as the programs beside the tests (the picture programs, the sample writers)
// turn it. A test waits through Wait.h, which fails the test with what it waited for.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <functional>

namespace pellimor::test {

// Runs the event loop until `done` holds or `limitMs` is up; true when it holds. The limit only
// ends a hung run; it is never what a caller measures.
inline bool runUntil(const std::function<bool()>& done, int limitMs = 30000) {
    const QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Turns the event loop for `ms`, whatever happens meanwhile. Never before a check that
// something happened (wait for it instead); only where a window is given a moment that nothing
// is asserted on, or where a test shows that something does not happen within it.
inline void spin(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Lets every call queued so far run, and no timer that waits: a marker queued now runs after
// them, and the caller goes on once it has. With `rounds` above one, what those calls queue in
// turn runs too, that many links down a chain.
inline void runQueued(int rounds = 1) {
    for (int round = 0; round < rounds; ++round) {
        bool ran = false;
        QObject marker;
        QMetaObject::invokeMethod(
            &marker, [&ran] { ran = true; }, Qt::QueuedConnection);
        while (!ran)
            QCoreApplication::processEvents();
    }
}

} // namespace pellimor::test
