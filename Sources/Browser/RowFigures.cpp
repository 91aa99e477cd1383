/*
 * Keeps, per figure column, at most 16 byte counts whose formatted text is longest, longest first,
 * and merges partial gatherings by adding each kept count again.
 */
#include "Browser/RowFigures.h"

#include "Support/Numbers.h"

#include <algorithm>

namespace pellimor {

void LongestFigures::add(qint64 bytes) {
    const qsizetype length = ByteCount::fileLength(bytes);
    // Full, and no longer than the shortest kept: it could never be among the widest.
    if (m_kept.size() >= kKept && length <= m_kept.last().length)
        return;
    // Descending by length; upper_bound places a new count after those of equal length, so lengths
    // [8, 7, 7] plus a 7 give [8, 7, 7, 7], and earlier counts win ties when the last is removed.
    const auto at = std::upper_bound(m_kept.begin(), m_kept.end(), length,
                                     [](qsizetype l, const Kept& k) { return l > k.length; });
    m_kept.insert(at, {bytes, length});
    if (m_kept.size() > kKept)
        m_kept.removeLast();
}

void LongestFigures::add(const LongestFigures& later) {
    for (const Kept& kept : later.m_kept)
        add(kept.bytes);
}

QStringList LongestFigures::texts() const {
    QStringList list;
    for (const Kept& kept : m_kept)
        list.append(ByteCount::file(kept.bytes));
    return list;
}

void RowFigures::add(qint64 total, qint64 opt, qint64 prox, qint64 rend, qint64 recl) {
    size.add(total);
    optimized.add(opt);
    proxy.add(prox);
    render.add(rend);
    reclaimable.add(recl);
}

void RowFigures::add(const EventInfo& event) {
    add(event.totalSize(), event.optimizedSize, event.proxySize, event.renderSize, event.clearableSize());
}

void RowFigures::add(const RowFigures& later) {
    size.add(later.size);
    optimized.add(later.optimized);
    proxy.add(later.proxy);
    render.add(later.render);
    reclaimable.add(later.reclaimable);
}

} // namespace pellimor
