// The browser tree's texts and the row-to-library question.

#include "Browser/BrowserTree.h"
#include "Catalogue/Records/Fmt.h"
#include "Catalogue/Records/RowLibrary.h"
#include "Platform/VolumesRoot.h"
#include "Support/Text.h"

#include <algorithm>

namespace pellimor::BrowserTree {

// Uses the platform's volumes root as the place below which a drive's own folder counts as its
// volume.
QString parentPath(const LibraryInfo& library) {
    return parentPath(library, VolumesRoot::root());
}

QString parentPath(const LibraryInfo& library, const QString& root) {
    const QString& path = library.path;
    const qsizetype slash = path.lastIndexOf(u'/');
    // No slash (-1) or only the leading one (0) leaves the library directly under "/".
    const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    // Below the volumes root the drive's own folder is the volume; elsewhere "/" is.
    const QString mount = VolumesRoot::mountOf(parent, root);
    // The mount prefix is cut only when it is not "/" and really begins the parent; if the mount
    // were "/Volumes/X", a parent "/Volumes/X/Films" would become "/Films".
    const QString inside =
        mount == QLatin1StringView("/") || !parent.startsWith(mount) ? parent : parent.mid(mount.size());
    // Dropping empty parts removes leading, trailing and doubled slashes, so "/Films" ends as
    // "Films" and "/" as an empty string.
    return inside.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

// Parts are joined with " · "; a project with no duration, no non-empty format and no "snapshot"
// in its name gives an empty string.
QString projectLine(const ProjectInfo& project) {
    QStringList parts;
    if (project.duration)
        parts.append(Fmt::duration(*project.duration));
    if (project.format && !project.format->isEmpty())
        parts.append(*project.format);
    if (project.name.contains(QLatin1StringView("snapshot"), Qt::CaseInsensitive))
        parts.append(QStringLiteral("snapshot"));
    return parts.join(QStringLiteral(" · "));
}

QString mediaLine(const EventInfo& event) {
    const qint64 linked = event.linkedMediaCount;
    // Internal media are all media files less the linked ones, floored at zero, so 5 files with 7
    // linked show "0 internal media, 7 external media".
    QString line = QStringLiteral("%1 internal media, %2 external media")
                       .arg(std::max<qint64>(event.mediaFileCount - linked, 0))
                       .arg(linked);
    if (event.externalVolumes && !event.externalVolumes->isEmpty()) {
        QStringList volumes = event.externalVolumes->keys();
        // Volume names are the map's keys in code-point order.
        std::sort(volumes.begin(), volumes.end(), TextCompare::codePointLess);
        line += QStringLiteral(" on ") + volumes.join(QStringLiteral(", "));
    }
    if (event.brokenLinkCount > 0)
        line += QStringLiteral(" — %1 missing").arg(event.brokenLinkCount);
    return line;
}

// Gives nothing without an id or when no library owns it; otherwise a copy of the owning library.
std::optional<LibraryInfo> library(const QList<LibraryInfo>& libraries, const std::optional<QString>& id) {
    if (!id)
        return std::nullopt;
    const LibraryInfo* found = RowLibrary::find(libraries, *id, RowLibrary::Remainder::anything);
    return found ? std::optional<LibraryInfo>(*found) : std::nullopt;
}

} // namespace pellimor::BrowserTree
