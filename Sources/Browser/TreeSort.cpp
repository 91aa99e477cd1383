/*
 * Orders the library browser's rows by a list of column keys. Each key's column is resolved to a
 * Field: unknown columns are dropped, and if none are left the sort falls back to name ascending.
 * orderOf gathers each row's Facts once. It turns every compared text (name, version, details)
 * into an integer rank, so no comparison collates strings, then stable-sorts row indices key by
 * key. Ranks of large text sets are kept in a memo per text, shared across threads and looked up
 * by where each text's characters lie. apply uses that order to rearrange a node list.
 */
#include "Browser/TreeSort.h"

#include "Support/TextRanks.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <vector>

namespace pellimor {

namespace {

// The sortable fields; Facts carries one value for each, and compare() picks which one decides.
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

// Maps a column name to its field, or nullopt when the name is unknown. Both "bar" and
// "reclaimable" sort by reclaimable space. The table is built on first use and only read
// afterwards.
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

// The ranks of the last many texts ranked for one field, by where each text's characters lie,
// which the memo keeps so that no other text can take their place. A layout ranks its tens of
// thousands of library rows at every search, by names that mostly stay the same, and the
// ranks of a set order any part of it as that part's own ranks would. Any thread.
class RankMemo {
public:
    // The ranks of `texts` when every one of them was among the texts kept.
    std::optional<QList<int>> find(const std::vector<const QString*>& texts) const {
        // Fails as a whole when any text is missing, since a partial list would leave some rows
        // without a rank.
        const std::lock_guard lock(m_mutex);
        if (m_rank.isEmpty())
            return std::nullopt;
        QList<int> ranks;
        ranks.reserve(qsizetype(texts.size()));
        for (const QString* text : texts) {
            const auto it = m_rank.constFind(keyOf(*text));
            if (it == m_rank.cend())
                return std::nullopt;
            ranks.append(it.value());
        }
        return ranks;
    }

    // Keeps `texts` and their `ranks` in place of the texts kept before.
    void keep(const std::vector<const QString*>& texts, const QList<int>& ranks) {
        if (ranks.size() != qsizetype(texts.size()))
            return; // stopped before they were ranked
        // The new containers are built outside the lock, so find() on other threads waits only for
        // the swap.
        QStringList kept;
        QHash<Key, int> rank;
        kept.reserve(ranks.size());
        rank.reserve(ranks.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            // The copy holds on to the characters each key points at, so while kept no other text
            // can come to lie at the same address.
            kept.append(*texts[i]);
            rank.insert(keyOf(*texts[i]), ranks.at(qsizetype(i)));
        }
        const std::lock_guard lock(m_mutex);
        // The lock is declared after kept and rank, so it is released before the swapped-out old
        // memo is freed.
        std::swap(m_kept, kept);
        std::swap(m_rank, rank);
    }

private:
    using Key = std::pair<quintptr, qsizetype>;
    // A key is the address of the first character plus the length. Two texts sharing characters
    // but of different lengths get different keys.
    static Key keyOf(const QString& text) {
        return {reinterpret_cast<quintptr>(text.constData()), text.size()};
    }

    mutable std::mutex m_mutex;
    QStringList m_kept;
    QHash<Key, int> m_rank;
};

// Below this many texts ranking them costs little, and a memo of them would push out a larger.
constexpr size_t kMemoFrom = 4096;

// Three-way comparison using only operator<: -1 if a is less, 1 if b is less, 0 when neither is.
template <typename T> int order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The text fields compare their precomputed ranks, not the strings themselves.
int compare(const TreeSort::Facts& a, const TreeSort::Facts& b, Field field) {
    switch (field) {
    case Field::name:
        return order(a.name, b.name);
    case Field::fcp:
        return order(a.fcp, b.fcp);
    case Field::details:
        return order(a.details, b.details);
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
        return order(a.reclaimable, b.reclaimable);
    case Field::missingFiles:
        return order(a.missingFiles, b.missingFiles);
    case Field::pluginProblems:
        return order(a.pluginProblems, b.pluginProblems);
    case Field::alertScore:
        return order(a.alertScore, b.alertScore);
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

struct ResolvedKey {
    Field field;
    bool ascending;
};

// Example: keys [("fcp", descending), ("bogus", ascending)] give [{fcp, descending}]; keys
// [("bogus", ascending)] give [{name, ascending}]. Duplicate columns are kept, but a later
// duplicate never decides anything.
std::vector<ResolvedKey> resolve(const QList<TreeSortKey>& keys) {
    std::vector<ResolvedKey> resolved;
    for (const TreeSortKey& key : keys) {
        if (const std::optional<Field> field = fieldOf(key.column))
            resolved.push_back({*field, key.ascending});
    }
    if (resolved.empty())
        resolved.push_back({Field::name, true});
    return resolved;
}

} // namespace

TreeSort TreeSort::byName() {
    // One key: the name column, ascending.
    return {{{QStringLiteral("name"), true}}};
}

// Example: "name ascending, size descending". Unknown columns are listed as written, and no keys
// give an empty string.
QString TreeSort::text() const {
    QStringList parts;
    for (const TreeSortKey& key : keys)
        parts.append(key.column +
                     (key.ascending ? QStringLiteral(" ascending") : QStringLiteral(" descending")));
    return parts.join(QStringLiteral(", "));
}

// Because of resolve()'s fallback, a sort with no known column still compares the name.
bool TreeSort::compares(Text text) const {
    const Field wanted = text == Text::name ? Field::name : (text == Text::fcp ? Field::fcp : Field::details);
    const std::vector<ResolvedKey> resolved = resolve(keys);
    return std::any_of(resolved.cbegin(), resolved.cend(),
                       [&](const ResolvedKey& key) { return key.field == wanted; });
}

// An invalid date becomes the lowest value, so undated rows come first ascending and last
// descending.
qint64 TreeSort::dateKey(const QDateTime& date) {
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// The three text slots are left alone here; orderOf fills them with ranks.
TreeSort::Facts TreeSort::factsOf(const BNode& node) {
    Facts facts;
    facts.modified = dateKey(node.modified);
    facts.size = node.size;
    facts.optimized = node.optimized;
    facts.proxy = node.proxy;
    facts.render = node.render;
    facts.reclaimable = node.reclaimable();
    facts.missingFiles = node.missingFiles;
    facts.pluginProblems = node.pluginProblems();
    facts.alertScore = node.alertScore();
    return facts;
}

// The sort is stable, so rows equal on every key keep their incoming order. Descending reverses
// only its own key: with size descending then name ascending, ties on size are broken A to Z.
void TreeSort::sort(std::vector<int>& order, const std::vector<Facts>& facts) const {
    if (order.size() < 2)
        return;
    const std::vector<ResolvedKey> resolved = resolve(keys);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Facts& x = facts[size_t(a)];
        const Facts& y = facts[size_t(b)];
        for (const ResolvedKey& key : resolved) {
            const int c = compare(x, y, key.field);
            if (c != 0)
                return key.ascending ? c < 0 : c > 0;
        }
        return false;
    });
}

// Also true for the name fallback of a sort whose columns are all unknown.
bool TreeSort::comparesTextsOnly() const {
    const std::vector<ResolvedKey> resolved = resolve(keys);
    return std::all_of(resolved.cbegin(), resolved.cend(), [](const ResolvedKey& key) {
        return key.field == Field::name || key.field == Field::fcp || key.field == Field::details;
    });
}

std::vector<int> TreeSort::orderOf(const QList<BNode>& nodes, bool parallel) const {
    return orderOf(
        nodes.size(), [&](qsizetype i) -> const BNode& { return nodes.at(i); }, parallel);
}

// Returns indices into the node source: [2, 0, 1] means row 2 comes first. `node` is called
// several times per row, so it must return the same node each time.
std::vector<int> TreeSort::orderOf(qsizetype count, const std::function<const BNode&(qsizetype)>& node,
                                   bool parallel) const {
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Zero or one row is already in order, and no facts or ranks are gathered.
    if (count < 2)
        return order;
    std::vector<Facts> facts;
    facts.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        facts.push_back(factsOf(node(i)));
    // Each text collated once, however many rows share it, and never at a comparison.
    const auto rank = [&](Text text, QString BNode::*field, int Facts::*slot) {
        // Texts that no key compares are never ranked.
        if (!compares(text))
            return;
        std::vector<const QString*> texts;
        texts.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            texts.push_back(&(node(i).*field));
        // Static, so every TreeSort on every thread shares these memos; RankMemo does its own
        // locking. There is one memo for each Text value.
        static std::array<RankMemo, 3> memos; // one per text compared
        RankMemo& memo = memos[size_t(text)];
        // Sets of fewer than kMemoFrom texts are ranked afresh each time and never stored.
        const bool many = texts.size() >= kMemoFrom;
        std::optional<QList<int>> remembered = many ? memo.find(texts) : std::nullopt;
        const bool found = remembered.has_value();
        const QList<int> ranks = found ? *std::move(remembered) : TextRanks::ofPointed(texts, {}, parallel);
        // Only a freshly ranked large set replaces the memo; a hit leaves it as it is.
        if (many && !found)
            memo.keep(texts, ranks);
        // Bounded by ranks.size(), so if ranking stopped early the remaining slots stay untouched.
        for (qsizetype i = 0; i < ranks.size(); ++i)
            facts[size_t(i)].*slot = ranks.at(i);
    };
    rank(Text::name, &BNode::name, &Facts::name);
    rank(Text::fcp, &BNode::fcpVersion, &Facts::fcp);
    rank(Text::details, &BNode::details, &Facts::details);
    sort(order, facts);
    return order;
}

void TreeSort::apply(QList<BNode>& nodes) const {
    // Zero or one node is already sorted.
    if (nodes.size() < 2)
        return;
    const std::vector<int> order = orderOf(nodes);
    QList<BNode> sorted;
    sorted.reserve(nodes.size());
    // Each node is moved exactly once into its new position; the moved-from list is then replaced
    // whole.
    for (const int at : order)
        sorted.append(std::move(nodes[at]));
    nodes = std::move(sorted);
}

} // namespace pellimor
