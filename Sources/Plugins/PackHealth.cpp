/*
 * Judges how well a pack is installed from the status of each of its identifiers. healthOf holds
 * the rule and takes any callable that maps an identifier to a status. packHealth feeds it the
 * shared checker on the main thread. packHealthFrom feeds it a PluginAsker working from a copied
 * set of answers.
 */
#include "Plugins/PackHealth.h"

#include "Plugins/PluginChecker.h"
#include "Support/Text.h"

#include <algorithm>

namespace pellimor {

namespace {

template <typename Status> PackHealth healthOf(const PackSummary& summary, Status&& status) {
    PackHealth health;
    bool anyInstalled = false;
    bool anyUndecided = false;
    for (const QString& id : summary.ids) {
        // Every status is handled: missing identifiers are named, and installed and undecided ones
        // are only flagged.
        switch (status(id)) {
        case PluginStatus::missing: {
            const auto name = summary.idNames.constFind(id);
            health.missing.append(name != summary.idNames.constEnd() ? name.value() : id);
            break;
        }
        case PluginStatus::installed:
            anyInstalled = true;
            break;
        case PluginStatus::unverified:
        case PluginStatus::partial:
            anyUndecided = true;
            break;
        }
    }
    // For example, one missing and one installed identifier give partial; only missing identifiers
    // give missing; none missing with one unverified gives unverified. An empty ids set gives
    // installed.
    if (!health.missing.isEmpty())
        health.status = anyInstalled || anyUndecided ? PluginStatus::partial : PluginStatus::missing;
    else
        health.status = anyUndecided ? PluginStatus::unverified : PluginStatus::installed;
    // The missing list is sorted because summary.ids is a set with no defined order.
    std::sort(health.missing.begin(), health.missing.end(), TextCompare::codePointLess);
    health.total = summary.ids.size();
    return health;
}

} // namespace

PackHealth packHealth(const PackSummary& summary) {
    PluginChecker& checker = PluginChecker::shared();
    return healthOf(summary, [&](const QString& id) {
        // Only the id matters to the checker's computation and its cache, so the item name and
        // count are left empty here.
        return checker.status(PluginUse{summary.kind, summary.pack, QString(), id, 0});
    });
}

PackHealth packHealthFrom(const PackSummary& summary, PluginAsker& asker) {
    return healthOf(summary, [&](const QString& id) { return asker.status(id); });
}

} // namespace pellimor
