/*
 * Runs the unchanged checks a walk queues, on the work pool. add() queues each path once and
 * starts a worker while fewer than the limit run. Workers take paths in queue order and keep the
 * signatures of readable ones for take() to hand out once. close() empties the queue, so workers
 * stop after their current check.
 */
#include "Catalogue/Scan/ScanPrefetch.h"

#include "Catalogue/Reader/LibraryReader.h"
#include "Support/WorkPool.h"

#include <QThreadPool>

namespace pellimor {

ScanPrefetch::ScanPrefetch(qsizetype limit, std::stop_token stop)
    : m_limit(std::max<qsizetype>(1, limit)), m_stop(std::move(stop)) {}

void ScanPrefetch::add(const QString& path) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed || m_queued.contains(path))
            return;
        m_queued.insert(path);
        m_queue.append(path);
        if (m_running >= m_limit)
            return; // a running worker takes it next
        // Counted under the lock before the task starts, so concurrent adds never start more
        // workers than the limit.
        ++m_running;
    }
    workPool()->start([self = shared_from_this()] { self->work(); });
}

void ScanPrefetch::close() {
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    m_queue.clear();
    // Reset along with the clear, so a worker's next test finds nothing left and ends.
    m_next = 0;
}

std::optional<QString> ScanPrefetch::take(const QString& path) {
    const std::lock_guard lock(m_mutex);
    const auto it = m_signatures.find(path);
    if (it == m_signatures.end())
        return std::nullopt;
    QString signature = std::move(it.value());
    m_signatures.erase(it);
    return signature;
}

void ScanPrefetch::work() {
    for (;;) {
        QString path;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stop.stop_requested() || m_next >= m_queue.size()) {
                --m_running;
                return;
            }
            path = m_queue.at(m_next++);
        }
        // Loops back to the locked test, which sees the stop and lowers the running count.
        if (m_stop.stop_requested())
            continue;
        LibraryReader::UnchangedCheck check = LibraryReader::unchangedCheck(path);
        if (!check.readable)
            continue;
        {
            const std::lock_guard lock(m_mutex);
            m_signatures.emplace(path, std::move(check.signature));
        }
        // The worker yields to other work. Its new task carries the same running count, so the
        // count is not lowered here.
        if (workPoolIsBusy()) {
            workPool()->start([self = shared_from_this()] { self->work(); });
            return;
        }
    }
}

} // namespace pellimor
