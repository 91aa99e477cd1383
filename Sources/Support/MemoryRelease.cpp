#include "Support/MemoryRelease.h"

#include "Support/WorkPool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <malloc.h>

namespace pellimor::MemoryRelease {

namespace {
std::atomic<qint64> releases{0};
std::atomic<qint64> pending{0}; // bytes dropped since the last release
} // namespace

void releaseFreed() {
    releases.fetch_add(1);
    pending.store(0);
    (void)::malloc_trim(0);
}

void afterDrop(qint64 freedBytes) {
    if (freedBytes <= 0)
        return;
    if (pending.fetch_add(freedBytes) + freedBytes < kLargeDrop)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        pending.store(0);
        workPool()->start([] { releaseFreed(); });
        return;
    }
    // Returned once the drops have settled: a search typed on drops one large result after
    // another, and pages handed back in between are taken again, a fault at a time, by the
    // next search's rows; returning them costs a walk over every heap besides.
    QMetaObject::invokeMethod(
        app,
        [] {
            static QPointer<QTimer> timer;
            if (!timer) {
                timer = new QTimer(QCoreApplication::instance());
                timer->setSingleShot(true);
                timer->setInterval(kSettle);
                QObject::connect(timer, &QTimer::timeout, timer, [] {
                    if (pending.load() >= kLargeDrop)
                        workPool()->start([] { releaseFreed(); });
                });
            }
            timer->start();
        },
        Qt::QueuedConnection);
}

qint64 releaseCount() {
    return releases.load();
}

} // namespace pellimor::MemoryRelease
