/*
 * Turns one library's plug-in uses into a PackDigest: packSummaries groups the uses by pack, each
 * pack's health comes from a caller-given function, and useOf folds summary and health into a
 * compact PackUse. The packs are then sorted by id so that find() can binary-search them, and
 * their statuses are tallied into the digest's statistics. AskerWork is the off-main-thread batch:
 * it answers health from a PluginAsker built on a copy of the shared checker's answers, and hands
 * what it learnt back to the checker in finish().
 */
#include "Plugins/PackDigest.h"

#include "Plugins/PackStats.h"
#include "Plugins/PluginChecker.h"
#include "Support/Text.h"

#include <algorithm>

namespace pellimor {

namespace {

// Sorts by the same code-point order that find() and the header's ordering promises rely on.
QStringList sortedPlain(QStringList texts) {
    std::sort(texts.begin(), texts.end(), TextCompare::codePointLess);
    return texts;
}

// Owns its own PluginAsker, so the checks in digest() never touch the shared checker; only
// finish() does.
class AskerWork final : public PluginWork {
public:
    AskerWork(PluginAnswers answers, quint64 generation)
        : m_asker(std::move(answers)), m_generation(generation) {}

    PluginDigestPtr digest(const LibraryInfo& library) override {
        return PackDigests::make(
            library, [this](const PackSummary& summary) { return packHealthFrom(summary, m_asker); },
            m_generation);
    }

    // The checker keeps these answers only if it has not been told to forget since the copy was
    // taken; otherwise they are dropped.
    void finish() override { PluginChecker::shared().takeIn(m_asker.found()); }

private:
    PluginAsker m_asker;
    quint64 m_generation;
};

} // namespace

QString PackUse::placesText() const {
    // With six places "a" to "f", this gives "a, b, c, d …"; with four or fewer, no ellipsis is
    // added.
    QString text = QStringList(places.mid(0, 4)).join(QStringLiteral(", "));
    if (places.size() > 4)
        text += QStringLiteral(" \u2026");
    return text;
}

const PackUse* PackDigest::find(const QString& id) const {
    // The binary search is only valid because make() sorts the packs with this same comparator;
    // changing either one alone breaks lookups.
    const auto found =
        std::lower_bound(packs.cbegin(), packs.cend(), id, [](const PackUse& use, const QString& key) {
            return TextCompare::codePointLess(use.id, key);
        });
    return found != packs.cend() && found->id == id ? &*found : nullptr;
}

namespace PackDigests {

PackUse useOf(const PackSummary& summary, const PackHealth& health) {
    PackUse use;
    use.id = summary.id();
    use.kind = summary.kind;
    use.pack = summary.pack;
    use.status = health.status;
    use.missing = health.missing;
    use.total = health.total;
    // The counts are appended in the same order as the sorted items, so counts[i] always belongs
    // to items[i].
    use.items = sortedPlain(summary.items.keys());
    use.counts.reserve(use.items.size());
    for (const QString& item : std::as_const(use.items))
        use.counts.append(summary.items.value(item));
    use.places = sortedPlain(QStringList(summary.projects.cbegin(), summary.projects.cend()));
    use.uses = summary.uses();
    return use;
}

std::shared_ptr<const PackDigest> make(const LibraryInfo& library,
                                       const std::function<PackHealth(const PackSummary& summary)>& health,
                                       quint64 answers) {
    auto digest = std::make_shared<PackDigest>();
    digest->events = library.events;
    digest->answers = answers;
    for (const EventInfo& event : library.events) {
        for (const ProjectInfo& project : event.projects) {
            // A project whose plug-in list was never read marks the whole digest as not read. The
            // pack counts alone cannot show that gap.
            if (!project.plugins)
                digest->notRead = true;
        }
    }
    const QList<PackSummary> summaries = packSummaries(library);
    digest->packs.reserve(summaries.size());
    for (const PackSummary& summary : summaries)
        digest->packs.append(useOf(summary, health(summary)));
    // The sort comes after packSummaries, whose hash-based order is undefined. That keeps digests
    // comparable and find() valid.
    std::sort(digest->packs.begin(), digest->packs.end(),
              [](const PackUse& a, const PackUse& b) { return TextCompare::codePointLess(a.id, b.id); });
    PluginStats& stats = digest->stats;
    // Every pack counts toward the total; tally adds only the non-installed ones to the other
    // counters.
    stats.packs = int(digest->packs.size());
    for (const PackUse& use : std::as_const(digest->packs))
        PackStats::tally(stats, use.status);
    return digest;
}

std::shared_ptr<PluginWork> work(quint64 answers) {
    // The answers are copied now, on the calling (main) thread; the argument only stamps the
    // digests.
    return std::make_shared<AskerWork>(PluginChecker::shared().answers(), answers);
}

} // namespace PackDigests

} // namespace pellimor
