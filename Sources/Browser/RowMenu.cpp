/*
 * Builds the row menu as data: the five fixed entries follow the drive's online state, with a line
 * before "Rescan Data", and "Find Missing Files…" is appended last unless omitted.
 */
#include "Browser/RowMenu.h"

#include <QFileInfo>

namespace pellimor::RowMenu {

QList<Entry> entries(const std::optional<LibraryInfo>& library, bool online, FindMissing findMissing) {
    if (!library)
        return {};
    QList<Entry> menu{
        {Action::openInFCP, QStringLiteral("Open in Final Cut Pro"), online, false},
        {Action::openEnclosingFolder, QStringLiteral("Open Enclosing Folder"), online, false},
        {Action::reveal, QStringLiteral("Reveal in Finder"), online, false},
        {Action::rescan, QStringLiteral("Rescan Data"), online, true},
        {Action::freeUpSpace, QStringLiteral("Free Up Space…"), online, false},
    };
    if (findMissing != FindMissing::omitted) {
        // With FindMissing::unavailable the entry is listed but never enabled, just as when
        // offline or without a broken link.
        const bool enabled = online && library->brokenLinks() > 0 && findMissing == FindMissing::available;
        menu.append({Action::findMissing, QStringLiteral("Find Missing Files…"), enabled, false});
    }
    return menu;
}

QString enclosingFolder(const QString& libraryPath) {
    // QFileInfo's absolutePath: "/a/b/Film.fcpbundle" gives "/a/b"; a relative path is resolved
    // against the current directory first.
    return QFileInfo(libraryPath).absolutePath();
}

} // namespace pellimor::RowMenu
