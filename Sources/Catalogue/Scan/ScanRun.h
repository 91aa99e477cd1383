#pragma once

#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Records/MediaEntry.h"
#include "Catalogue/Records/PendingDir.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Platform/Clock.h"
#include "Support/AtomicFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace pellimor {

class ScanPrefetch;

// One scan run: the scan task as a state machine on the main thread. Each step runs to its
// end and hands over to the next through a queued call or a worker's result, so the main
// thread never waits. Walking and reading happen on the thread pool; workers see only copies
// and the stop token, never the catalogue, and their results come back through
// onMainThread() holding the run weakly: once the catalogue (and with it the run) is gone,
// they are dropped. The run reaches the catalogue through its ScanHost only.
//
// Made and started by the catalogue (Catalog::run), which holds it while it runs.
class ScanRun : public std::enable_shared_from_this<ScanRun> {
public:
    // The result of one library's read.
    struct Outcome {
        QString path;
        std::optional<LibraryInfo> lib;         // the record to put into the catalogue
        std::optional<QList<MediaEntry>> media; // present after a full read only
        // The media list's file, already written and synced aside by the read, so that taking
        // it costs the main thread a rename; removed unless the outcome is applied.
        std::shared_ptr<AtomicFile::Staged> mediaList;
        bool cancelled = false; // the scan was cancelled meanwhile: ignore it
        bool failed = false;    // the database is there but cannot be read
        // Failed because the walk found it under a name that is not UTF-8, which no path can
        // hold (LibraryReader::hasUndecodableName).
        bool undecodableName = false;
        bool notALibrary = false; // neither a database nor event folders
        bool stampOnly = false;   // differs from the entry by its signature only
    };

    // The latest folder a walk is listing, handed to the main thread at most one at a time
    // and not more often than kFolderStatusEvery: a drive holds far more folders than a
    // status line can show, and every hand-over wakes the main thread.
    struct WalkStatus {
        std::mutex mutex;
        QString latest;
        bool posted = false;
        std::chrono::steady_clock::time_point lastPost{};
    };

    ScanRun(std::unique_ptr<ScanHost> host, ScanHost::Contents savedNow)
        : m_host(std::move(host)), m_saved(std::move(savedNow)) {}
    // The catalogue is going away (or the run has ended): whatever still walks or reads for
    // this run stops at its next check.
    ~ScanRun() { m_stopSource.request_stop(); }

    ScanRun(const ScanRun&) = delete;
    ScanRun& operator=(const ScanRun&) = delete;

    bool cancelled() const { return m_stopSource.stop_requested(); }
    ScanJob& job() { return m_host->job(); }

    // Begins the run with its first root, on the main thread later.
    void start() { schedule(&ScanRun::nextRoot); }
    // A pause or a stop: whatever walks or reads for the run stops at its next check, and the
    // run ends at its next step. How it ends (paused or stopped) is the host's to say.
    void cancel() { m_stopSource.request_stop(); }

private:
    // Runs `step` on the main thread later, if the run still exists then.
    void schedule(void (ScanRun::*step)());

    // What one library's read is given: plain values, taken on the main thread.
    struct ReadInputs {
        QString path;
        std::optional<LibraryInfo> entry; // the catalogued record, if any
        bool fullRescan = false;
        QString mediaFile; // named by the reader that takes it (ReadQueue::mediaFileOf)
        // Its media list gave nothing at the last load, so its media are out of search.
        bool mediaListLost = false;
        // Taken while the walk went on: the library was readable then, with this signature.
        std::optional<QString> prefetchedSignature;
    };

    // What the reads of one root share with the main thread. The inputs are made on the main
    // thread when the phase begins; each reader takes the next one itself as soon as it has
    // handed over its last outcome, so no read slot stands idle while the main thread applies.
    // As many readers run as the job reads at once; a reader also stops taking work while
    // more outcomes wait for the main thread than that, so a slow main thread never makes
    // finished reads pile up in memory.
    struct ReadQueue {
        explicit ReadQueue(qsizetype readers) : limit(readers) {}
        const qsizetype limit;
        std::shared_ptr<ScanPrefetch> prefetch;             // may be null
        std::function<QString(const QString&)> mediaFileOf; // ScanHost::mediaFileNamer
        std::mutex mutex;                                   // guards what follows
        QList<ReadInputs> inputs;
        qsizetype next = 0;    // the first input no reader has taken
        qsizetype waiting = 0; // hand-overs of outcomes to the main thread not taken there yet
    };

    static Outcome readLibrary(const ReadInputs& inputs, std::stop_token stop);
    // The catalogued record still holds for a readable library with this signature: nothing
    // to read, refresh or stamp.
    static bool stillHolds(const ReadInputs& inputs, const QString& signature);
    static bool stillHolds(const LibraryInfo* entry, bool fullRescan, bool mediaListLost,
                           const QString& signature);
    static void readLoop(const std::weak_ptr<ScanRun>& weak, const std::shared_ptr<ReadQueue>& queue,
                         std::stop_token stop);

    void nextRoot();
    void discover();
    // `found` holds no path twice, and `foundSet` holds the same paths.
    void walked(QList<PendingDir> pending, QStringList found, QSet<QString> foundSet, QStringList unlisted,
                bool complete);
    // `foundSet`, when given, is the job's found list as a set, the list holding no path twice;
    // otherwise the list is sorted out here.
    void startReads(std::optional<QSet<QString>> foundSet = std::nullopt);
    void startReaders();
    // Outcomes of one reader, in the order it read them.
    void received(const std::shared_ptr<ReadQueue>& queue, const QList<Outcome>& outcomes);
    void readerEnded(const std::shared_ptr<ReadQueue>& queue);
    void readsMayHaveEnded();
    void apply(const Outcome& outcome);
    // Every kSaveEvery libraries applied: a save when one is due, else the job's progress.
    void savePoint();
    // Puts the records of the outcomes applied since the last time into the catalogue, in one
    // change; schedulePlacing() asks for it once kPlaceEvery has passed since the last.
    void placeRecords();
    void schedulePlacing();
    void readsEnded();
    void finishRoot();
    void end();
    void close(bool wasCancelled);
    // The writes close() asked for are on the disk.
    void closed(bool wasCancelled, bool paused);

    // Saves "catalog.json" unless it already holds what the catalogue holds now.
    void saveCatalogue();
    // A save during the run: the run changed records since the last one, enough of them for
    // the size of the catalogue it saved, and that save reached the disk long enough ago.
    bool saveDue() const;
    // "scanjob.json", unless it would count as done a library whose record is not saved yet.
    void writeJob();
    static std::chrono::nanoseconds monotonicNow();

    // The catalogue as the run sees it: every step it takes there goes through this.
    const std::unique_ptr<ScanHost> m_host;
    std::stop_source m_stopSource;

    // What "catalog.json" held when this run last saved it (or when the run began, as every
    // operation of the catalogue saves what it changes): a rescan that finds every library
    // unchanged does not rewrite the whole catalogue every third library.
    ScanHost::Contents m_saved;
    std::chrono::nanoseconds m_lastJobWrite = monotonicNow();
    // When the last save this run asked for reached the disk (the run's start counts as one:
    // the catalogue saves what it changes), how long it took from the asking, and how many
    // are still on their way. A save encodes and writes the whole catalogue, so saving every
    // few libraries would make a first scan write far more than it leaves (saveDue).
    std::chrono::nanoseconds m_lastSaveDone = monotonicNow();
    std::chrono::nanoseconds m_lastSaveTook{0};
    int m_savesOnTheirWay = 0;
    // Records this run put into the catalogue or took out of it since its last save.
    qsizetype m_changedSinceSave = 0;

    // The run's counts, reported by the closing status line.
    qint64 m_added = 0;
    qint64 m_updated = 0;
    qint64 m_unchanged = 0;
    qint64 m_unreadable = 0;
    qint64 m_removed = 0;
    // This run has written or removed a media list.
    bool m_mediaChanged = false;

    // The current root.
    QString m_root;
    // Folders of the current root that could not be listed during this run's walk.
    QStringList m_unlisted;
    // This run walked the whole of the current root itself, so `unlisted` covers all of it. A
    // walk resumed from a saved job does not know which folders failed before the pause.
    bool m_walkedWholeRoot = false;

    // The unchanged checks made while the current root is walked; null when this run does
    // not walk it.
    std::shared_ptr<ScanPrefetch> m_prefetch;

    // The read phase of the current root.
    std::shared_ptr<ReadQueue> m_reads;
    qsizetype m_doneBefore = 0; // found less still to read, when the phase began
    qsizetype m_foundCount = 0;
    qsizetype m_finished = 0; // outcomes applied in this phase that were not cancelled
    qsizetype m_readers = 0;  // readers started whose end has not reached the main thread
    QSet<QString> m_foundAtStart;
    // Outcomes applied whose records are not in the catalogue yet (placeRecords), their
    // placing when asked for, and when records were last placed.
    QList<Outcome> m_unplaced;
    platform::Clock::Call m_placing;
    std::chrono::nanoseconds m_lastPlaced{std::chrono::nanoseconds::min() / 2};
};

} // namespace pellimor
