#include "Support/TextRanks.h"

#include "Support/ParallelChunks.h"
#include "Support/Text.h"
#include "Support/TextHash.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pellimor::TextRanks {

namespace {

// Below this many distinct texts, comparing them directly costs less than making their keys.
constexpr qsizetype kKeyedFrom = 256;
// How many texts pass between two looks at the stop token.
constexpr qsizetype kStopEvery = 4096;
// From this many distinct texts their keys may be made on several threads.
constexpr qsizetype kParallelFrom = 16384;

// The first level of TextCompare's order (letter case ignored, numbers by value, the same
// language), as a collator that gives sort keys. QCollator is not safe to share between
// threads, so every thread has its own.
struct KeyCollator {
    QCollator order;
    bool numeric = false;

    KeyCollator() {
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        order.setLocale(locale);
        order.setNumericMode(true);
        order.setCaseSensitivity(Qt::CaseInsensitive);
        // Without numbers by value (a Qt without ICU) TextCompare orders by digit runs of its
        // own, which no sort key reproduces.
        numeric = order.compare(QStringLiteral("Event 2"), QStringLiteral("Event 10")) < 0 &&
                  order.compare(QStringLiteral("a"), QStringLiteral("A")) == 0;
    }
};

KeyCollator& keyCollator() {
    thread_local KeyCollator instance;
    return instance;
}

// A text pointed at with its hash, so the distinct texts are found without copying a text or
// touching its count (which the threads building other columns would contend for), and each
// text is read to hash it once.
struct Pointed {
    size_t hash;
    const QString* text;
};
struct PointedHash {
    size_t operator()(const Pointed& pointed) const { return pointed.hash; }
};
struct PointedEqual {
    bool operator()(const Pointed& a, const Pointed& b) const {
        // Rows share texts: the same characters are the same text without reading them.
        return a.hash == b.hash &&
               ((a.text->constData() == b.text->constData() && a.text->size() == b.text->size()) ||
                *a.text == *b.text);
    }
};
using DistinctTexts = std::unordered_map<Pointed, int, PointedHash, PointedEqual>;

} // namespace

QList<int> of(const QList<QString>& texts, std::stop_token stop, bool parallel) {
    std::vector<const QString*> pointed;
    pointed.reserve(size_t(texts.size()));
    for (const QString& text : texts)
        pointed.push_back(&text);
    return ofPointed(pointed, stop, parallel);
}

QList<int> ofPointed(const std::vector<const QString*>& texts, std::stop_token stop, bool parallel) {
    // Each distinct text once: names repeat down a table (a library's name on each of its
    // projects), and collating is what costs.
    const qsizetype count = qsizetype(texts.size());
    std::vector<const QString*> distinct;
    QList<int> slotOf(count);
    if (parallel && count >= kParallelFrom) {
        // Texts go to shards by their hash, and each shard finds its distinct texts on a
        // thread of its own: equal texts always meet in the same shard, so nothing is merged.
        constexpr qsizetype kShards = 32;
        std::vector<size_t> hashes(static_cast<size_t>(count));
        const qsizetype per = (count + kShards - 1) / kShards;
        runShownInChunks(kShards, kShards, [&](qsizetype begin, qsizetype end) {
            for (qsizetype piece = begin; piece < end; ++piece) {
                for (qsizetype i = piece * per; i < std::min(count, (piece + 1) * per); ++i)
                    hashes[size_t(i)] = TextHash()(*texts[size_t(i)]);
            }
        });
        std::vector<std::vector<const QString*>> shardTexts(static_cast<size_t>(kShards));
        runShownInChunks(kShards, kShards, [&](qsizetype begin, qsizetype end) {
            for (qsizetype shard = begin; shard < end; ++shard) {
                DistinctTexts own;
                std::vector<const QString*>& found = shardTexts[size_t(shard)];
                for (qsizetype i = 0; i < count; ++i) {
                    if (hashes[size_t(i)] % size_t(kShards) != size_t(shard))
                        continue;
                    if (i % kStopEvery == 0 && stop.stop_requested())
                        return;
                    const auto [it, added] =
                        own.try_emplace({hashes[size_t(i)], texts[size_t(i)]}, int(found.size()));
                    if (added)
                        found.push_back(texts[size_t(i)]);
                    slotOf[i] = it->second;
                }
            }
        });
        if (stop.stop_requested())
            return {};
        std::vector<int> offset(static_cast<size_t>(kShards));
        for (qsizetype shard = 0; shard < kShards; ++shard) {
            offset[size_t(shard)] = int(distinct.size());
            const std::vector<const QString*>& found = shardTexts[size_t(shard)];
            distinct.insert(distinct.end(), found.cbegin(), found.cend());
        }
        for (qsizetype i = 0; i < count; ++i)
            slotOf[i] += offset[hashes[size_t(i)] % size_t(kShards)];
    } else {
        DistinctTexts slots;
        for (qsizetype i = 0; i < count; ++i) {
            if (i % kStopEvery == 0 && stop.stop_requested())
                return {};
            const auto [it, added] =
                slots.try_emplace({TextHash()(*texts[size_t(i)]), texts[size_t(i)]}, int(distinct.size()));
            if (added)
                distinct.push_back(texts[size_t(i)]);
            slotOf[i] = it->second;
        }
    }
    const auto text = [&](int slot) -> const QString& { return *distinct[size_t(slot)]; };
    const qsizetype distinctCount = qsizetype(distinct.size());

    std::vector<int> order(static_cast<size_t>(distinctCount));
    std::iota(order.begin(), order.end(), 0);
    const KeyCollator& collator = keyCollator();
    std::vector<QCollatorSortKey> keys;
    if (distinctCount >= kKeyedFrom && collator.numeric) {
        // TextCompare compares composed texts; so do the keys. Each thread keys with its own
        // collator.
        std::vector<std::optional<QCollatorSortKey>> made(static_cast<size_t>(distinctCount));
        const auto keyRange = [&](qsizetype begin, qsizetype end) {
            const KeyCollator& own = keyCollator();
            for (qsizetype i = begin; i < end; ++i) {
                if (i % kStopEvery == 0 && stop.stop_requested())
                    return;
                made[size_t(i)] = own.order.sortKey(TextCompare::composed(text(int(i))));
            }
        };
        if (parallel && distinctCount >= kParallelFrom)
            runShownInChunks(distinctCount, std::max<qsizetype>(1, distinctCount / kStopEvery), keyRange);
        else
            keyRange(0, distinctCount);
        if (stop.stop_requested())
            return {};
        keys.reserve(size_t(distinctCount));
        for (std::optional<QCollatorSortKey>& key : made)
            keys.push_back(std::move(*key));
        // Equal keys differ only in what the first level ignores (letter case, say): the full
        // comparison settles those, so the order is exactly TextCompare's.
        const auto before = [&](int a, int b) {
            if (const int c = keys[size_t(a)].compare(keys[size_t(b)]); c != 0)
                return c < 0;
            return TextCompare::localizedStandard(text(a), text(b)) < 0;
        };
        if (parallel && distinctCount >= kParallelFrom)
            sortInPieces(order, before);
        else
            std::sort(order.begin(), order.end(), before);
    } else {
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return TextCompare::lessThan(text(a), text(b)); });
    }
    if (stop.stop_requested())
        return {};

    QList<int> rankOf(distinctCount);
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0) {
            const int a = order[i - 1];
            const int b = order[i];
            const bool keyed = !keys.empty();
            if ((keyed && keys[size_t(a)].compare(keys[size_t(b)]) != 0) ||
                TextCompare::localizedStandard(text(a), text(b)) != 0)
                ++rank;
        }
        rankOf[order[i]] = rank;
    }
    QList<int> ranks(count);
    for (qsizetype i = 0; i < count; ++i)
        ranks[i] = rankOf.at(slotOf.at(i));
    return ranks;
}

} // namespace pellimor::TextRanks
