#pragma once

#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Store/PluginCounter.h"
#include "Plugins/PackHealth.h"
#include "Plugins/PackSummary.h"
#include "Plugins/PluginStatus.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace pellimor {

class PluginAsker;

// One pack as one library uses it, in the compact form the catalogue keeps for every library
// (a pack summary's hashes would cost a kilobyte or more each): what the Plug-ins tab shows of
// it, searches in it, and counts. A plain value.
struct PackUse {
    QString id; // kind + "|" + pack, the pack's identity
    QString kind;
    QString pack;
    PluginStatus status = PluginStatus::installed; // its health in this library
    QStringList missing;                           // the health's missing names, in its order
    qsizetype total = 0;                           // distinct identifiers
    QStringList items;                             // distinct item names, in plain code-point order
    QList<qint64> counts;                          // each item's uses, in the order of `items`
    QStringList places;                            // its place labels, in plain code-point order
    qint64 uses = 0;                               // every item's uses (saturating)

    // A library row's details: the first four places joined with ", ", then " …" when there
    // are more.
    QString placesText() const;

    bool operator==(const PackUse&) const = default;
};

// A library's digest as the plug-in tool works it out: its counts and its packs.
struct PackDigest final : PluginDigest {
    QList<PackUse> packs; // in plain code-point order of their ids

    // The library's use of the pack with `id`, or null.
    const PackUse* find(const QString& id) const;
};

namespace PackDigests {

// One pack as a library uses it, from its summary and its health.
PackUse useOf(const PackSummary& summary, const PackHealth& health);

// The digest of `library`, stamped with the answers' generation `answers`, each pack's health
// as `health` tells (packHealth on the main thread; a PluginAsker's off it).
std::shared_ptr<const PackDigest> make(const LibraryInfo& library,
                                       const std::function<PackHealth(const PackSummary& summary)>& health,
                                       quint64 answers);

// A batch for PluginCounter::work: it checks from a copy of the shared checker's
// answers taken now (main thread), and its finish() hands what it learnt back to the checker.
std::shared_ptr<PluginWork> work(quint64 answers);

} // namespace PackDigests

} // namespace pellimor
