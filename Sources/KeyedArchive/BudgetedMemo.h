#pragma once

#include <QHash>
#include <QVariant>
#include <QtGlobal>

namespace pellimor {

// The bookkeeping every decoder of a keyed archive needs so that no archive, however its
// objects refer to each other, costs more than a bounded walk and a bounded result.
//
// It counts the values of the decoded result (`counted`), shared ones each time they appear,
// against a budget of `maxValues`. It decodes an object at most once per depth (`once`): the
// result below an object depends on the depth only, so it is remembered with its weight (the
// values counted while decoding it) and handed out again wherever the object is referenced at
// that depth, its weight counted again; the copies share their data. A remembered result that
// would take the count past the budget is not handed out: a stand-in is, counted as one value.
// Depths are below `maxDepth`.
//
// One per decode; not thread-safe.
class BudgetedMemo {
public:
    BudgetedMemo(int maxDepth, qint64 maxValues) : m_maxDepth(maxDepth), m_maxValues(maxValues) {}

    // `value`, counted as `values` values of the result.
    QVariant counted(QVariant value, qint64 values = 1) {
        m_used += values;
        return value;
    }
    // Whether the result holds the whole budget.
    bool exhausted() const { return m_used >= m_maxValues; }
    qint64 used() const { return m_used; }

    // Object `index` decoded at `depth` by `decode()` (which counts what it makes), or the
    // result remembered from an earlier decode of it at that depth, or `standIn` when that
    // would not fit the budget.
    template <typename Decode>
    QVariant once(quint64 index, int depth, const QVariant& standIn, Decode&& decode) {
        Q_ASSERT(depth >= 0 && depth < m_maxDepth);
        const quint64 key = index * quint64(m_maxDepth) + quint64(depth);
        if (const auto found = m_memo.constFind(key); found != m_memo.constEnd()) {
            if (m_used + found->weight > m_maxValues)
                return counted(standIn);
            m_used += found->weight;
            return found->value;
        }
        const qint64 before = m_used;
        QVariant result = decode();
        m_memo.insert(key, Memo{result, m_used - before});
        return result;
    }

private:
    struct Memo {
        QVariant value;
        qint64 weight = 0;
    };

    int m_maxDepth;
    qint64 m_maxValues;
    QHash<quint64, Memo> m_memo;
    qint64 m_used = 0;
};

} // namespace pellimor
