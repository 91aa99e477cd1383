#pragma once

#include "Browser/BNode.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace pellimor {

// One key of the browser's sort order: a column identifier (BrowserColumns::declared) and its
// direction.
struct TreeSortKey {
    QString column;
    bool ascending = true;
    bool operator==(const TreeSortKey&) const = default;
};

// The library browser's sort order: the keys of the clicked column headers, the first deciding.
// Each column sorts by its own field: "name", "fcp" and "details" by text in the file manager's
// order (TextCompare::localizedStandard); "modified" by date; "size", "optimized", "proxy",
// "render" by bytes; "bar" and "reclaimable" by the reclaimable bytes; "missingFiles" by count;
// "missingPlugins" by BNode::pluginProblems; "alerts" by BNode::alertScore. Keys naming no
// column are passed over; an order left with no key sorts by name, ascending. A plain value;
// any thread.
struct TreeSort {
    QList<TreeSortKey> keys;

    // By name, ascending: the browser's first order.
    static TreeSort byName();

    // The keys as text, "name ascending, size descending": part of the tree's cache key.
    QString text() const;

    // Sorts `nodes` (not their children) in place; rows that compare equal keep their order.
    void apply(QList<BNode>& nodes) const;
    // The order apply() gives, as the places of `nodes`.
    // `parallel`: tens of thousands of texts are collated on the work pool's threads too (not
    // from the main thread, which would wait for them).
    std::vector<int> orderOf(const QList<BNode>& nodes, bool parallel = false) const;
    // The same of `count` rows held elsewhere, `node(i)` the i-th: the rows are not copied.
    std::vector<int> orderOf(qsizetype count, const std::function<const BNode&(qsizetype)>& node,
                             bool parallel = false) const;

    // What the order reads of one row, worked out once per row so that a sort compares numbers:
    // texts as their ranks among the texts sorted together (TextRanks), dates as milliseconds.
    struct Facts {
        int name = 0;
        int fcp = 0;
        int details = 0;
        qint64 modified = 0;
        qint64 size = 0;
        qint64 optimized = 0;
        qint64 proxy = 0;
        qint64 render = 0;
        qint64 reclaimable = 0;
        qint64 missingFiles = 0;
        qint64 pluginProblems = 0;
        int alertScore = 0;
    };
    enum class Text { name, fcp, details };
    // Whether the order compares the text, so its ranks must be filled in.
    bool compares(Text text) const;
    // Whether the order compares texts alone, whose ranks are filled in apart: a row's other
    // facts need not be read.
    bool comparesTextsOnly() const;
    // A row's facts but its text ranks.
    static Facts factsOf(const BNode& node);
    // The date as the order compares it: an invalid date before every valid one.
    static qint64 dateKey(const QDateTime& date);
    // Sorts `order`, indexes into `facts`; indexes that compare equal keep their order.
    void sort(std::vector<int>& order, const std::vector<Facts>& facts) const;

    bool operator==(const TreeSort&) const = default;
};

} // namespace pellimor
