/*
 * Gives the program its system time: wall time in UTC, a monotonic reading counted from when this
 * clock was made, and one-shot callbacks on a timer owned by a context object. Each scheduled call
 * shares a state with the returned Call; firing and cancelling both mark it finished, so the
 * callback runs at most once.
 */
#include "Platform/Clock.h"
#include "Platform/SystemServices.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace pellimor::platform {

void Clock::Call::cancel() {
    if (!pending())
        return;
    m_state->finished = true;
    // The stop is taken out before it runs, so a second cancel finds nothing to call.
    if (std::function<void()> stop = std::exchange(m_state->stop, {}))
        stop();
}

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    std::chrono::nanoseconds monotonic() const override {
        return std::chrono::steady_clock::now() - m_origin;
    }

    Call after(std::chrono::milliseconds delay, QObject* context, std::function<void()> callback) override {
        Q_ASSERT(context);
        // Timers are made only on the main thread, when an application exists.
        Q_ASSERT(!QCoreApplication::instance() ||
                 QThread::currentThread() == QCoreApplication::instance()->thread());
        auto state = std::make_shared<Call::State>();
        // A child of the context, so the timer and its callback go with it.
        auto* timer = new QTimer(context);
        timer->setSingleShot(true);
        // A coarse timer may fire a little early; a wait never ends before its time.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, state, callback = std::move(callback)] {
            // Deleted later, not now, because this runs inside the timer's own signal.
            timer->deleteLater();
            if (state->finished)
                return;
            state->finished = true;
            state->stop = {};
            callback();
        });
        // The timer may already be gone with its context; the guard then makes stopping do
        // nothing.
        state->stop = [guard = QPointer<QTimer>(timer)] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        };
        // A negative delay is clamped, so -5 ms fires on the next turn of the event loop.
        timer->start(std::max(delay, std::chrono::milliseconds(0)));
        return Call(std::move(state));
    }

private:
    const std::chrono::steady_clock::time_point m_origin = std::chrono::steady_clock::now();
};

} // namespace

std::shared_ptr<Clock> makeSystemClock() {
    return std::make_shared<SystemClock>();
}

} // namespace pellimor::platform
