#include "Catalogue/Store/Catalog.h"

#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Records/RecordJson.h"
#include "Catalogue/Store/CatalogFile.h"
#include "Catalogue/Store/FavoriteBook.h"
#include "Platform/Paths.h"
#include "Support/AtomicFile.h"
#include "Support/KeptAside.h"
#include "Support/Numbers.h"
#include "Support/RegularFile.h"
#include "Support/WorkPool.h"
#include "Support/WriteQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QVariant>
#include <algorithm>

namespace pellimor {

namespace {

using RecordJson::DateForm;

const QString kArea = QStringLiteral("catalogue");
const QString kCouldNotRead =
    QStringLiteral("The catalogue file could not be read, so the list starts empty.");
const QString kCouldNotSave = QStringLiteral("The catalogue could not be saved: ");
const QString kTooLargeStatus =
    QStringLiteral("The catalog file is too large to read, so the list is empty. Nothing is saved over it.");

bool sameJob(const ScanJob& a, const ScanJob& b) {
    return a.roots == b.roots && a.maxDepth == b.maxDepth && a.remember == b.remember &&
           a.fullRescan == b.fullRescan && a.posters == b.posters && a.concurrency == b.concurrency &&
           a.rootIndex == b.rootIndex && a.pending == b.pending && a.found == b.found &&
           a.discoveryDone == b.discoveryDone && a.done == b.done && a.updatedAt == b.updatedAt;
}

bool sameMedia(const QList<Catalog::MediaEntry2>& a, const QList<Catalog::MediaEntry2>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Catalog::MediaEntry2& x, const Catalog::MediaEntry2& y) {
                          return x.libraryID == y.libraryID && x.entry.name == y.entry.name &&
                                 x.entry.size == y.entry.size && x.entry.event == y.entry.event;
                      });
}

} // namespace

Catalog::Catalog(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_writes(std::make_unique<WriteQueue>()) {
    // The job a scan starts from when nothing has run yet.
    m_currentJob.concurrency = 2;
    m_currentJob.updatedAt = QDateTime::currentDateTimeUtc();
    m_dir = m_options.dataDir;
    m_posterDir = QDir(m_dir).filePath(QStringLiteral("posters"));
}

// Releases the members and saves nothing of its own, but every write already asked for is made
// before it returns, so a scan's last saves are not lost with the program. A running scan is
// not cancelled: its background work reaches this object only through queued calls, which Qt
// drops once the object is gone.
Catalog::~Catalog() = default;

// ---- Setters ---------------------------------------------------------------------------------

void Catalog::setMounted(const QSet<QString>& mounted) {
    if (m_mounted == mounted)
        return;
    m_mounted = mounted;
    Q_EMIT mountedChanged();
    Q_EMIT changed();
}

void Catalog::setStatus(const QString& status) {
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
    Q_EMIT changed();
}

void Catalog::setOpener(Opener opener) {
    m_opener = std::move(opener);
}

void Catalog::openInFCP(const LibraryInfo& library) {
    if (m_opener)
        m_opener(library);
}

void Catalog::setDeRoomRestorer(DeRoomRestorer restorer) {
    m_deroomRestorer = std::move(restorer);
}

void Catalog::putDeRoomBack() {
    if (m_deroomRestorer)
        m_deroomRestorer();
}

void Catalog::finishWrites() {
    m_writes->finish();
}

void Catalog::seed(Seed seed) {
    // A catalogue built in memory needs no file: it is open with what it is given.
    if (!m_open && !m_opening)
        m_open = true;
    if (seed.libraries)
        setLibraries(std::move(*seed.libraries));
    if (seed.roots)
        setRoots(std::move(*seed.roots));
    if (seed.media)
        setMedia(std::move(*seed.media));
    if (seed.driveRoles)
        setDriveRoles(std::move(*seed.driveRoles));
    if (seed.favorites)
        setFavorites(std::move(*seed.favorites));
    if (seed.volumeSpace)
        setVolumeSpace(std::move(*seed.volumeSpace));
    if (seed.scanning)
        setScanning(*seed.scanning);
    if (seed.progress)
        setProgress(*seed.progress);
}

qsizetype Catalog::indexOf(const QString& path) const {
    if (m_indexRevision != m_librariesRevision) {
        m_index.clear();
        m_index.reserve(m_libraries.size());
        for (qsizetype i = 0; i < m_libraries.size(); ++i)
            m_index.insert(m_libraries.at(i).path, i);
        m_indexRevision = m_librariesRevision;
    }
    return m_index.value(path, -1);
}

void Catalog::placeLibraries(const QList<LibraryInfo>& records, const QSet<QString>& removed) {
    takeSpareLibraries();
    bool anyChange = false;
    for (const LibraryInfo& record : records) {
        const qsizetype at = indexOf(record.path);
        if (at < 0) {
            m_index.insert(record.path, m_libraries.size());
            m_libraries.append(record);
            derive(record);
            tallyIn(m_libraries.size() - 1);
        } else if (m_libraries.at(at) == record) {
            continue;
        } else {
            const VolumeKey oldKey = volumeKey(m_libraries.at(at));
            const LibrarySums oldSums = sums(m_libraries.at(at));
            m_libraries[at] = record;
            derive(record);
            retally(at, oldKey, oldSums);
        }
        anyChange = true;
    }
    bool gone = false;
    for (const QString& path : removed)
        gone = indexOf(path) >= 0 || gone;
    if (gone) {
        m_libraries.removeIf([&](const LibraryInfo& library) { return removed.contains(library.path); });
        anyChange = true;
    }
    if (!anyChange)
        return;
    // The index followed the records placed; a removal moved the others, so it is made anew
    // when next asked.
    const bool indexHolds = m_indexRevision == m_librariesRevision && !gone;
    // So did the tallies, unless a removal moved the others or one lost its first library:
    // then they are counted anew when next asked.
    const bool talliesHold = m_volumeTalliesRevision == m_librariesRevision && !m_volumeTalliesStale && !gone;
    m_volumeTalliesStale = false;
    ++m_librariesRevision;
    if (indexHolds)
        m_indexRevision = m_librariesRevision;
    if (talliesHold)
        m_volumeTalliesRevision = m_librariesRevision;
    // The records placed were worked out as they came; a removal also drops their entries.
    if (gone)
        updateDerived();
    prepareSpareLibraries();
    Q_EMIT librariesChanged();
    Q_EMIT changed();
}

void Catalog::setLibraries(QList<LibraryInfo> libraries) {
    if (m_libraries == libraries)
        return;
    m_libraries = std::move(libraries);
    ++m_librariesRevision;
    updateDerived();
    Q_EMIT librariesChanged();
    Q_EMIT changed();
}

void Catalog::setRoots(QList<ScanRoot> roots) {
    if (m_roots == roots)
        return;
    m_roots = std::move(roots);
    Q_EMIT rootsChanged();
    Q_EMIT changed();
}

void Catalog::setVolumeSpace(QMap<QString, VolumeSpace> space) {
    if (m_volumeSpace == space)
        return;
    m_volumeSpace = std::move(space);
    Q_EMIT volumeSpaceChanged();
    Q_EMIT changed();
}

void Catalog::setMedia(QList<MediaEntry2> media) {
    if (sameMedia(m_media, media))
        return;
    m_media = std::move(media);
    Q_EMIT mediaChanged();
    Q_EMIT changed();
}

void Catalog::setScanning(bool scanning) {
    if (m_isScanning == scanning)
        return;
    m_isScanning = scanning;
    Q_EMIT isScanningChanged();
    Q_EMIT changed();
}

void Catalog::setProgress(std::optional<Progress> progress) {
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
    Q_EMIT changed();
}

void Catalog::setDriveRoles(QMap<QString, QString> roles) {
    if (m_driveRoles == roles)
        return;
    m_driveRoles = std::move(roles);
    ++m_rolesRevision;
    Q_EMIT driveRolesChanged();
    Q_EMIT changed();
}

void Catalog::setFavorites(QMap<QString, QDateTime> favorites) {
    if (m_favorites == favorites)
        return;
    m_favorites = std::move(favorites);
    Q_EMIT favoritesChanged();
    Q_EMIT changed();
}

void Catalog::setPausedJob(std::optional<ScanJob> job) {
    if (m_pausedJob.has_value() == job.has_value() && (!job || sameJob(*m_pausedJob, *job)))
        return;
    m_pausedJob = std::move(job);
    Q_EMIT pausedJobChanged();
    Q_EMIT changed();
}

// ---- Store -----------------------------------------------------------------------------------

// ---- Opening ---------------------------------------------------------------------------------

struct Catalog::Loaded {
    QString file; // "catalog.json"
    RegularFile::Status status = RegularFile::Status::missing;
    QString why;                 // why the file could not be read
    bool tooLarge = false;       // ... because of its size: it stays where it is
    std::optional<QString> kept; // where an unreadable file was moved aside
    std::optional<CatalogFile::Contents> store;
    std::optional<ScanJob> job;
    QHash<QString, Derived> derived;
    qsizetype safetyNetCopies = 0;
    qsizetype fcpBackupCopies = 0;
    QHash<QString, QString> mediaFiles;
    QHash<QString, qsizetype> index;       // as indexOf() keeps it
    QHash<VolumeKey, VolumeTally> tallies; // as tallyVolumes() counts them
};

std::shared_ptr<Catalog::Loaded> Catalog::readStore(const Options& options) {
    auto loaded = std::make_shared<Loaded>();
    const QString& dir = options.dataDir;
    // Also creates the data folder. A failure shows up, and is reported, where a file is
    // written later.
    QDir().mkpath(QDir(dir).filePath(QStringLiteral("posters")));
    // No scan of this catalogue runs yet (scans wait for the catalogue to open); scans of other
    // catalogues of this process keep what they stage.
    removeStagedLeftovers(dir);

    loaded->file = QDir(dir).filePath(QStringLiteral("catalog.json"));
    // Only a regular file is read: a pipe at that name would hold the start for good.
    const RegularFile::Contents read = RegularFile::read(loaded->file, options.maxFileBytes);
    loaded->status = read.status;
    loaded->why = read.reason;
    loaded->tooLarge = read.status == RegularFile::Status::tooLarge;
    if (read.status == RegularFile::Status::ok) {
        Result<CatalogFile::Contents> decoded = CatalogFile::decode(read.bytes);
        if (decoded.ok())
            loaded->store = std::move(decoded.value());
        else
            loaded->why = decoded.error();
    }

    if (CatalogFile::Contents* store = loaded->store ? &*loaded->store : nullptr) {
        QSet<QString> livePaths;
        livePaths.reserve(store->libraries.size());
        // Bundles inside a "CacheClip" folder are caches, not libraries the user keeps.
        store->libraries.removeIf(
            [](const LibraryInfo& library) { return library.path.contains(QStringLiteral("/CacheClip/")); });
        loaded->derived.reserve(store->libraries.size());
        loaded->mediaFiles.reserve(store->libraries.size());
        loaded->index.reserve(store->libraries.size());
        qsizetype at = 0;
        for (LibraryInfo& library : store->libraries) {
            const qsizetype here = at++;
            loaded->index.insert(library.path, here);
            // A problem belongs to the read that met it; the next scan finds it again if it stays.
            library.problem.reset();
            livePaths.insert(library.path);
            // Worked out here rather than as the list is published, where it would hold the
            // main thread for every library of the catalogue.
            const Derived derived = derivedOf(library);
            loaded->safetyNetCopies += derived.safetyNet ? 1 : 0;
            loaded->fcpBackupCopies += derived.fcpBackup ? 1 : 0;
            loaded->derived.insert(library.path, derived);
            loaded->mediaFiles.insert(library.path, mediaFileIn(dir, library.path));
            VolumeTally& tally = loaded->tallies[VolumeKey{library.volumeName, library.volumeUUID,
                                                           derived.safetyNet, derived.fcpBackup}];
            ++tally.count;
            tally.size += derived.sums.totalSize;
            tally.projects += derived.sums.projectCount;
            if (tally.first < 0)
                tally.first = here;
        }
        store->favorites =
            FavoriteBook::trimmed(store->favorites.value_or(QMap<QString, QDateTime>()), livePaths);
    } else if (read.status != RegularFile::Status::missing && !loaded->tooLarge) {
        // The next save would replace the only copy of the user's catalogue with an empty one,
        // so the file goes aside first, where the user (or support) can still recover it. One
        // too large to read is our own catalogue grown past what this computer can take: it
        // stays where it is, and nothing is saved over it.
        loaded->kept = KeptAside::move(loaded->file);
    }
    loaded->job = readJob(dir);
    return loaded;
}

void Catalog::open() {
    if (m_open || m_opening)
        return;
    m_opening = true;
    // The guard is made and read on the main thread only; the worker just carries it. The
    // result goes through the application object, which outlives every catalogue.
    QPointer<Catalog> guard(this);
    // The window shows the loading page until this is done.
    workPool()->start([options = m_options, guard = std::move(guard)]() mutable {
        std::shared_ptr<Loaded> loaded = readStore(options);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard = std::move(guard), loaded = std::move(loaded)] {
                if (guard)
                    guard->takeIn(*loaded);
            },
            Qt::QueuedConnection);
    });
}

void Catalog::openAndWait() {
    if (m_open || m_opening)
        return;
    m_opening = true;
    takeIn(*readStore(m_options));
}

void Catalog::takeIn(Loaded& loaded) {
    if (loaded.store) {
        // Worked out on the worker: publishing the list finds every entry standing.
        m_derived = std::move(loaded.derived);
        m_safetyNetCopies = loaded.safetyNetCopies;
        m_fcpBackupCopies = loaded.fcpBackupCopies;
        m_mediaFiles = std::move(loaded.mediaFiles);
        if (m_libraries.isEmpty() && !loaded.store->libraries.isEmpty()) {
            // The index and the drive totals too, so that whoever hears of the new list first
            // (the sidebar's drives, a scan's look-ups) finds them ready: at 50,000 libraries
            // each was a tenth of a second of the window, and so was setLibraries() going over
            // every entry again.
            m_libraries = std::move(loaded.store->libraries);
            ++m_librariesRevision;
            m_index = std::move(loaded.index);
            m_indexRevision = m_librariesRevision;
            m_volumeTallies = std::move(loaded.tallies);
            m_volumeTalliesRevision = m_librariesRevision;
            m_volumeTalliesStale = false;
            Q_EMIT librariesChanged();
            Q_EMIT changed();
        } else {
            setLibraries(std::move(loaded.store->libraries));
        }
        setRoots(std::move(loaded.store->roots));
        setDriveRoles(loaded.store->driveRoles.value_or(QMap<QString, QString>()));
        setFavorites(loaded.store->favorites.value_or(QMap<QString, QDateTime>()));
    } else if (loaded.tooLarge) {
        m_tooLarge = loaded.file;
        ErrorLog::log(
            ErrorLog::Level::error, kArea,
            QStringLiteral("The catalogue file is too large to read (%1), so the list starts empty. "
                           "It is kept as it is, and nothing is saved over it.")
                .arg(ByteCount::file(QFileInfo(loaded.file).size())),
            loaded.file);
    } else if (loaded.status != RegularFile::Status::missing) {
        const QString message = kCouldNotRead + QStringLiteral(" Reason: ") + loaded.why;
        if (loaded.kept) {
            ErrorLog::log(ErrorLog::Level::error, kArea, message, *loaded.kept);
        } else {
            m_unreadableInPlace = loaded.file;
            m_unreadableRefusalLogged = false;
            ErrorLog::log(ErrorLog::Level::error, kArea, message, loaded.file);
        }
    }
    if (loaded.job)
        setPausedJob(std::move(*loaded.job));

    recordMounted();
    loadAllMedia();
    m_open = true;
    m_opening = false;
    if (!m_tooLarge.isEmpty())
        setStatus(kTooLargeStatus);
    Q_EMIT opened();
    // In the order asked; a held call may hold nothing more, since the catalogue is open now.
    const QList<std::function<void()>> held = std::exchange(m_heldUntilOpen, {});
    for (const std::function<void()>& call : held)
        call();
}

bool Catalog::heldUntilOpen(std::function<void()> call) {
    if (m_open)
        return false;
    m_heldUntilOpen.append(std::move(call));
    return true;
}

void Catalog::save() {
    // Before the catalogue is open its lists are empty, and saving them would lose it.
    if (heldUntilOpen([this] { save(Timing::now); }))
        return;
    save(Timing::now);
}

void Catalog::save(Timing timing) {
    const QString file = QDir(m_dir).filePath(QStringLiteral("catalog.json"));
    if (!m_open)
        return;
    if (!m_tooLarge.isEmpty()) {
        if (!m_unreadableRefusalLogged) {
            m_unreadableRefusalLogged = true;
            ErrorLog::log(ErrorLog::Level::error, kArea,
                          kCouldNotSave + QStringLiteral("the catalogue file was too large to read, so "
                                                         "nothing is saved over it."),
                          m_tooLarge);
        }
        return;
    }

    const QString inPlace = m_unreadableInPlace;
    if (!inPlace.isEmpty()) {
        // Whatever blocked the move at start-up may have gone away since.
        if (const std::optional<QString> kept = KeptAside::move(inPlace)) {
            m_unreadableInPlace.clear();
            ErrorLog::log(ErrorLog::Level::warn, kArea,
                          QStringLiteral("The catalogue file that could not be read has been kept aside."),
                          *kept);
        } else if (QFileInfo::exists(inPlace) || QFileInfo(inPlace).isSymLink()) {
            if (!m_unreadableRefusalLogged) {
                m_unreadableRefusalLogged = true;
                ErrorLog::log(ErrorLog::Level::error, kArea,
                              kCouldNotSave +
                                  QStringLiteral("the catalogue file that could not be read could not be "
                                                 "moved aside either, so nothing is saved over it."),
                              inPlace);
            }
            return;
        } else {
            // Someone moved or removed it meanwhile; there is nothing left to protect.
            m_unreadableInPlace.clear();
        }
    }

    // Implicitly shared copies: the catalogue may change on while they are written.
    CatalogFile::Contents contents{m_libraries, m_roots, m_driveRoles, m_favorites};
    const auto failed = [](const QString& error) {
        ErrorLog::log(ErrorLog::Level::error, kArea, kCouldNotSave + error);
    };
    // What is saved must read back at the next start: a catalogue past the bound keeps the
    // last file that does.
    const auto readableBack = [max = m_options.maxFileBytes](Result<QByteArray> bytes) {
        if (bytes.ok() && bytes.value().size() > max)
            return Result<QByteArray>::failure(
                QStringLiteral(
                    "at %1 it would be too large to read back, so the last catalogue saved is kept.")
                    .arg(ByteCount::file(bytes.value().size())));
        return bytes;
    };
    if (timing == Timing::now && m_writes->idle()) {
        const Result<QByteArray> bytes = readableBack(CatalogFile::encode(contents));
        if (!bytes.ok())
            failed(bytes.error());
        else if (const Result<void> written = AtomicFile::write(file, bytes.value()); !written.ok())
            failed(written.error());
        return;
    }
    // Off the main thread the records are encoded in pieces, and a newer catalogue queued while
    // an older one waits takes its place: the job written after the older trails the newer
    // just as well.
    m_writes->write(
        file,
        [contents = std::move(contents), readableBack] {
            return readableBack(CatalogFile::encode(contents, CatalogFile::kEncodeSpreadFrom));
        },
        AtomicFile::Durability::synced, WriteQueue::Place::inPlace, failed);
}

void Catalog::afterWrites(std::function<void()> done) {
    m_writes->whenDone(std::move(done));
}

} // namespace pellimor
