#pragma once

// The one long-lived catalogue object: the known libraries, the watched folders, the mounted
// volumes and their free space, the media lists, the status line and scan progress, drive
// roles, favourites and the paused scan.
//
// Thread affinity: main thread only. Every member is read and written on the main thread;
// background work (scans, free space, media lists, re-reads, poster frames) hands its results
// back with queued calls before it touches anything here. A published member is a getter and
// a change signal; `changed()` follows every published change, for views that simply redraw.
//
// The implementation is split by concern:
//   Store/Catalog.cpp          construction, open() and save() of "catalog.json"
//   Store/CatalogRoles.cpp     drive roles, favourites, shown libraries (and FavoriteBook)
//   Store/CatalogVolumes.cpp   mounted volumes, online test, comparable libraries, free space
//   Store/CatalogUpdate.cpp    update status against the installed Final Cut Pro
//   Store/CatalogMedia.cpp     media-list files and the published media list
//   Store/CatalogJob.cpp       "scanjob.json" and the paused job
//   Store/CatalogReread.cpp    re-reading one changed library
//   Store/CatalogPosters.cpp   poster frames
//   Store/CatalogPlugins.cpp   per-library plug-in statistics
//   Store/CatalogPlacing.cpp   the copy of the list a scan's next batch is placed into
//   Scan/CatalogScan.cpp       starting, pausing and stopping a scan run (Scan/ScanRun.h), and
//                              the ScanHost through which the run reaches the catalogue
//   Scan/CatalogRequests.cpp   scan requests, removing watched folders, forgetting libraries
//
// What it hands round lives in headers of its own, so that code which only passes those values
// on needs none of this class: the records in Records/ (MediaEntry2 in MediaEntry.h,
// VolumeSpace, VolumeTotals, PluginStats, ScanProgress, UpdateStatus, ScanOptions), and in
// Store/ its options (CatalogOptions), its seed (CatalogSeed) and the plug-in counter's seam
// (PluginCounter). A header that passes a Catalog& declares the class rather than include this.

#include "Catalogue/Records/CleanupTarget.h"
#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Records/LibrarySums.h"
#include "Catalogue/Records/MediaEntry.h"
#include "Catalogue/Records/PluginStats.h"
#include "Catalogue/Records/ScanJob.h"
#include "Catalogue/Records/ScanOptions.h"
#include "Catalogue/Records/ScanProgress.h"
#include "Catalogue/Records/ScanRoot.h"
#include "Catalogue/Records/UpdateStatus.h"
#include "Catalogue/Records/VolumeSpace.h"
#include "Catalogue/Records/VolumeTotals.h"
#include "Catalogue/Store/CatalogOptions.h"
#include "Catalogue/Store/CatalogSeed.h"
#include "Catalogue/Store/PluginCounter.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace pellimor {

class ScanHost;
class ScanRun;
class WriteQueue;

class Catalog : public QObject {
    Q_OBJECT
public:
    // The catalogue's value types live in headers of their own, so that code that only passes
    // them round needs none of the class; these are the names its callers know them by.
    using Options = CatalogOptions;
    using VolumeSpace = pellimor::VolumeSpace;
    using VolumeTotals = pellimor::VolumeTotals;
    using MediaEntry2 = pellimor::MediaEntry2;
    using Progress = ScanProgress;
    using UpdateStatus = pellimor::UpdateStatus;
    using PluginStats = pellimor::PluginStats;
    using PluginDigest = pellimor::PluginDigest;
    using PluginDigestPtr = pellimor::PluginDigestPtr;
    using PluginWork = pellimor::PluginWork;
    using PluginCounter = pellimor::PluginCounter;
    using Seed = CatalogSeed;

    // Touches nothing on disk: the published members start empty until open() has loaded them.
    explicit Catalog(Options options, QObject* parent = nullptr);
    ~Catalog() override;

    // Loads the catalogue on a worker: creates "posters", reads "catalog.json" and the paused
    // scan of "scanjob.json", then (back on the main thread) publishes them, records the
    // mounted volumes, refreshes free space, loads the media lists and says opened(). Until
    // then the requests that read or change the stored catalogue (scans, saves, removals, roles,
    // favourites, a tool's changes) are held and carried out, in the order asked, once it is
    // open. Call it once.
    void open();
    // The same load on the calling thread, for a tool or a test without a window: the
    // catalogue is open when it returns. Never on the window's main thread, which never waits.
    void openAndWait();
    // open() has ended (whether or not there was a catalogue to read).
    bool isOpen() const { return m_open; }
    // "catalog.json" is there but too large to read: it is kept as it is and nothing is saved
    // over it.
    bool isTooLargeToRead() const { return !m_tooLarge.isEmpty(); }

    // ---- Published members ---------------------------------------------------------------
    const QList<LibraryInfo>& libraries() const { return m_libraries; }
    const QList<ScanRoot>& roots() const { return m_roots; }
    const QSet<QString>& mounted() const { return m_mounted; }
    const QMap<QString, VolumeSpace>& volumeSpace() const { return m_volumeSpace; }
    const QList<MediaEntry2>& media() const { return m_media; }
    const QString& status() const { return m_status; }
    bool isScanning() const { return m_isScanning; }
    const std::optional<Progress>& progress() const { return m_progress; }
    const QMap<QString, QString>& driveRoles() const { return m_driveRoles; }
    const QMap<QString, QDateTime>& favorites() const { return m_favorites; }
    const std::optional<ScanJob>& pausedJob() const { return m_pausedJob; }

    // The windows record the mounted set and write status texts of their own.
    void setMounted(const QSet<QString>& mounted);
    void setStatus(const QString& status);

    // ---- Unpublished members -------------------------------------------------------------
    QString dir() const { return m_dir; }             // the data folder
    QString posterDir() const { return m_posterDir; } // "posters" inside it
    qint64 volumeSpaceGeneration() const { return m_volumeSpaceGeneration; }
    const ScanJob& currentJob() const { return m_currentJob; }
    bool stopDiscardsResume() const { return m_stopDiscardsResume; }
    QHash<QString, PluginStats>& pluginStatsCache() { return m_pluginStatsCache; }

    // ---- Seeding -------------------------------------------------------------------------
    // A catalogue's state set in one step, for tests and tools that build a catalogue in memory
    // rather than scan for it: each member given replaces that published member through its
    // setter, signals included, in the order listed; nothing is saved. A catalogue seeded
    // before it was opened counts as open, with nothing read from its data folder.
    void seed(Seed seed);
    // The catalogue as a scan run sees it (Scan/ScanHost.h): the steps a run takes, one at a
    // time, for a test or a tool that takes them without a run. Each call makes a new host.
    std::unique_ptr<ScanHost> scanHost();
    // The library's record counts as changed at the next scan, whatever its files say.
    void invalidateSignature(const QString& path);
    // Blocks until every write of the store asked for so far is on the disk, for a test or a
    // tool that reads the files next, and for the program's ending once its windows are closed.
    // A window never calls it: its main thread never waits.
    void finishWrites();

    // ---- Store ---------------------------------------------------------------------------
    // Writes libraries, roots, drive roles and favourites to "catalog.json", atomically: before
    // it returns, unless a scan's writes are still on their way (then it is queued after them,
    // so no older content lands over it).
    void save();

    // ---- Drive roles, favourites, shown libraries ------------------------------------------
    void setBackup(bool on, const std::optional<QString>& uuid, const QString& name);
    bool isBackupDrive(const LibraryInfo& library) const;
    // The rule behind isBackupDrive() over given roles (driveRoles()), for work that runs on
    // another thread with a copy of them. Any thread.
    static bool isBackupDrive(const LibraryInfo& library, const QMap<QString, QString>& roles);
    QList<LibraryInfo> shownLibraries() const;
    bool isFavorite(const QString& path) const;
    void toggleFavorite(const QString& path);
    QList<LibraryInfo> favoriteLibraries() const;

    // ---- Volumes, free space, comparable libraries -----------------------------------------
    bool isOnline(const LibraryInfo& library) const;
    // A library's sums (LibrarySums): worked out once for each record the catalogue holds, when
    // it enters the catalogue; summed on the spot for a record it does not hold. The lists of
    // the main window add up every library's sums on each redraw.
    LibrarySums sums(const LibraryInfo& library) const;
    // The rule behind isOnline() over a given mounted set (mounted()), for work that runs on
    // another thread with a copy of it. Any thread; looks at the disk for a library whose drive
    // is mounted, so a view asks it off the main thread.
    static bool isOnline(const LibraryInfo& library, const QSet<QString>& mounted);
    // The same below the volumes root `root` (VolumesRoot::root()), for a caller asking about
    // many libraries at once.
    static bool isOnline(const LibraryInfo& library, const QSet<QString>& mounted, const QString& root);
    QList<LibraryInfo> comparableLibraries() const;
    // The comparable libraries taken together by volume name and volume UUID, in the order of
    // the first library of each. Kept up to date as records are placed and removed, so that a
    // redraw pays for the volumes, not for the libraries.
    QList<VolumeTotals> comparableVolumes() const;
    QStringList onlineLibraryMounts() const;
    void refreshVolumeSpace();
    // Any thread; blocks on the disk.
    static std::optional<std::pair<QString, VolumeSpace>> readVolumeSpace(const QString& mount);
    bool ignoreSafetyNet() const;
    // "/" plus every mounted volume becomes `mounted`; then free space is refreshed.
    void recordMounted();

    // ---- Update status ---------------------------------------------------------------------
    // Where Final Cut Pro is installed, asked of the platform on every call.
    std::optional<QString> fcpAppURL() const;
    // The installed Final Cut Pro's version (published): read when the catalogue starts and
    // again by refreshInstalledFCP(), never per library or per redraw.
    const std::optional<QString>& installedFCP() const { return m_installedFCP; }
    // Reads the installed version afresh, for when the program becomes active again: Final Cut
    // Pro may have been installed, updated or removed meanwhile.
    void refreshInstalledFCP();
    // Against installedFCP().
    UpdateStatus updateStatus(const LibraryInfo& library) const;
    // Against a given installed version. Any thread.
    static UpdateStatus updateStatus(const LibraryInfo& library, const std::optional<QString>& installed);

    // ---- Media lists -----------------------------------------------------------------------
    // The 20 lower-case hex digits of the first 10 bytes of the SHA-256 of the text's UTF-8.
    static QString hash(const QString& text);
    // Reads every library's media list off the main thread and publishes `media`; only the
    // latest of overlapping loads publishes.
    void loadAllMedia();

    // ---- Scans -----------------------------------------------------------------------------
    void run(const ScanJob& job);
    void pause(); // stopDiscardsResume = false, then cancel the scan
    void stop();  // stopDiscardsResume = true, then cancel the scan
    // Removes "scanjob.json" and forgets the paused job.
    void clearJob();
    void resumePausedScan();
    // The requests below start one job built by `options` (ScanOptions::freshJob), unless a
    // scan is running. Every watched folder that is there now, or only those at or below
    // `only`; the folders become the job's roots.
    void rescanAllRoots(const ScanOptions& options, const std::optional<QString>& only);
    // One watched folder, whether or not it is there now (the run skips an unreachable root).
    void rescan(const ScanRoot& root, const ScanOptions& options);
    // The reachable watched folders on one drive, else the whole drive (never the whole
    // start-up disk); the drive does not become a watched folder.
    void rescan(const QString& mount, const QString& driveName, const ScanOptions& options);
    void removeRoot(const ScanRoot& root);
    void forget(const LibraryInfo& library);

    // ---- After a tool changed a library ----------------------------------------------------
    void noteFreed(const LibraryInfo& library, const QList<CleanupTarget>& removed);
    void reread(const LibraryInfo& library, std::optional<qint64> previousSize);

    // ---- Opening in Final Cut Pro -----------------------------------------------------------
    // Hands a library to Final Cut Pro, and puts a parked DeRoom back. The application installs
    // what does both (the control of Final Cut Pro sits above the catalogue); it makes its own
    // checks and reports through the status line. Without them (a catalogue with no window)
    // nothing happens.
    using Opener = std::function<void(const LibraryInfo& library)>;
    void setOpener(Opener opener);
    // Returns once the checks and questions are over, before Final Cut Pro answers.
    void openInFCP(const LibraryInfo& library);
    using DeRoomRestorer = std::function<void()>;
    void setDeRoomRestorer(DeRoomRestorer restorer);
    // Synchronous.
    void putDeRoomBack();

    // ---- Plug-ins --------------------------------------------------------------------------
    // Replaces the counter and forgets the counts of the one before. Without a counter every
    // library counts no packs. A counter with `work` starts working out every library's digest.
    void setPluginCounter(PluginCounter counter);
    // The counts of this read of the library. With a counter that works off the main thread:
    // a lookup of the digest kept for it; while that is being worked out (the library was just
    // read, or the answers rechecked) the counts of its last digest, or none for a library
    // never worked out, and `changed()` follows once the new counts differ. Otherwise the
    // counts of its path and scan time, counted once and then kept until recheckPlugins(): a
    // rescan gives the library fresh counts.
    PluginStats pluginStats(const LibraryInfo& library);
    // Forgets the counter's answers, then the counts, then says the catalogue changed, so every
    // view asks again and every question is answered afresh (off the main thread with `work`).
    void recheckPlugins();
    // The digest kept for the library when it holds for this record and the current answers;
    // null otherwise.
    PluginDigestPtr pluginDigest(const LibraryInfo& library) const;
    // Every digest kept, by library path (some may be for earlier records or answers: check
    // with standsFor()); a copy that shares its data, for work off the main thread.
    QHash<QString, PluginDigestPtr> pluginDigests() const;
    // The generation of the install answers: it grows with every recheck.
    quint64 pluginAnswers() const;
    // Digests are being worked out, or about to be.
    bool isWorkingOutPlugins() const;
    // Grows whenever an answer of pluginStats() may have changed, so a cache of them knows to
    // ask again.
    quint64 pluginStatsGeneration() const;

Q_SIGNALS:
    void librariesChanged();
    void rootsChanged();
    void mountedChanged();
    void volumeSpaceChanged();
    void mediaChanged();
    void statusChanged();
    void isScanningChanged();
    void progressChanged();
    void driveRolesChanged();
    void favoritesChanged();
    void pausedJobChanged();
    void installedFCPChanged();
    // Digests were worked out or dropped, the answers were rechecked, or a batch ended: what a
    // view made from the digests may be out of date.
    void pluginDigestsChanged();
    // After any published member changed.
    void changed();
    // open() has ended: the published members hold the stored catalogue.
    void opened();

private:
    // Setters of published members: assign, then signal (only when the value differs).
    void setLibraries(QList<LibraryInfo> libraries);
    // Puts each of `records` in place of the library with its path, or after the others when
    // there is none, and takes out the libraries at `removed`: one new list and one signal, and
    // only the records that changed are worked out again, so a scan that places a few
    // libraries at a time in a catalogue of thousands pays for those few.
    void placeLibraries(const QList<LibraryInfo>& records, const QSet<QString>& removed);
    // Where the library at `path` sits in the list, or -1.
    qsizetype indexOf(const QString& path) const;
    void setRoots(QList<ScanRoot> roots);
    void setVolumeSpace(QMap<QString, VolumeSpace> space);
    void setMedia(QList<MediaEntry2> media);
    void setScanning(bool scanning);
    void setProgress(std::optional<Progress> progress);
    void setDriveRoles(QMap<QString, QString> roles);
    void setFavorites(QMap<QString, QDateTime> favorites);
    void setPausedJob(std::optional<ScanJob> job);

    // What open() reads, worked out off the main thread (Store/Catalog.cpp).
    struct Loaded;
    static std::shared_ptr<Loaded> readStore(const Options& options);
    void takeIn(Loaded& loaded);
    // Holds `call` until the catalogue is open; false (and nothing held) when it is open now.
    bool heldUntilOpen(std::function<void()> call);
    // When a write of "catalog.json" or "scanjob.json" reaches the disk: `now`, before the call
    // returns (unless writes queued earlier are still on their way: then after them), or
    // `later`, queued behind whatever is on its way, so that the main thread never waits for
    // the disk. Either way the files reach the disk in the order they were asked for, so the
    // job never counts as done a library that the catalogue on disk lacks. A scan writes later.
    enum class Timing { now, later };
    void save(Timing timing);
    // `done` on the main thread once every write of the store asked for so far has been made;
    // it must check for itself that what it touches still exists.
    void afterWrites(std::function<void()> done);
    // The reads of free-space refresh `generation` are all back: logged, unless a later
    // refresh has begun meanwhile.
    void finishVolumeSpace(qint64 generation);
    // The paused job from "scanjob.json" in `dir`, cleaned of paths the scan cannot trust. Any
    // thread.
    static std::optional<ScanJob> readJob(const QString& dir);
    // Removes what replacements of the media lists and the job file left half-done in an
    // earlier process (a staged file that never got its name); never what this process stages.
    static void removeStagedLeftovers(const QString& dir);
    void persistJob(Timing timing = Timing::now);
    void saveMedia(const QList<MediaEntry>& media, const QString& path);
    void deleteMedia(const QString& path);
    QString mediaFile(const QString& path) const;
    static QString mediaFileIn(const QString& dir, const QString& path);
    QString jobFile() const;
    // The library's media list was missing or could not be decoded at the last load, and none
    // has been written for it since: its media are out of search until it is read in full.
    bool mediaListLost(const QString& path) const;
    // A list for the library is in place now.
    void mediaListPlaced(const QString& path);

    // Poster frames: makes the missing ones one at a time, then calls `done` (main thread).
    void generatePosters(std::stop_token stop, std::function<void()> done);
    void carryPosters(const LibraryInfo& from, LibraryInfo& to) const;

    // The running scan (defined in CatalogScan.cpp); null when none runs. It sees the
    // catalogue through a ScanAdapter of its own, the catalogue's answer to its ScanHost.
    class ScanAdapter;
    std::shared_ptr<ScanRun> m_scan;

    QList<LibraryInfo> m_libraries;
    QList<ScanRoot> m_roots;
    QSet<QString> m_mounted;
    QMap<QString, VolumeSpace> m_volumeSpace;
    qint64 m_volumeSpaceGeneration = 0;
    QList<MediaEntry2> m_media;
    qint64 m_mediaGeneration = 0;
    QSet<QString> m_lostMediaLists; // see mediaListLost()
    QString m_status;
    Opener m_opener;
    DeRoomRestorer m_deroomRestorer;
    bool m_isScanning = false;
    std::optional<Progress> m_progress;
    QMap<QString, QString> m_driveRoles;
    QMap<QString, QDateTime> m_favorites;
    QHash<QString, PluginStats> m_pluginStatsCache;
    PluginCounter m_pluginCounter;
    // The digests and the batches that work them out (Store/CatalogPlugins.cpp).
    struct PluginState;
    struct PluginJob;
    std::shared_ptr<PluginState> m_pluginState;
    PluginState& pluginState();
    void askPlugins(const LibraryInfo& library);
    void schedulePluginWork();
    void startPluginWork();
    void takeInPluginWork(PluginWork& work, QHash<QString, PluginDigestPtr> digests, bool statsChanged,
                          const QList<LibraryInfo>& libraries, quint64 answers);
    bool m_stopDiscardsResume = false;
    Options m_options;
    bool m_open = false;
    bool m_opening = false;
    QList<std::function<void()>> m_heldUntilOpen;
    // A "catalog.json" too large to read (see Options): nothing is saved over it.
    QString m_tooLarge;
    QString m_dir;
    QString m_posterDir;
    std::optional<ScanJob> m_pausedJob;
    ScanJob m_currentJob;
    // A "catalog.json" that could not be read and could not be moved aside either: the only
    // copy of the user's catalogue, so nothing is saved over it while this names it.
    QString m_unreadableInPlace;
    bool m_unreadableRefusalLogged = false; // the refusal is logged once
    // The writes of "catalog.json" and "scanjob.json", in order.
    std::unique_ptr<WriteQueue> m_writes;
    // What is worked out about each library once, when it enters the catalogue
    // (Store/CatalogVolumes.cpp): its sums and which copies the lists may leave out. An entry
    // holds the events it was worked out from, so their buffer cannot be reused by another
    // record while the entry stands for it.
    struct Derived {
        QList<EventInfo> events;
        qint64 extraSize = 0;
        LibrarySums sums;
        bool safetyNet = false; // a safety-net copy
        bool fcpBackup = false; // one of Final Cut Pro's own backups
    };
    QHash<QString, Derived> m_derived;
    // Works out (again) what is derived of `library` when its entry does not stand for it.
    void derive(const LibraryInfo& library);
    // What is derived of `library`. Any thread.
    static Derived derivedOf(const LibraryInfo& library);
    // Where each library sits in the list (indexOf), for the list of m_indexRevision.
    mutable QHash<QString, qsizetype> m_index;
    mutable quint64 m_indexRevision = ~quint64(0);
    qsizetype m_safetyNetCopies = 0;
    qsizetype m_fcpBackupCopies = 0;
    quint64 m_librariesRevision = 0; // one step per new list of libraries
    quint64 m_rolesRevision = 0;     // one step per new drive roles
    // The last filtered lists, with what they were made from.
    struct Filtered {
        bool valid = false;
        quint64 libraries = 0;
        quint64 roles = 0;
        bool skipSafetyNet = false;
        bool skipBackups = false;
        QList<LibraryInfo> list;
    };
    mutable Filtered m_comparable;
    mutable Filtered m_shown;
    void updateDerived();
    // Media-list file names by library path: the name is a hash, asked for every library on
    // every scan and load.
    mutable QHash<QString, QString> m_mediaFiles;
    // Read as the catalogue is made, so the first redraw has it.
    static std::optional<QString> readInstalledFCP();
    std::optional<QString> m_installedFCP = readInstalledFCP();

    // The running totals behind comparableVolumes() (Store/CatalogVolumes.cpp): the libraries
    // by volume, and by the kinds of copy the settings may leave out, so that a change of those
    // settings needs no new walk either.
    struct VolumeKey {
        QString name;
        std::optional<QString> uuid;
        bool safetyNet = false;
        bool fcpBackup = false;
        bool operator==(const VolumeKey&) const = default;
        friend size_t qHash(const VolumeKey& key, size_t seed = 0) noexcept {
            return qHashMulti(seed, key.name, key.uuid.has_value(), key.uuid.value_or(QString()),
                              key.safetyNet, key.fcpBackup);
        }
    };
    struct VolumeTally {
        qint64 count = 0;
        // Wide enough that taking a record out undoes adding it, whatever a damaged catalogue
        // holds; cut to 64 bits only when asked.
        __int128 size = 0;
        __int128 projects = 0;
        qsizetype first = -1; // where its first library sits in m_libraries
    };
    // Kept by placeLibraries(); any other new list is counted when they are next asked for.
    mutable QHash<VolumeKey, VolumeTally> m_volumeTallies;
    mutable quint64 m_volumeTalliesRevision = ~quint64(0); // the list they count
    // A tally lost track of its first library (the record there moved to another volume):
    // they are all counted anew once the change is made.
    bool m_volumeTalliesStale = false;
    VolumeKey volumeKey(const LibraryInfo& library) const;
    // Counts the library at `at`, worked out already, into its volume's tally.
    void tallyIn(qsizetype at) const;
    // The library at `at`, worked out already, took the place of a record of the same path
    // whose key and sums were these.
    void retally(qsizetype at, const VolumeKey& oldKey, const LibrarySums& oldSums);
    // Every tally counted anew from the list.
    void tallyVolumes() const;

    // The list of libraries is shared with every view that shows it, so appending a scan's
    // batch to it would copy the whole list on the main thread each time. After a change, a
    // worker copies it (with room to grow) into m_spareLibraries (Store/CatalogPlacing.cpp),
    // and the next placement takes that copy in place of the shared list.
    QList<LibraryInfo> m_spareLibraries;
    quint64 m_spareRevision = ~quint64(0); // the list the spare copies
    quint64 m_spareGeneration = 0;         // one step per copy asked for
    // Takes the spare when it copies the list as it stands and the list is shared; lets go of
    // it otherwise.
    void takeSpareLibraries();
    // Asks a worker for a copy of the list as it stands, once a scan's change has been made.
    void prepareSpareLibraries();
};

} // namespace pellimor
