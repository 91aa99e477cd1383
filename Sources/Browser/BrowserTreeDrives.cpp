// The browser tree grouped and coloured by drive.

#include "Browser/BrowserTree.h"
#include "Catalogue/Records/RowLibrary.h"
#include "Support/Text.h"

#include <algorithm>

namespace pellimor::BrowserTree {

namespace {

// The distinct drives of the rows, in name order.
QStringList drivesOf(const QList<BNode>& nodes) {
    // Each drive is kept once; the set only filters repeats, since the final order comes from the
    // sort below and not from the order drives were first seen.
    QStringList drives;
    QSet<QString> seen;
    for (const BNode& node : nodes) {
        if (!seen.contains(node.drive)) {
            seen.insert(node.drive);
            drives.append(node.drive);
        }
    }
    // Sorted by TextCompare::lessThan, so rows on drives "B", "A", "B" give the list [A, B], and
    // that order fixes both the grouping order and the hue numbers.
    std::sort(drives.begin(), drives.end(), TextCompare::lessThan);
    return drives;
}

} // namespace

// Returns indices into `nodes`: drives in name order, and each drive's rows in the order
// sort.orderOf gives for that drive's rows alone. orderOf answers with positions in `rows`, which
// `places` maps back, e.g. drive B at indices [0, 2] with orderOf [1, 0] appends 2 then 0.
std::vector<int> groupedOrder(const QList<BNode>& nodes, const TreeSort& sort) {
    QHash<QString, QList<int>> byDrive;
    for (qsizetype i = 0; i < nodes.size(); ++i)
        byDrive[nodes.at(i).drive].append(int(i));
    std::vector<int> grouped;
    grouped.reserve(size_t(nodes.size()));
    for (const QString& drive : drivesOf(nodes)) {
        // Every drive listed by drivesOf was filled by the loop above, so this lookup never adds
        // an empty entry.
        const QList<int>& places = byDrive[drive];
        QList<BNode> rows;
        rows.reserve(places.size());
        for (const int at : places)
            rows.append(nodes.at(at));
        for (const int at : sort.orderOf(rows))
            grouped.push_back(places.at(at));
    }
    return grouped;
}

QList<BNode> groupedByDrive(const QList<BNode>& nodes, const TreeSort& sort) {
    QList<BNode> grouped;
    grouped.reserve(nodes.size());
    for (const int at : groupedOrder(nodes, sort))
        grouped.append(nodes.at(at));
    return grouped;
}

// Hue is the drive's place in name order; stripe counts the earlier rows of the same drive in
// `nodes` order, e.g. drives [B, A, B] give (1,0), (0,0), (1,1). A repeated id keeps the last
// row's paint.
PaintMap paintMap(const QList<BNode>& nodes) {
    const QStringList drives = drivesOf(nodes);
    QHash<QString, int> hues;
    for (qsizetype i = 0; i < drives.size(); ++i)
        hues.insert(drives.at(i), int(i));
    QHash<QString, int> stripes;
    PaintMap paint;
    paint.reserve(nodes.size());
    for (const BNode& node : nodes)
        paint.insert(node.id, {hues.value(node.drive), stripes[node.drive]++});
    return paint;
}

// Library rows are painted by their own id; any other row takes the path of the library that
// RowLibrary::find says owns it, and gets no tint when no owner is found. Grouping was checked
// here, so the call below passes true.
std::optional<RowTint> rowTint(const BNode& node, const PaintMap& paint, const TreeInputs& inputs,
                               const std::optional<QString>& selection, bool dark) {
    if (!inputs.groupByDrive)
        return std::nullopt;
    QString libraryId = node.id;
    if (node.kind != BNode::Kind::library) {
        const LibraryInfo* owner =
            RowLibrary::find(inputs.libraries, node.id, RowLibrary::Remainder::anything);
        if (!owner)
            return std::nullopt;
        libraryId = owner->path;
    }
    return rowTint(node, libraryId, paint, true, selection, dark);
}

std::optional<RowTint> rowTint(const BNode& node, const QString& libraryId, const PaintMap& paint,
                               bool groupByDrive, const std::optional<QString>& selection, bool dark) {
    // The selected row stays untinted so the selection colour shows plainly.
    if (!groupByDrive || (selection && *selection == node.id))
        return std::nullopt;
    const auto it = paint.constFind(libraryId);
    // A library missing from the paint map, for example one not in the rows that built it, gets no
    // tint.
    if (it == paint.cend())
        return std::nullopt;
    // Odd stripes get the stronger opacity: stripe 1 in dark mode is 0.22, stripe 2 in light mode
    // 0.08.
    const bool odd = it->stripe % 2 != 0;
    RowTint tint;
    // The drive number wraps round the hue count, so if the count were 6, drive 7 would take hue
    // 1.
    tint.hue = RowTint::Hue(it->hue % RowTint::hueCount);
    tint.opacity = odd ? (dark ? 0.22 : 0.15) : (dark ? 0.12 : 0.08);
    return tint;
}

} // namespace pellimor::BrowserTree
