#pragma once

// How long the main thread stays away from its event loop, measured from the loop's side.
//
// The application object records every top-level delivery (QCoreApplication::notify at
// nesting depth 0 on the main thread): when it began and when it ended. A stretch is a run of
// such deliveries with no more than kJoinGap between one's end and the next one's start:
// posted events handled in one batch, or a timer that fires right after a paint, hold the
// thread as one piece, because the loop never got back to waiting in between. What a delivery
// does inside (nested deliveries, a nested event loop) belongs to it.
//
// Why notify() and not QAbstractEventDispatcher's aboutToBlock()/awake(): the glib dispatcher
// (Qt's default on Linux) says aboutToBlock before every iteration that may wait, whether or
// not anything is pending, and awake at the start of every processEvents(); neither tells
// whether the thread actually slept. Deliveries are where all of the window's work runs, so
// their edges, joined over gaps too short to have been a wait, are the truthful measure.
//
// The benchmark's own checks run on the main thread too. They run inside deliveries to one
// object, the probe (a timer of the benchmark's); those deliveries are left out, and their
// length is taken off the clock the stretches are measured on, so a check made between two
// deliveries of the window neither splits nor lengthens a stretch.
//
// The recorder's figures are written on the main thread and may be read from any thread (the
// benchmark's time limit reads them from a thread of its own), under one mutex.
//
// With TOVLIN_BENCH_SHOW_STRETCHES=N in the environment, every stretch of N ms or more is
// described on the standard error as it ends: its length, how many deliveries made it, and
// the receivers and event types that took the most of it, for finding what holds the thread.

#include <QApplication>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace pellimor::bench {

class MainThreadStretches {
public:
    using Clock = std::chrono::steady_clock;
    using Span = std::chrono::duration<double, std::milli>;

    // Two deliveries less than this apart count as one stretch: the loop went from one to the
    // next without waiting for anything.
    static constexpr Span kJoinGap{1.0};
    // A stretch at least this long is counted apart.
    static constexpr Span kLongStretch{50.0};

    struct Figures {
        double wallMs = 0;     // from begin() to the end given
        double longestMs = 0;  // the longest stretch
        int longStretches = 0; // stretches of kLongStretch or more
        double busyMs = 0;     // the deliveries' own time
        qint64 deliveries = 0;
        bool stillInDelivery = false; // (snapshot) the main thread is inside a delivery now

        double busyShare() const { return wallMs > 0 ? busyMs / wallMs : 0; }
    };

    // Starts a measurement at `start`: every figure from zero.
    void begin(Clock::time_point start = Clock::now()) {
        const std::lock_guard lock(m_mutex);
        m_active = true;
        m_start = start;
        m_excluded = Span::zero();
        m_open = false;
        m_inDelivery = false;
        m_figures = {};
    }

    // Ends the measurement at `end` (when the window became idle), closing the open stretch.
    Figures end(Clock::time_point end) {
        const std::lock_guard lock(m_mutex);
        close();
        m_active = false;
        Figures figures = m_figures;
        figures.wallMs = Span(end - m_start).count();
        return figures;
    }

    // The figures so far, the stretch under way counted up to `now`; any thread.
    Figures snapshot(Clock::time_point now = Clock::now()) const {
        const std::lock_guard lock(m_mutex);
        Figures figures = m_figures;
        figures.wallMs = Span(now - m_start).count();
        figures.stillInDelivery = m_inDelivery;
        if (m_open) {
            const Span last = m_inDelivery ? virtualAt(now) : m_lastEnd;
            const Span length = last - m_openStart;
            figures.longestMs = std::max(figures.longestMs, length.count());
            if (length >= kLongStretch)
                ++figures.longStretches;
            if (m_inDelivery)
                figures.busyMs += Span(now - m_deliveryStart).count();
        }
        return figures;
    }

    // ---- From the application object (main thread) --------------------------------------
    void deliveryStarted(Clock::time_point at) {
        const std::lock_guard lock(m_mutex);
        if (!m_active)
            return;
        const Span v = virtualAt(at);
        if (m_open && v - m_lastEnd > kJoinGap)
            close();
        if (!m_open) {
            m_open = true;
            m_openStart = v;
        }
        m_inDelivery = true;
        m_deliveryStart = at;
    }

    void deliveryEnded(Clock::time_point at) {
        const std::lock_guard lock(m_mutex);
        if (!m_active || !m_inDelivery)
            return;
        m_inDelivery = false;
        m_lastEnd = virtualAt(at);
        m_figures.busyMs += Span(at - m_deliveryStart).count();
        ++m_figures.deliveries;
    }

    // The benchmark's own time on the main thread, taken off the stretches' clock.
    void exclude(Span span) {
        const std::lock_guard lock(m_mutex);
        if (m_active)
            m_excluded += span;
    }

private:
    // The time since begin() less the benchmark's own; mutex held.
    Span virtualAt(Clock::time_point at) const { return Span(at - m_start) - m_excluded; }

    // Mutex held.
    void close() {
        if (!m_open)
            return;
        m_open = false;
        const Span length = m_lastEnd - m_openStart;
        m_figures.longestMs = std::max(m_figures.longestMs, length.count());
        if (length >= kLongStretch)
            ++m_figures.longStretches;
    }

    mutable std::mutex m_mutex;
    bool m_active = false;
    Clock::time_point m_start;
    Span m_excluded{0};
    bool m_open = false; // a stretch is under way
    Span m_openStart{0}; // on the stretches' clock
    Span m_lastEnd{0};   // the end of the last delivery, on the stretches' clock
    bool m_inDelivery = false;
    Clock::time_point m_deliveryStart;
    Figures m_figures;
};

// The benchmark's application object: a QApplication that reports its main thread's
// top-level deliveries to a MainThreadStretches, and counts them (a quiet event loop is one
// whose count stands still). One per process, like any QApplication.
class StretchRecordingApplication final : public QApplication {
public:
    StretchRecordingApplication(int& argc, char** argv)
        : QApplication(argc, argv), m_mainThread(std::this_thread::get_id()),
          m_showFrom(qEnvironmentVariableIntValue("TOVLIN_BENCH_SHOW_STRETCHES")) {}

    static StretchRecordingApplication& instance() {
        return *static_cast<StretchRecordingApplication*>(QCoreApplication::instance());
    }

    MainThreadStretches& stretches() { return m_stretches; }

    // The benchmark's own object, whose deliveries are left out; null for none.
    void setProbe(QObject* probe) { m_probe = probe; }
    // Top-level deliveries on the main thread so far, the probe's left out.
    qint64 deliveries() const { return m_deliveries; }
    // When the last of them ended.
    MainThreadStretches::Clock::time_point lastDeliveryEnd() const { return m_lastDeliveryEnd; }
    // Called on the main thread after every top-level delivery but the probe's (the start-up
    // measurement looks there for the first paint of a table).
    void setAfterDelivery(std::function<void()> hook) { m_afterDelivery = std::move(hook); }

    bool notify(QObject* receiver, QEvent* event) override {
        // Other threads' deliveries (Qt 6 still routes them here) are not the main thread's.
        if (std::this_thread::get_id() != m_mainThread)
            return QApplication::notify(receiver, event);
        if (m_depth > 0) {
            ++m_depth;
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const bool probe = receiver != nullptr && receiver == m_probe.data();
        const MainThreadStretches::Clock::time_point start = MainThreadStretches::Clock::now();
        // Named before the delivery, which may delete its receiver.
        QString kind;
        if (!probe) {
            m_stretches.deliveryStarted(start);
            if (m_showFrom > 0) {
                if (start - m_shown.lastEnd > std::chrono::milliseconds(1))
                    describeStretch();
                kind = QStringLiteral("%1 \"%2\" event %3")
                           .arg(receiver ? QString::fromLatin1(receiver->metaObject()->className())
                                         : QStringLiteral("-"),
                                receiver ? receiver->objectName() : QString())
                           .arg(int(event->type()));
            }
        }
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        const MainThreadStretches::Clock::time_point end = MainThreadStretches::Clock::now();
        if (probe) {
            m_stretches.exclude(end - start);
        } else {
            m_stretches.deliveryEnded(end);
            if (m_showFrom > 0)
                noteDelivery(kind, start, end);
            ++m_deliveries;
            m_lastDeliveryEnd = end;
            if (m_afterDelivery)
                m_afterDelivery();
        }
        return handled;
    }

private:
    // What the stretch under way is made of, for describeStretch().
    struct Shown {
        MainThreadStretches::Clock::time_point start;
        MainThreadStretches::Clock::time_point lastEnd;
        qint64 deliveries = 0;
        QHash<QString, std::pair<double, qint64>> byKind; // receiver and event type: ms, count
    };

    void noteDelivery(const QString& kind, MainThreadStretches::Clock::time_point start,
                      MainThreadStretches::Clock::time_point end) {
        if (m_shown.deliveries == 0)
            m_shown.start = start;
        m_shown.lastEnd = end;
        ++m_shown.deliveries;
        std::pair<double, qint64>& entry = m_shown.byKind[kind];
        entry.first += std::chrono::duration<double, std::milli>(end - start).count();
        ++entry.second;
    }

    void describeStretch() {
        const double length =
            std::chrono::duration<double, std::milli>(m_shown.lastEnd - m_shown.start).count();
        if (m_shown.deliveries > 0 && length >= m_showFrom) {
            QList<std::pair<double, QString>> kinds;
            for (auto it = m_shown.byKind.cbegin(); it != m_shown.byKind.cend(); ++it)
                kinds.append({it->first, QStringLiteral("%1 (%2x)").arg(it.key()).arg(it->second)});
            std::sort(kinds.begin(), kinds.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            std::fprintf(stderr, "stretch %.0f ms, %lld deliveries:", length,
                         static_cast<long long>(m_shown.deliveries));
            for (qsizetype i = 0; i < std::min<qsizetype>(3, kinds.size()); ++i)
                std::fprintf(stderr, " %.0f ms %s;", kinds.at(i).first, qPrintable(kinds.at(i).second));
            std::fprintf(stderr, "\n");
        }
        m_shown = Shown();
    }

    const std::thread::id m_mainThread;
    const int m_showFrom; // describe stretches this long; 0 for none
    Shown m_shown;
    int m_depth = 0;
    QPointer<QObject> m_probe;
    qint64 m_deliveries = 0;
    MainThreadStretches::Clock::time_point m_lastDeliveryEnd;
    std::function<void()> m_afterDelivery;
    MainThreadStretches m_stretches;
};

} // namespace pellimor::bench
