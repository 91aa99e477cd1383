// What may be offered for removal, and the safety checks every target passes.

#include "FreeUpSpace/Cleanup.h"
#include "FreeUpSpace/CleanupChecks.h"
#include "FreeUpSpace/CleanupFiles.h"
#include "Platform/FinalCutApp.h"
#include "Platform/Services.h"
#include "Support/DirectoryListing.h"
#include "Support/Numbers.h"
#include "Support/PathText.h"

#include <QFile>
#include <algorithm>
#include <cerrno>

namespace pellimor::Cleanup {

namespace {

// These two names are the only first pieces placeInEvent accepts under an event.
const QString kRenderFiles = QStringLiteral("Render Files");
const QString kTranscodedMedia = QStringLiteral("Transcoded Media");

// render, and any value the switch does not name, falls through to "Render Files".
QString kindFolder(GeneratedKind kind) {
    switch (kind) {
    case GeneratedKind::proxy:
        return QStringLiteral("Transcoded Media/Proxy Media");
    case GeneratedKind::optimized:
        return QStringLiteral("Transcoded Media/High Quality Media");
    case GeneratedKind::render:
        break;
    }
    return kRenderFiles;
}

void noteLinked(Measured& measured, const ItemFacts& file) {
    // Only files with more than one name are noted, together with their device, inode, name count
    // and allocated bytes.
    if (file.links > 1)
        measured.linked.push_back(LinkedFile{file.device, file.inode, file.links, file.allocated});
}

} // namespace

const QSet<QString>& protectedNames() {
    // placeInEvent refuses a target when any piece of its path equals one of these names exactly.
    static const QSet<QString> names = {QStringLiteral("Original Media"), QStringLiteral("Shared Items"),
                                        QStringLiteral("Analysis Files"),
                                        QStringLiteral("Motion Templates.localized")};
    return names;
}

bool fcpIsRunning() {
    const std::shared_ptr<platform::FinalCutApp> app = platform::services().finalCut;
    // With no Final Cut service available, this reports it as not running.
    return app && !app->running().isEmpty();
}

QStringList candidates(GeneratedKind kind, const QString& event) {
    const QString folder = PathText::childPath(event, kindFolder(kind));
    if (kind != GeneratedKind::render) {
        // exists follows links, so a link whose destination is gone fails it. isSymlink still
        // offers that link, so validate can refuse it with a reason.
        if (CleanupFiles::exists(folder) || isSymlink(folder))
            return {folder};
        return {};
    }
    // Looked up by the listing's own bytes, so an item whose name is not UTF-8 is still
    // offered; its path as text then finds nothing, and validate() refuses it as not found.
    const DirectoryListing listing(CleanupFiles::native(folder));
    std::vector<DirectoryListing::Entry> entries = listing.entries();
    std::sort(entries.begin(), entries.end(), DirectoryListing::finderLess);
    QStringList found;
    for (const DirectoryListing::Entry& entry : entries) {
        const std::optional<DirectoryListing::Item> item = listing.item(entry.name);
        // Dangling links are offered as well, and refused later.
        if (listing.exists(entry.name) || (item && item->isLink))
            found.append(PathText::childPath(folder, entry.text));
    }
    return found;
}

bool isSymlink(const QString& path) {
    const std::optional<struct stat> facts = CleanupFiles::itemFacts(CleanupFiles::native(path));
    return facts && S_ISLNK(facts->st_mode);
}

// Returns the pieces after "<base>/<event>/". For example, with base "/L.fcpbundle" (12
// characters) and event "E", eventAt is 13 and restAt is 15. Then "/L.fcpbundle/E/Render Files/x"
// needs a "/" at index 12 and at index 14, and it yields ["Render Files", "x"].
Result<QStringList> placeInEvent(const QString& target, const QString& base, const QString& event) {
    // "<base>/<event>/" read off the path in place: a run asks this of every target.
    const QString path = CleanupFiles::standardised(target);
    const qsizetype eventAt = base.size() + 1;
    const qsizetype restAt = eventAt + event.size() + 1;
    // The size test comes first, so both at() calls stay in range.
    if (path.size() < restAt || !path.startsWith(base) || path.at(eventAt - 1) != u'/' ||
        QStringView(path).mid(eventAt, event.size()) != event || path.at(restAt - 1) != u'/')
        return Failure{QStringLiteral("path is outside the event")};

    const QList<QStringView> pieces = QStringView(path).mid(restAt).split(u'/', Qt::SkipEmptyParts);
    // At least two pieces are needed, so the kind's top folder alone is never a target. Only the
    // first piece is checked against the two names.
    if (pieces.size() < 2 || (pieces.front() != kRenderFiles && pieces.front() != kTranscodedMedia))
        return Failure{QStringLiteral("not inside Render Files")};
    QStringList texts;
    texts.reserve(pieces.size());
    for (const QStringView piece : pieces) {
        texts.append(piece.toString());
        if (protectedNames().contains(texts.back()))
            return Failure{QStringLiteral("protected folder")};
    }
    return texts;
}

Result<void> validate(const QString& target, const QString& library, const QString& event) {
    const QString base = CleanupFiles::resolved(library);
    if (const Result<QStringList> place = placeInEvent(target, base, event); !place)
        return Failure{place.error()};
    // The item is looked at as written (a ".." after a link leads where the link leads, and
    // the last test catches it), only without trailing slashes, which would make the system
    // follow a link at the end.
    QString item = target;
    while (item.size() > 1 && item.endsWith(u'/'))
        item.chop(1);
    // The link test comes before exists, which would follow the link.
    if (isSymlink(item))
        return Failure{PathText::lastComponent(item) + QStringLiteral(" is a link")};
    if (!CleanupFiles::exists(item))
        return Failure{QStringLiteral("not found")};
    // resolved follows every link. A result that differs from the lexical form means a link lies
    // on the way, for example "Render Files/link/../x".
    if (CleanupFiles::resolved(item) != CleanupFiles::standardised(target))
        return Failure{QStringLiteral("path passes through a link")};
    return {};
}

// Looks at `name` in `folder` without following it. A file gives its allocated bytes, a folder the
// sum of its regular files, and any other kind 0 bytes with no refusal.
Measured measure(const OpenFolder& folder, const QByteArray& name) {
    Measured measured;
    measured.facts = folder.entryFacts(name);
    if (!measured.facts) {
        measured.refusal = Refusal::missing;
        return measured;
    }
    const ItemFacts& facts = *measured.facts;
    if (facts.isLink()) {
        measured.refusal = Refusal::link;
        return measured;
    }
    // A bind mount keeps the device of what it shows, so the mount itself is asked too.
    if (facts.isMountedInside(folder.facts())) {
        measured.refusal = Refusal::mount;
        return measured;
    }
    if (facts.isRegularFile()) {
        measured.bytes = facts.allocated;
        noteLinked(measured, facts);
        return measured;
    }
    if (!facts.isFolder())
        return measured;
    // The folder is opened again and compared with the facts already read, which catches a swap
    // made between the two steps.
    const OpenFolder top = folder.child(name);
    if (!top || !top.facts().sameItem(facts)) {
        // Replaced by something else, or by a link, since it was looked at.
        const bool link = !top && (top.errorCode() == ELOOP || top.errorCode() == ENOTDIR);
        measured.refusal = link ? Refusal::link : Refusal::missing;
        return measured;
    }
    qint64 total = 0;
    // Hidden items are counted too. The first link or mount met stops the walk.
    CleanupFiles::walk(top, QByteArray(), /*includeHidden=*/true, [&](const CleanupFiles::Entry& entry) {
        if (entry.facts.isLink()) {
            measured.refusal = Refusal::link;
            return false;
        }
        if (entry.mountedInside) {
            measured.refusal = Refusal::mount;
            return false;
        }
        if (entry.facts.isRegularFile()) {
            total = ByteSum::saturatingAdd(total, entry.facts.allocated);
            noteLinked(measured, entry.facts);
        }
        return true;
    });
    // After a refusal the partial total is dropped and bytes stay 0.
    if (measured.refusal == Refusal::none)
        measured.bytes = total;
    return measured;
}

// Opens every piece except the last, one folder from the one before it. For ["Render Files", "x"],
// only "Render Files" is opened, and it is returned so that "x" can be measured inside it.
Reached openParent(const OpenFolder& event, const QStringList& pieces) {
    Reached reached;
    reached.folder = event.descend(QByteArray());
    for (qsizetype i = 0; i + 1 < pieces.size() && reached.folder; ++i) {
        OpenFolder step = reached.folder.child(CleanupFiles::native(pieces.at(i)));
        if (!step) {
            const int error = step.errorCode();
            // ELOOP or ENOTDIR means a link or a non-folder stood on the way.
            reached.refusal = (error == ELOOP || error == ENOTDIR) ? Refusal::link : Refusal::missing;
            return Reached{OpenFolder(), reached.refusal};
        }
        if (step.facts().isMountedInside(reached.folder.facts()))
            return Reached{OpenFolder(), Refusal::mount};
        reached.folder = std::move(step);
    }
    if (!reached.folder)
        reached.refusal = Refusal::missing;
    return reached;
}

// Gives 0 for a missing item or a parent that cannot be opened, and no value for a link or a
// mount.
std::optional<qint64> safeSize(const QString& path) {
    const QString item = CleanupFiles::standardised(path);
    const qsizetype slash = item.lastIndexOf(u'/');
    // For example, "x" has parent ".", "/x" has parent "/", and "/a/b" has parent "/a".
    const QString parent = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : item.left(slash);
    // Links on the way to the item are followed, as a path given is meant.
    const OpenFolder folder = OpenFolder::open(parent, OpenFolder::LastLink::followed);
    if (!folder)
        return 0;
    const Measured measured = measure(folder, CleanupFiles::native(item.mid(slash + 1)));
    switch (measured.refusal) {
    case Refusal::none:
        return measured.bytes;
    case Refusal::missing:
        return 0;
    case Refusal::link:
    case Refusal::mount:
        break;
    }
    return std::nullopt;
}

// For example, "Clip (fcp12).MOV" becomes "clip". Since all_of holds on an empty range, "Clip
// (fcp).mov" also becomes "clip".
QString baseName(const QString& fileName) {
    QString name = PathText::withoutExtension(fileName.normalized(QString::NormalizationForm_C));
    if (name.endsWith(u')')) {
        const QLatin1String marker(" (fcp");
        const qsizetype at = name.lastIndexOf(marker);
        if (at >= 0) {
            const qsizetype from = at + marker.size();
            // The text between the marker and the final ")".
            const QStringView inside = QStringView(name).mid(from, name.size() - 1 - from);
            if (std::all_of(inside.begin(), inside.end(), [](QChar c) { return c.isNumber(); }))
                name.truncate(at);
        }
    }
    // Lower case, so matching ignores case.
    return name.toLower();
}

} // namespace pellimor::Cleanup
