/*
 * Sorts browser nodes by an ordered list of column keys and prints that list as text.
 * TreeSort::apply turns each column name into a field through fieldOf, skips names it does not
 * know, and falls back to name ascending when none is left. It then stable-sorts by comparing
 * field after field, so a later key only breaks ties left by earlier ones.
 */
#include "Browser/TreeSort.h"

#include "Support/Text.h"

#include <algorithm>
#include <vector>

namespace pellimor {

namespace {

enum class Field {
    name,
    fcp,
    details,
    modified,
    size,
    optimized,
    proxy,
    render,
    reclaimable,
    missingFiles,
    pluginProblems,
    alertScore
};

// Maps a column name to its field, or nullopt for an unknown name; "bar" and "reclaimable" both
// sort by the reclaimable amount.
std::optional<Field> fieldOf(const QString& column) {
    static const QHash<QString, Field> fields{
        {QStringLiteral("name"), Field::name},
        {QStringLiteral("fcp"), Field::fcp},
        {QStringLiteral("details"), Field::details},
        {QStringLiteral("modified"), Field::modified},
        {QStringLiteral("size"), Field::size},
        {QStringLiteral("bar"), Field::reclaimable},
        {QStringLiteral("optimized"), Field::optimized},
        {QStringLiteral("proxy"), Field::proxy},
        {QStringLiteral("render"), Field::render},
        {QStringLiteral("reclaimable"), Field::reclaimable},
        {QStringLiteral("missingFiles"), Field::missingFiles},
        {QStringLiteral("missingPlugins"), Field::pluginProblems},
        {QStringLiteral("alerts"), Field::alertScore},
    };
    const auto it = fields.constFind(column);
    return it == fields.cend() ? std::nullopt : std::optional<Field>(*it);
}

// Three-way result from operator< alone: order(3, 5) is -1, order(5, 3) is 1, and order(4, 4) is
// 0.
template <typename T> int order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Negative when a sorts before b, positive when after, zero when equal; text fields use the
// localized standard text comparison, the rest use their natural order.
int compare(const BNode& a, const BNode& b, Field field) {
    switch (field) {
    case Field::name:
        return TextCompare::localizedStandard(a.name, b.name);
    case Field::fcp:
        return TextCompare::localizedStandard(a.fcpVersion, b.fcpVersion);
    case Field::details:
        return TextCompare::localizedStandard(a.details, b.details);
    case Field::modified:
        return order(a.modified, b.modified);
    case Field::size:
        return order(a.size, b.size);
    case Field::optimized:
        return order(a.optimized, b.optimized);
    case Field::proxy:
        return order(a.proxy, b.proxy);
    case Field::render:
        return order(a.render, b.render);
    case Field::reclaimable:
        return order(a.reclaimable(), b.reclaimable());
    case Field::missingFiles:
        return order(a.missingFiles, b.missingFiles);
    case Field::pluginProblems:
        return order(a.pluginProblems(), b.pluginProblems());
    case Field::alertScore:
        return order(a.alertScore(), b.alertScore());
    }
    // Reached only for a value outside the enum, which then counts as a tie.
    return 0;
}

struct ResolvedKey {
    Field field;
    bool ascending;
};

} // namespace

TreeSort TreeSort::byName() {
    return {{{QStringLiteral("name"), true}}};
}

// Joins the keys as, for example, "name ascending, size descending".
QString TreeSort::text() const {
    QStringList parts;
    for (const TreeSortKey& key : keys)
        parts.append(key.column +
                     (key.ascending ? QStringLiteral(" ascending") : QStringLiteral(" descending")));
    return parts.join(QStringLiteral(", "));
}

void TreeSort::apply(QList<BNode>& nodes) const {
    if (nodes.size() < 2)
        return;
    std::vector<ResolvedKey> resolved;
    for (const TreeSortKey& key : keys) {
        // Unknown columns are dropped rather than treated as ties.
        if (const std::optional<Field> field = fieldOf(key.column))
            resolved.push_back({*field, key.ascending});
    }
    // With no usable key the nodes still get a defined order.
    if (resolved.empty())
        resolved.push_back({Field::name, true});
    // Stable, so nodes equal on every key keep their incoming order. Descending flips the
    // comparison for that key only, so ties still fall through to the next key.
    std::stable_sort(nodes.begin(), nodes.end(), [&](const BNode& a, const BNode& b) {
        for (const ResolvedKey& key : resolved) {
            const int c = compare(a, b, key.field);
            if (c != 0)
                return key.ascending ? c < 0 : c > 0;
        }
        // Equal on every key: neither node goes first.
        return false;
    });
}

} // namespace pellimor
