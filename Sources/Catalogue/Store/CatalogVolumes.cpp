#include "Catalogue/Logs/ActivityLog.h"
#include "Catalogue/Reader/LibraryReader.h"
#include "Catalogue/Records/ScanSettings.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Services.h"
#include "Platform/VolumeFacts.h"
#include "Platform/VolumesRoot.h"
#include "Support/WorkPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <limits>

namespace pellimor {

namespace {

const QString kVolumeSpaceTag = QStringLiteral("volume-space");

bool isSafetyNetCopy(const QString& path) {
    return path.contains(u"SafetyNet", Qt::CaseInsensitive);
}

// Which copies the lists leave out; both rules are read once per question, not per library.
struct CopyFilter {
    bool skipSafetyNet = ScanSettings::skipSafetyNet();
    bool skipBackups = ScanSettings::skipFCPBackups();

    bool keeps(const LibraryInfo& library) const {
        return !(skipSafetyNet && isSafetyNetCopy(library.path)) &&
               !(skipBackups && LibraryReader::isFinalCutBackup(library.path));
    }
};

// One free-space refresh as the main thread tracks it while its reads come back.
struct VolumeSpaceRefresh {
    qint64 generation = 0;
    qsizetype pending = 0; // reads not yet handed back
};

qint64 clamped(__int128 sum) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    return sum > kMax ? kMax : sum < kMin ? kMin : qint64(sum);
}

} // namespace

bool Catalog::isOnline(const LibraryInfo& library) const {
    return isOnline(library, m_mounted);
}

bool Catalog::isOnline(const LibraryInfo& library, const QSet<QString>& mounted) {
    return isOnline(library, mounted, VolumesRoot::root());
}

bool Catalog::isOnline(const LibraryInfo& library, const QSet<QString>& mounted, const QString& root) {
    // Called for every row of the library tables: an unplugged drive must be answered from
    // the mounted set alone, since asking the disk about it can stall on automounters, and a
    // stale folder of the drive's name must not make its libraries look reachable.
    // A path off the drives mounts at "/", which is always there.
    const QString mount = VolumesRoot::mountOf(library.path, root);
    if (mount != QLatin1String("/") && !mounted.contains(mount))
        return false;
    return QFileInfo::exists(library.path);
}

bool Catalog::ignoreSafetyNet() const {
    return ScanSettings::skipSafetyNet();
}

void Catalog::derive(const LibraryInfo& library) {
    const auto it = m_derived.constFind(library.path);
    if (it != m_derived.cend() && it->events.constData() == library.events.constData() &&
        it->events.size() == library.events.size() && it->extraSize == library.extraSize)
        return;
    const Derived derived = derivedOf(library);
    if (it == m_derived.cend()) {
        m_safetyNetCopies += derived.safetyNet ? 1 : 0;
        m_fcpBackupCopies += derived.fcpBackup ? 1 : 0;
    }
    m_derived.insert(library.path, derived);
}

Catalog::Derived Catalog::derivedOf(const LibraryInfo& library) {
    return Derived{library.events, library.extraSize, LibrarySums::of(library), isSafetyNetCopy(library.path),
                   LibraryReader::isFinalCutBackup(library.path)};
}

void Catalog::updateDerived() {
    // Only the records that are new since the last list are worked out: a scan changes a few
    // libraries at a time in a catalogue of thousands.
    for (const LibraryInfo& library : std::as_const(m_libraries))
        derive(library);
    if (m_derived.size() <= m_libraries.size())
        return;
    // Libraries left the catalogue.
    QSet<QString> paths;
    paths.reserve(m_libraries.size());
    for (const LibraryInfo& library : std::as_const(m_libraries))
        paths.insert(library.path);
    m_derived.removeIf(
        [&](const QHash<QString, Derived>::iterator& it) { return !paths.contains(it.key()); });
    m_safetyNetCopies = 0;
    m_fcpBackupCopies = 0;
    for (const Derived& derived : std::as_const(m_derived)) {
        m_safetyNetCopies += derived.safetyNet ? 1 : 0;
        m_fcpBackupCopies += derived.fcpBackup ? 1 : 0;
    }
}

Catalog::VolumeKey Catalog::volumeKey(const LibraryInfo& library) const {
    const auto it = m_derived.constFind(library.path);
    // Both kinds of copy are told by the path alone, so any entry of the path will do.
    const bool safetyNet = it != m_derived.cend() ? it->safetyNet : isSafetyNetCopy(library.path);
    const bool fcpBackup =
        it != m_derived.cend() ? it->fcpBackup : LibraryReader::isFinalCutBackup(library.path);
    return VolumeKey{library.volumeName, library.volumeUUID, safetyNet, fcpBackup};
}

void Catalog::tallyIn(qsizetype at) const {
    const LibraryInfo& library = m_libraries.at(at);
    const LibrarySums added = sums(library);
    VolumeTally& tally = m_volumeTallies[volumeKey(library)];
    ++tally.count;
    tally.size += added.totalSize;
    tally.projects += added.projectCount;
    if (tally.first < 0 || at < tally.first)
        tally.first = at;
}

void Catalog::retally(qsizetype at, const VolumeKey& oldKey, const LibrarySums& oldSums) {
    const auto old = m_volumeTallies.find(oldKey);
    if (old == m_volumeTallies.end()) {
        m_volumeTalliesStale = true;
        return;
    }
    old->size -= oldSums.totalSize;
    old->projects -= oldSums.projectCount;
    if (volumeKey(m_libraries.at(at)) == oldKey) {
        // Same volume, same place: only the sums move.
        const LibrarySums now = sums(m_libraries.at(at));
        old->size += now.totalSize;
        old->projects += now.projectCount;
        return;
    }
    if (--old->count == 0)
        m_volumeTallies.erase(old);
    else if (old->first == at)
        m_volumeTalliesStale = true; // its next library is somewhere further down
    tallyIn(at);
}

void Catalog::tallyVolumes() const {
    m_volumeTallies.clear();
    for (qsizetype at = 0; at < m_libraries.size(); ++at)
        tallyIn(at);
    m_volumeTalliesRevision = m_librariesRevision;
}

QList<Catalog::VolumeTotals> Catalog::comparableVolumes() const {
    if (m_volumeTalliesRevision != m_librariesRevision)
        tallyVolumes();
    const CopyFilter filter;
    struct Kept {
        const VolumeKey* key;
        const VolumeTally* tally;
    };
    QList<Kept> kept;
    for (auto it = m_volumeTallies.cbegin(); it != m_volumeTallies.cend(); ++it) {
        if (!(filter.skipSafetyNet && it.key().safetyNet) && !(filter.skipBackups && it.key().fcpBackup))
            kept.append(Kept{&it.key(), &it.value()});
    }
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.tally->first < b.tally->first; });
    // The kinds of copy are the tallies' own: the same volume may stand in up to four.
    QList<VolumeTotals> volumes;
    QList<std::pair<__int128, __int128>> wide; // size and projects
    QHash<VolumeKey, qsizetype> byVolume;
    for (const Kept& each : std::as_const(kept)) {
        const VolumeKey volume{each.key->name, each.key->uuid, false, false};
        const auto found = byVolume.constFind(volume);
        if (found == byVolume.cend()) {
            byVolume.insert(volume, volumes.size());
            volumes.append(
                VolumeTotals{volume.name, volume.uuid, each.tally->count, 0, 0, each.tally->first});
            wide.append({each.tally->size, each.tally->projects});
            continue;
        }
        volumes[*found].count += each.tally->count;
        wide[*found].first += each.tally->size;
        wide[*found].second += each.tally->projects;
    }
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        volumes[i].totalSize = clamped(wide.at(i).first);
        volumes[i].projectCount = clamped(wide.at(i).second);
    }
    return volumes;
}

LibrarySums Catalog::sums(const LibraryInfo& library) const {
    const auto it = m_derived.constFind(library.path);
    if (it != m_derived.cend() && it->events.constData() == library.events.constData() &&
        it->events.size() == library.events.size() && it->extraSize == library.extraSize)
        return it->sums;
    return LibrarySums::of(library);
}

QList<LibraryInfo> Catalog::comparableLibraries() const {
    const CopyFilter filter;
    // Most catalogues hold no copy to leave out: the list itself, shared.
    if ((!filter.skipSafetyNet || m_safetyNetCopies == 0) && (!filter.skipBackups || m_fcpBackupCopies == 0))
        return m_libraries;
    Filtered& cached = m_comparable;
    if (cached.valid && cached.libraries == m_librariesRevision &&
        cached.skipSafetyNet == filter.skipSafetyNet && cached.skipBackups == filter.skipBackups)
        return cached.list;
    QList<LibraryInfo> kept;
    for (const LibraryInfo& library : m_libraries) {
        const auto it = m_derived.constFind(library.path);
        const bool keeps = it != m_derived.cend() ? !(filter.skipSafetyNet && it->safetyNet) &&
                                                        !(filter.skipBackups && it->fcpBackup)
                                                  : filter.keeps(library);
        if (keeps)
            kept.append(library);
    }
    cached = Filtered{true, m_librariesRevision, 0, filter.skipSafetyNet, filter.skipBackups, kept};
    return kept;
}

QStringList Catalog::onlineLibraryMounts() const {
    const CopyFilter filter;
    const QString volumesRoot = VolumesRoot::root();
    QSet<QString> seen;
    QStringList mounts;
    for (const LibraryInfo& library : m_libraries) {
        // A drive holds thousands of libraries: the filter, which searches each path for the
        // folders of copies, is asked only until one of them counts for the drive.
        const QString mount = VolumesRoot::mountOf(library.path, volumesRoot);
        if (seen.contains(mount) || !m_mounted.contains(mount) || !filter.keeps(library))
            continue;
        seen.insert(mount);
        mounts.append(mount);
    }
    mounts.sort();
    return mounts;
}

void Catalog::refreshVolumeSpace() {
    const QStringList mounts = onlineLibraryMounts();

    // Drives that went away lose their entry now; drives that stay keep the old figures
    // until fresh ones arrive, so the sidebar does not flicker.
    QMap<QString, VolumeSpace> kept;
    for (auto it = m_volumeSpace.cbegin(); it != m_volumeSpace.cend(); ++it) {
        if (mounts.contains(it.key()))
            kept.insert(it.key(), it.value());
    }
    setVolumeSpace(std::move(kept));

    // A newer generation silences every refresh still running, also when it reads nothing.
    const qint64 generation = ++m_volumeSpaceGeneration;
    if (mounts.isEmpty())
        return;
    ActivityLog::append(kVolumeSpaceTag, QStringLiteral("start ") + mounts.join(u' '));

    QObject* const mainThreadContext = QCoreApplication::instance();
    if (!mainThreadContext)
        return; // nothing could carry the results back
    // The reads hold the catalogue weakly: results are delivered through the application
    // object and find the catalogue gone when it was destroyed meanwhile, instead of
    // touching a freed object. Their book-keeping is only ever touched on the main thread.
    const QPointer<Catalog> catalog(this);
    const auto refresh = std::make_shared<VolumeSpaceRefresh>(VolumeSpaceRefresh{generation, mounts.size()});
    for (const QString& mount : mounts) {
        // One read per drive, so a sleeping drive holds up only its own figures.
        workPool()->start([catalog, refresh, mount, mainThreadContext] {
            std::optional<std::pair<QString, VolumeSpace>> result = readVolumeSpace(mount);
            QMetaObject::invokeMethod(
                mainThreadContext,
                [catalog, refresh, result = std::move(result)] {
                    Catalog* const self = catalog.data();
                    if (!self)
                        return;
                    if (result && refresh->generation == self->m_volumeSpaceGeneration) {
                        QMap<QString, VolumeSpace> space = self->m_volumeSpace;
                        space.insert(result->first, result->second);
                        self->setVolumeSpace(std::move(space));
                    }
                    if (--refresh->pending == 0)
                        self->finishVolumeSpace(refresh->generation);
                },
                Qt::QueuedConnection);
        });
    }
}

void Catalog::finishVolumeSpace(qint64 generation) {
    if (generation != m_volumeSpaceGeneration)
        return;
    ActivityLog::append(kVolumeSpaceTag, QStringLiteral("ok ") + QString::number(m_volumeSpace.size()));
}

std::optional<std::pair<QString, Catalog::VolumeSpace>> Catalog::readVolumeSpace(const QString& mount) {
    const auto volumes = platform::services().volumes;
    if (!volumes)
        return std::nullopt;
    const std::optional<platform::VolumeFacts::Capacity> capacity = volumes->capacity(mount);
    if (!capacity || !capacity->total || *capacity->total <= 0)
        return std::nullopt;
    return std::make_pair(mount, VolumeSpace{*capacity->total, capacity->available.value_or(0)});
}

void Catalog::recordMounted() {
    QSet<QString> mounted{QStringLiteral("/")};
    if (const auto volumes = platform::services().volumes) {
        for (const QString& mount : volumes->mountedVolumes()) {
            // Written the way mountOf() writes a library's mount, so the two always meet.
            if (!mount.isEmpty())
                mounted.insert(QDir::cleanPath(mount));
        }
    }
    setMounted(mounted);
    refreshVolumeSpace();
}

} // namespace pellimor
