/*
 * Derived figures and equality for one browser row.
 */
#include "Browser/BNode.h"

#include "Support/Numbers.h"

#include <algorithm>
#include <tuple>

namespace pellimor {

qint64 BNode::reclaimable() const {
    return ByteSum::saturatingSum({optimized, proxy, render});
}

// A backup adds 1 and damage adds 2, so a damaged backup scores 3, above either alone.
int BNode::alertScore() const {
    return (isBackup ? 1 : 0) + (damaged ? 2 : 0);
}

// One missing plug-in weighs as much as a thousand partial ones, so 2 missing and 3 partial give
// 2003.
qint64 BNode::pluginProblems() const {
    return qint64(missingPlugins) * 1000 + partialPlugins;
}

// Compares every listed field but not the children, so two rows with the same own cells are the
// same row even when their subtrees differ. operator== adds the children, recursively and in
// order.
bool BNode::sameRow(const BNode& that) const {
    const auto fields = [](const BNode& n) {
        return std::tie(n.id, n.kind, n.name, n.details, n.modified, n.hasDate, n.size, n.original,
                        n.optimized, n.proxy, n.render, n.other, n.online, n.update, n.missingPlugins,
                        n.partialPlugins, n.missingFiles, n.isBackup, n.damaged, n.fcpVersion, n.fcpInstalled,
                        n.reasons, n.dim, n.autoOpen, n.hasChildren, n.drive);
    };
    return fields(*this) == fields(that);
}

bool BNode::operator==(const BNode& that) const {
    return sameRow(that) &&
           std::equal(children.cbegin(), children.cend(), that.children.cbegin(), that.children.cend(),
                      [](const BNode& a, const BNode& b) { return a == b; });
}

} // namespace pellimor
