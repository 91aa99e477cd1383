#pragma once

#include "Catalogue/Records/EventInfo.h"

#include <QList>
#include <QStringList>

namespace pellimor {

// The byte counts of one figure column, kept as the few longest texts: the widest text is among
// them (ColumnWidths measures the longest few), and most of a million sizes are never written.
class LongestFigures {
public:
    void add(qint64 bytes);
    // The counts another gathered after these, as if each were added here.
    void add(const LongestFigures& later);
    QStringList texts() const;

private:
    static constexpr qsizetype kKept = 16;
    struct Kept {
        qint64 bytes;
        qsizetype length;
    };
    QList<Kept> m_kept;
};

// The byte counts of some rows' figure columns: "Size", "Optimized", "Proxy", "Render" and
// "Reclaimable".
struct RowFigures {
    LongestFigures size, optimized, proxy, render, reclaimable;

    void add(qint64 total, qint64 opt, qint64 prox, qint64 rend, qint64 recl);
    // An event row's, as its cells show them.
    void add(const EventInfo& event);
    // What another gathered after these.
    void add(const RowFigures& later);
};

} // namespace pellimor
