/*
 * Holds what every Trash shares: the last check that an entry is still the item its caller
 * checked, the base batch move that moves items one at a time, and the refusal text for a replaced
 * item.
 */
#include "Platform/Trash.h"

#include "Support/FileCopy.h"

#include <cerrno>
#include <sys/stat.h>

namespace pellimor::platform {

Result<void> checkStillTheItem(const TrashItem& item) {
    if (!item.folder)
        return Failure{item.folder.errorText()};
    if (!isSingleName(item.name))
        return Failure{FileCopy::errorText(EINVAL)};
    // Looked up relative to the open folder, never by path; when the lookup fails, errno as it
    // left it becomes the message.
    const std::optional<ItemFacts> now = item.folder.entryFacts(item.name);
    if (!now)
        return Failure{FileCopy::errorText(errno)};
    // The kind too: an inode number freed by the item may have been given to what replaced it.
    if (!now->sameItem(item.facts) || (now->mode & S_IFMT) != (item.facts.mode & S_IFMT))
        return Failure{changedSinceChecked()};
    return {};
}

std::vector<Result<void>> Trash::moveAllToTrash(const std::vector<TrashItem>& items) {
    std::vector<Result<void>> results;
    results.reserve(items.size());
    // A failed item does not stop the rest, and each result sits at its item's index.
    for (const TrashItem& item : items)
        results.push_back(moveToTrash(item));
    return results;
}

QString changedSinceChecked() {
    return QStringLiteral("It changed since it was checked, so it was left alone.");
}

} // namespace pellimor::platform
