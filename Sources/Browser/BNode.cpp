/*
 * Derives a browser row's sort keys from its fields and compares rows field by field, children
 * included.
 */
#include "Browser/BNode.h"

#include "Catalogue/Records/PluginProblems.h"
#include "Support/Numbers.h"

namespace pellimor {

qint64 BNode::reclaimable() const {
    return ByteSum::saturatingSum({optimized, proxy, render});
}

int BNode::alertScore() const {
    // Backup alone gives 1, damaged alone 2, and both 3.
    return (isBackup ? 1 : 0) + (damaged ? 2 : 0);
}

qint64 BNode::pluginProblems() const {
    return pluginProblemScore(missingPlugins, partialPlugins);
}

bool BNode::operator==(const BNode&) const = default;

} // namespace pellimor
