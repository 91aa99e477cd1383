#include "Catalogue/Scan/ScanRun.h"

#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Reader/LibraryReader.h"
#include "Catalogue/Records/RecordJson.h"
#include "Catalogue/Records/ScanSettings.h"
#include "Catalogue/Scan/ScanPrefetch.h"
#include "Catalogue/Scan/ScanRemoval.h"
#include "Platform/Clock.h"
#include "Platform/Services.h"
#include "Platform/VolumeFacts.h"
#include "Platform/VolumesRoot.h"
#include "Support/AtomicFile.h"
#include "Support/PathText.h"
#include "Support/WorkPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace pellimor {

namespace {

constexpr qint64 kSaveEvery = 3;
// A save writes the whole catalogue, so a run that saved at a fixed pace would write the square
// of what it leaves: one save at 50,000 libraries writes well over a gigabyte. A save during the
// run waits until the records it changed since the last one make up at least this share of the
// catalogue that one held, so the saves grow geometrically and together write at most
// (kSaveGrowth + 1) times the final catalogue. A process killed meanwhile loses at most that
// share of the reads, which a resumed run makes again.
constexpr qsizetype kSaveGrowth = 4; // a quarter
// It also waits this long after the last save reached the disk, and at least this many times as
// long as that save took, so that writing is never more than a small share of a scan's time on
// a slow disk.
constexpr std::chrono::seconds kSaveSpacing(2);
constexpr int kSaveTimeShare = 2;
// Reads that change nothing still move the job on; its progress is written at least this often.
constexpr std::chrono::seconds kJobProgressEvery(2);
// A walk lists folders far faster than anyone can read their names in a status line.
constexpr std::chrono::milliseconds kFolderStatusEvery(50);
// Libraries read are put into the catalogue together, at most this often: each change of the
// list costs the catalogue and the window in proportion to all of it, so placing every read
// on its own would make a first scan's main thread grow with the square of the catalogue.
constexpr std::chrono::milliseconds kPlaceEvery(500);
// More reads at once than this only queue up behind each other in the thread pool.
constexpr qint64 kMostReadsAtOnce = 256;
// A library found unchanged hands over nothing but its path, and an unchanged rescan finds
// tens of thousands of them in seconds: each hand-over takes a lock the main thread shares and
// may wake it, a tenth of a reader's time when made one by one. A reader gathers them and
// hands them over together, once it has this many or the first has waited this long.
constexpr qsizetype kBunchMost = 256;
constexpr std::chrono::milliseconds kBunchSpan(20);

// Hands `work` to the main thread without waiting. The application object is the context
// rather than the catalogue: it outlives every catalogue, so a worker never posts to an object
// that may be in the middle of being destroyed; the work itself checks whether its scan still
// exists.
template <typename Work> void onMainThread(Work&& work) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::forward<Work>(work), Qt::QueuedConnection);
}

// `paths` without repeats, each where it first came; `seen` gets every one of them.
QStringList withoutRepeats(const QStringList& paths, QSet<QString>& seen) {
    QStringList result;
    result.reserve(paths.size());
    seen.reserve(paths.size());
    for (const QString& path : paths) {
        const qsizetype before = seen.size();
        seen.insert(path);
        if (seen.size() != before)
            result.append(path);
    }
    return result;
}

// The text before the first size token, and the text after it when there is one: views of
// `signature`, which every library of a rescan compares without copying.
std::pair<QStringView, std::optional<QStringView>> signatureHalves(const QString& signature) {
    const QLatin1String token(LibraryReader::sizeToken);
    const qsizetype at = signature.indexOf(token);
    if (at < 0)
        return {QStringView(signature), std::nullopt};
    return {QStringView(signature).left(at), QStringView(signature).mid(at + token.size())};
}

// Parts an older catalogue did not record yet.
bool projectsStale(const LibraryInfo& library) {
    for (const EventInfo& event : library.events)
        for (const ProjectInfo& project : event.projects)
            if (!project.fingerprint || !project.plugins || !project.keywords)
                return true;
    return false;
}

bool eventDatesStale(const LibraryInfo& library) {
    return std::any_of(library.events.begin(), library.events.end(),
                       [](const EventInfo& event) { return !event.created.has_value(); });
}

bool tagsStale(const LibraryInfo& library) {
    return std::any_of(library.events.begin(), library.events.end(), [](const EventInfo& event) {
        return !event.keywords || !event.metaTags || event.tagsVersion != LibraryReader::tagsVersion;
    });
}

} // namespace

std::chrono::nanoseconds ScanRun::monotonicNow() {
    return platform::services().clock->monotonic();
}

void ScanRun::saveCatalogue() {
    placeRecords();
    ScanHost::Contents now = m_host->contents();
    // Whatever the run changed is in what is saved now, or was in what was saved before.
    m_changedSinceSave = 0;
    if (now == m_saved)
        return;
    m_host->save();
    m_saved = std::move(now);
    ++m_savesOnTheirWay;
    m_host->afterWrites([weak = weak_from_this(), asked = monotonicNow()] {
        if (const std::shared_ptr<ScanRun> run = weak.lock()) {
            --run->m_savesOnTheirWay;
            run->m_lastSaveDone = monotonicNow();
            run->m_lastSaveTook = run->m_lastSaveDone - asked;
        }
    });
}

bool ScanRun::saveDue() const {
    if (m_savesOnTheirWay > 0 || m_changedSinceSave == 0)
        return false;
    const std::chrono::nanoseconds spacing =
        std::max<std::chrono::nanoseconds>(kSaveSpacing, kSaveTimeShare * m_lastSaveTook);
    return monotonicNow() - m_lastSaveDone >= spacing &&
           m_changedSinceSave * kSaveGrowth >= m_saved.libraries.size();
}

void ScanRun::writeJob() {
    // The job counts every library read so far as done: while records the run changed are not
    // saved yet, the file would let a resumed run skip libraries the saved catalogue lacks. It
    // is written with the next save.
    if (m_changedSinceSave > 0)
        return;
    m_host->persistJob();
    m_lastJobWrite = monotonicNow();
}

void ScanRun::schedule(void (ScanRun::*step)()) {
    onMainThread([weak = weak_from_this(), step] {
        if (const std::shared_ptr<ScanRun> run = weak.lock())
            ((*run).*step)();
    });
}

// ---- Scan task: roots -------------------------------------------------------------------------

void ScanRun::nextRoot() {
    ScanJob& current = job();
    while (current.rootIndex < current.roots.size()) {
        if (cancelled())
            break;
        m_root = current.roots.at(current.rootIndex);
        if (!QFileInfo::exists(m_root)) {
            // What is catalogued under a root that is not there stays, and so does its last scan.
            m_host->setStatus(m_root + QStringLiteral(" isn't reachable — skipped."));
            current.startRoot(current.rootIndex + 1);
            writeJob();
            continue;
        }
        if (!current.discoveryDone) {
            discover();
            return;
        }
        // Resumed after the walk of this root had finished in an earlier run: the job tells
        // which folders that walk could not list, unless it was written before it kept them.
        m_walkedWholeRoot = current.unlisted.has_value();
        m_unlisted = current.unlisted.value_or(QStringList());
        startReads();
        return;
    }
    end();
}

void ScanRun::discover() {
    ScanJob& current = job();
    m_host->setStatus(QStringLiteral("Searching ") + m_root + QStringLiteral("…"));

    QList<PendingDir> pending = current.pending ? *current.pending : QList<PendingDir>{PendingDir{m_root, 0}};
    // A walk paused before it listed anything holds just the root, so it too covers the root; a
    // walk resumed mid-way covers it when the job kept the folders that failed before the pause.
    m_walkedWholeRoot = pending == QList<PendingDir>{PendingDir{m_root, 0}} || current.unlisted.has_value();
    m_unlisted = current.unlisted.value_or(QStringList());
    if (m_walkedWholeRoot)
        current.unlisted = m_unlisted;
    QStringList unlistedSoFar = m_unlisted;
    QStringList found = current.found;
    const std::optional<qint64> maxDepth = current.maxDepth;
    // The walk is one of the job's reads at once; the others list the folders it comes to next,
    // no more at once than there are processors.
    LibraryReader::LookAhead lookAhead{
        int(std::clamp<qint64>(current.concurrency, 1, std::max(1, QThread::idealThreadCount()))) - 1};
    const bool skipSafetyNet = ScanSettings::skipSafetyNet();
    const bool skipFCPBackups = ScanSettings::skipFCPBackups();
    const std::weak_ptr<ScanRun> weak = weak_from_this();
    const std::stop_token stop = m_stopSource.get_token();
    const auto status = std::make_shared<WalkStatus>();
    // Set once the walk has returned: its result, written at once, supersedes any checkpoint
    // still on its way to the main thread.
    const auto returned = std::make_shared<std::atomic<bool>>(false);
    // Only a catalogued library can be found unchanged; any other is read in full whatever its
    // signature, so checking it ahead would only slow the walk down.
    QSet<QString> catalogued;
    if (!current.fullRescan) {
        catalogued.reserve(m_host->libraries().size());
        for (const LibraryInfo& library : m_host->libraries())
            catalogued.insert(library.path);
    }
    m_prefetch = catalogued.isEmpty()
                     ? nullptr
                     : std::make_shared<ScanPrefetch>(
                           std::clamp<qint64>(current.concurrency, 1, kMostReadsAtOnce), stop);
    // A catalogued library goes to its check as soon as any listing shows it, before the walk
    // comes to it when the listing was made ahead.
    if (m_prefetch)
        lookAhead.seen = [prefetch = m_prefetch, catalogued = std::move(catalogued)](const QString& library) {
            if (catalogued.contains(library))
                prefetch->add(library);
        };

    workPool()->start([weak, stop, status, returned, pending = std::move(pending), found = std::move(found),
                       unlistedHere = std::move(unlistedSoFar), maxDepth, skipSafetyNet, skipFCPBackups,
                       lookAhead]() mutable {
        // A resumed walk's earlier finds go to the unchanged checks first; the walk's own as its
        // listings show them.
        if (lookAhead.seen)
            for (const QString& library : std::as_const(found))
                lookAhead.seen(library);
        // The walk appends the folders it cannot list to `unlistedHere`; each checkpoint carries a
        // copy to the job (both run on this worker, so the copy needs no lock).
        const QStringList* unlistedSeen = &unlistedHere;
        const LibraryReader::DiscoveryCheckpoint checkpoint =
            [weak, returned, unlistedSeen](const QList<PendingDir>& stack, const QStringList& list) {
                onMainThread([weak, returned, stack, list, failed = *unlistedSeen] {
                    if (const std::shared_ptr<ScanRun> run = weak.lock()) {
                        run->job().pending = stack;
                        run->job().found = list;
                        if (run->m_walkedWholeRoot)
                            run->job().unlisted = failed;
                        if (!returned->load())
                            run->writeJob();
                    }
                });
            };
        const LibraryReader::DiscoveryProgress progress = [weak, status](const QString& folder) {
            {
                const std::lock_guard lock(status->mutex);
                status->latest = folder;
                const auto now = std::chrono::steady_clock::now();
                if (status->posted || now - status->lastPost < kFolderStatusEvery)
                    return;
                status->posted = true;
                status->lastPost = now;
            }
            onMainThread([weak, status] {
                QString latest;
                {
                    const std::lock_guard lock(status->mutex);
                    latest = status->latest;
                    status->posted = false;
                }
                if (const std::shared_ptr<ScanRun> run = weak.lock())
                    run->m_host->setStatus(QStringLiteral("Searching ") + latest);
            });
        };
        const bool complete = LibraryReader::discover(pending, found, maxDepth, skipSafetyNet, skipFCPBackups,
                                                      checkpoint, progress, stop, &unlistedHere, lookAhead);
        // A job resumed with libraries found but no folders pending walks the root again and
        // finds them a second time; each is read once all the same. Sorted out here, since at
        // tens of thousands of libraries it would hold the main thread.
        QSet<QString> seen;
        found = withoutRepeats(found, seen);
        returned->store(true);
        onMainThread([weak, pending = std::move(pending), found = std::move(found), seen = std::move(seen),
                      unlistedHere = std::move(unlistedHere), complete]() mutable {
            if (const std::shared_ptr<ScanRun> run = weak.lock())
                run->walked(std::move(pending), std::move(found), std::move(seen), std::move(unlistedHere),
                            complete);
        });
    });
}

void ScanRun::walked(QList<PendingDir> pending, QStringList found, QSet<QString> foundSet,
                     QStringList unlistedHere, bool complete) {
    ScanJob& current = job();
    current.pending = std::move(pending);
    current.found = std::move(found);
    m_unlisted = std::move(unlistedHere);
    if (m_walkedWholeRoot)
        current.unlisted = m_unlisted;
    if (!complete) {
        // Only a pause or a stop cuts a walk short; the job keeps the folders still to walk,
        // and the checks made ahead go with the walk.
        m_prefetch.reset();
        writeJob();
        end();
        return;
    }
    current.discoveryDone = true;
    writeJob();
    startReads(std::move(foundSet));
}

// ---- Scan task: reads -------------------------------------------------------------------------

void ScanRun::startReads(std::optional<QSet<QString>> foundSet) {
    ScanJob& current = job();
    if (foundSet) {
        m_foundAtStart = std::move(*foundSet);
    } else {
        // A job from the file may name a library twice.
        m_foundAtStart.clear();
        current.found = withoutRepeats(current.found, m_foundAtStart);
    }
    const QSet<QString> done(current.done.begin(), current.done.end());

    m_reads = std::make_shared<ReadQueue>(std::clamp<qint64>(current.concurrency, 1, kMostReadsAtOnce));
    m_reads->mediaFileOf = m_host->mediaFileNamer();
    m_reads->prefetch = std::exchange(m_prefetch, nullptr);
    // A library its check ahead found unchanged needs nothing more: its outcome is taken here,
    // all of them at once, as if a reader had handed each over. The readers get the others.
    const bool takeChecked = m_reads->prefetch && !cancelled();
    QStringList unchangedAhead;
    qsizetype toDo = 0;
    // No reader runs yet, so the inputs need no lock. Each is taken as it would be at the
    // start of its own read: the catalogue does not change while the phase begins. At tens of
    // thousands of libraries the readers wait for this loop, so a record is copied only for a
    // library that is read.
    for (const QString& path : std::as_const(current.found)) {
        if (done.contains(path))
            continue;
        ++toDo;
        const LibraryInfo* entry = m_host->library(path);
        const bool lost = m_host->mediaListLost(path);
        if (takeChecked) {
            const std::optional<QString> signature = m_reads->prefetch->take(path);
            if (signature && stillHolds(entry, current.fullRescan, lost, *signature)) {
                unchangedAhead.append(path);
                continue;
            }
        }
        ReadInputs inputs;
        inputs.path = path;
        if (entry)
            inputs.entry = *entry;
        inputs.fullRescan = current.fullRescan;
        inputs.mediaListLost = lost;
        m_reads->inputs.append(std::move(inputs));
    }

    // The checks ahead went on while this loop held the main thread, which at tens of thousands
    // of libraries is a tenth of a second; what they have not come to yet is left to the reads.
    if (m_reads->prefetch)
        m_reads->prefetch->close();

    m_foundCount = current.found.size();
    m_doneBefore = m_foundCount - toDo;
    m_finished = 0;
    m_readers = 0;
    m_host->setProgress(ScanProgress{m_doneBefore, m_foundCount});
    if (!unchangedAhead.isEmpty()) {
        const qsizetype before = m_finished;
        m_finished += unchangedAhead.size();
        m_unchanged += unchangedAhead.size();
        current.done.append(unchangedAhead);
        m_host->setProgress(ScanProgress{m_doneBefore + m_finished, m_foundCount});
        if (m_finished / kSaveEvery != before / kSaveEvery)
            savePoint();
    }

    // A pause that came while the walk was finishing starts no read at all.
    startReaders();
    readsMayHaveEnded();
}

void ScanRun::startReaders() {
    if (cancelled())
        return;
    qsizetype wanted = 0;
    {
        const std::lock_guard lock(m_reads->mutex);
        // While more outcomes wait than readers run, the readers that hand them over start
        // again as they are taken.
        if (m_reads->waiting <= m_reads->limit)
            wanted = std::min(m_reads->limit - m_readers, m_reads->inputs.size() - m_reads->next);
    }
    for (; wanted > 0; --wanted) {
        ++m_readers;
        workPool()->start([weak = weak_from_this(), queue = m_reads, stop = m_stopSource.get_token()] {
            readLoop(weak, queue, stop);
        });
    }
}

// Off the main thread: takes the next input until there is none left, the run is cancelled,
// or the main thread has more hand-overs to take than the queue's limit.
void ScanRun::readLoop(const std::weak_ptr<ScanRun>& weak, const std::shared_ptr<ReadQueue>& queue,
                       std::stop_token stop) {
    QList<Outcome> bunch;
    std::chrono::steady_clock::time_point bunchBegan;
    const auto handOver = [&] {
        if (bunch.isEmpty())
            return;
        {
            const std::lock_guard lock(queue->mutex);
            ++queue->waiting;
        }
        onMainThread([weak, queue, outcomes = std::exchange(bunch, {})] {
            if (const std::shared_ptr<ScanRun> run = weak.lock())
                run->received(queue, outcomes);
        });
    };
    for (;;) {
        ReadInputs inputs;
        {
            const std::lock_guard lock(queue->mutex);
            if (stop.stop_requested() || queue->next >= queue->inputs.size() || queue->waiting > queue->limit)
                break;
            inputs = std::move(queue->inputs[queue->next++]);
        }
        inputs.mediaFile = queue->mediaFileOf(inputs.path);
        if (queue->prefetch)
            inputs.prefetchedSignature = queue->prefetch->take(inputs.path);
        Outcome outcome = readLibrary(inputs, stop);
        const bool unchanged = !outcome.lib && !outcome.failed && !outcome.notALibrary && !outcome.cancelled;
        const auto now = std::chrono::steady_clock::now();
        if (bunch.isEmpty())
            bunchBegan = now;
        bunch.append(std::move(outcome));
        // Anything else goes at once, with the unchanged ones before it, in the order read.
        if (!unchanged || bunch.size() >= kBunchMost || now - bunchBegan >= kBunchSpan)
            handOver();
        if (workPoolIsBusy()) {
            // The same reader goes on in a task of its own, after work asked for meanwhile.
            handOver();
            workPool()->start([weak, queue, stop] { readLoop(weak, queue, stop); });
            return;
        }
    }
    handOver();
    // After every outcome of this reader, so once the main thread has seen every reader end
    // it has seen every outcome.
    onMainThread([weak, queue] {
        if (const std::shared_ptr<ScanRun> run = weak.lock())
            run->readerEnded(queue);
    });
}

bool ScanRun::stillHolds(const ReadInputs& inputs, const QString& signature) {
    return stillHolds(inputs.entry ? &*inputs.entry : nullptr, inputs.fullRescan, inputs.mediaListLost,
                      signature);
}

bool ScanRun::stillHolds(const LibraryInfo* entry, bool fullRescan, bool mediaListLost,
                         const QString& signature) {
    if (fullRescan || !entry || entry->signature == LibraryInfo::invalidatedSignature || mediaListLost)
        return false;
    const auto [oldProjects, oldSizes] = signatureHalves(entry->signature);
    const auto [newProjects, newSizes] = signatureHalves(signature);
    return oldProjects == newProjects && oldSizes && oldSizes == newSizes && !projectsStale(*entry) &&
           !eventDatesStale(*entry) && !tagsStale(*entry);
}

// Off the main thread: sees only its inputs, never the catalogue.
ScanRun::Outcome ScanRun::readLibrary(const ReadInputs& inputs, std::stop_token stop) {
    const QString& path = inputs.path;
    const std::optional<LibraryInfo>& entry = inputs.entry;
    Outcome outcome;
    outcome.path = path;

    const auto fullRead = [&](const QString& signature) {
        QList<MediaEntry> media;
        LibraryInfo record = LibraryReader::read(path, signature, media, stop);
        // A read cut short holds part of the library only; it must never replace a whole record.
        if (stop.stop_requested()) {
            outcome.cancelled = true;
            return outcome;
        }
        // The list as saveMedia writes it. Syncing it to the disk is the slow part of keeping
        // it, and here the reads share that work instead of the main thread doing it for all.
        const Result<QByteArray> bytes = RecordJson::encodeListBytes(media, RecordJson::DateForm::Since1970);
        if (bytes.ok()) {
            Result<std::shared_ptr<AtomicFile::Staged>> staged =
                AtomicFile::stage(inputs.mediaFile, bytes.value());
            if (staged.ok())
                outcome.mediaList = std::move(staged.value());
        }
        outcome.lib = std::move(record);
        outcome.media = std::move(media);
        return outcome;
    };

    // A library that its check ahead found unchanged is not asked again. Any other is read as
    // if nothing had been checked ahead, so one that changed or went away since is read as it
    // is now.
    if (inputs.prefetchedSignature && stillHolds(inputs, *inputs.prefetchedSignature))
        return outcome;
    // Without a check ahead, the same check here: an unchanged library costs its signature's
    // listings, and its database is not opened.
    if (!inputs.prefetchedSignature && entry && !inputs.fullRescan) {
        const LibraryReader::UnchangedCheck check = LibraryReader::unchangedCheck(path);
        if (check.readable && stillHolds(inputs, check.signature))
            return outcome;
    }

    if (!LibraryReader::isReadable(path)) {
        switch (LibraryReader::libraryEvidence(path)) {
        case LibraryReader::LibraryEvidence::ownFiles:
            outcome.failed = true;
            return outcome;
        case LibraryReader::LibraryEvidence::none:
            // The walk found a library under its name as text, which leads nowhere when the
            // name is not UTF-8: found, and cannot be read, for a reason no rescan changes.
            if (LibraryReader::hasUndecodableName(path)) {
                outcome.failed = true;
                outcome.undecodableName = true;
                return outcome;
            }
            outcome.notALibrary = true;
            return outcome;
        case LibraryReader::LibraryEvidence::eventsOnly:
            break;
        }
        return fullRead(LibraryReader::signature(path));
    }

    const QString signature = LibraryReader::signature(path);
    // Every full read writes a list, an empty one for a library without media, so a list that
    // is missing or undecodable was lost: only a full read gives the media back to search.
    if (inputs.fullRescan || !entry || entry->signature == LibraryInfo::invalidatedSignature ||
        inputs.mediaListLost)
        return fullRead(signature);

    const auto [oldProjects, oldSizes] = signatureHalves(entry->signature);
    const auto [newProjects, newSizes] = signatureHalves(signature);
    if (oldProjects != newProjects)
        return fullRead(signature);
    bool sizesConfirmed = false;
    if (oldSizes) {
        if (oldSizes != newSizes)
            return fullRead(signature);
        sizesConfirmed = true;
    }

    const bool staleProjects = projectsStale(*entry);
    const bool staleDates = eventDatesStale(*entry);
    const bool staleTags = tagsStale(*entry);
    const bool stale = staleProjects || staleDates || staleTags;
    if (sizesConfirmed && !stale)
        return outcome;

    LibraryInfo record = *entry;
    if (staleProjects)
        record = LibraryReader::refreshProjects(record, path);
    if (staleDates) {
        for (EventInfo& event : record.events) {
            const auto [created, modified] = LibraryReader::eventDates(PathText::childPath(path, event.name));
            event.created = created;
            event.modified = modified;
        }
    }
    if (staleTags)
        record = LibraryReader::refreshTags(record, path, !staleProjects);
    record.signature = signature;
    outcome.lib = std::move(record);
    outcome.cancelled = stop.stop_requested();
    outcome.stampOnly = !sizesConfirmed && !stale;
    return outcome;
}

void ScanRun::received(const std::shared_ptr<ReadQueue>& queue, const QList<Outcome>& outcomes) {
    if (queue != m_reads)
        return;
    {
        const std::lock_guard lock(queue->mutex);
        --queue->waiting;
    }
    // Once the run is cancelled nothing more is applied: a read that finished after the pause
    // counts as not done, and a resumed run reads it again.
    for (const Outcome& outcome : outcomes) {
        if (!outcome.cancelled && !cancelled())
            apply(outcome);
    }
    startReaders();
    readsMayHaveEnded();
}

void ScanRun::readerEnded(const std::shared_ptr<ReadQueue>& queue) {
    if (queue != m_reads)
        return;
    --m_readers;
    startReaders();
    readsMayHaveEnded();
}

void ScanRun::readsMayHaveEnded() {
    // With no reader left and none started again, every input was read and its outcome
    // taken, or the run was cancelled.
    if (m_readers == 0) {
        m_reads.reset();
        readsEnded();
    }
}

void ScanRun::apply(const Outcome& outcome) {
    ScanJob& current = job();
    ++m_finished;
    current.done.append(outcome.path);
    m_host->setProgress(ScanProgress{m_doneBefore + m_finished, m_foundCount});

    if (outcome.failed && !outcome.notALibrary) {
        ++m_unreadable;
        const QString folder = PathText::lastComponent(outcome.path);
        if (outcome.undecodableName) {
            ErrorLog::log(
                ErrorLog::Level::error, QStringLiteral("scan"),
                QStringLiteral("A library was found but cannot be read: its folder name isn't valid "
                               "UTF-8, so it can't be shown exactly (each \u201C\uFFFD\u201D stands "
                               "for a byte that isn't text) and no tool can open it. Rename the "
                               "folder, then scan again."),
                outcome.path);
            m_host->setStatus(
                QStringLiteral("Couldn't read ") + folder +
                QStringLiteral(" — its name isn't valid UTF-8; rename the folder and scan again."));
        } else {
            ErrorLog::log(ErrorLog::Level::error, QStringLiteral("scan"),
                          QStringLiteral("A library could not be read. Is the drive ready?"), outcome.path);
            m_host->setStatus(QStringLiteral("Couldn't read ") + folder +
                              QStringLiteral(" — is the drive ready?"));
        }
    } else if (!outcome.notALibrary && !outcome.lib) {
        ++m_unchanged;
    } else {
        // A record to place, or a placeholder to take out, with the others that come in
        // meanwhile: the catalogue takes them in one change at most every kPlaceEvery.
        m_unplaced.append(outcome);
        ++m_changedSinceSave;
        schedulePlacing();
    }

    if (m_finished % kSaveEvery == 0)
        savePoint();
}

void ScanRun::savePoint() {
    // The catalogue first, so the job never counts as done a library whose record is not saved
    // yet. Libraries found unchanged change no record: for them only the job's progress is
    // written, and not more often than a walk's checkpoints, since a resumed run checks an
    // unchanged library again for the price of its signature. While a save waits for its
    // spacing the job is not written either (writeJob).
    if (saveDue()) {
        saveCatalogue();
        writeJob();
    } else if (m_changedSinceSave == 0 && monotonicNow() - m_lastJobWrite >= kJobProgressEvery) {
        writeJob();
    }
}

void ScanRun::schedulePlacing() {
    if (m_placing.pending())
        return;
    const std::chrono::nanoseconds since = monotonicNow() - m_lastPlaced;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kPlaceEvery - since);
    QObject* const context = QCoreApplication::instance();
    if (!context)
        return; // saved at the end of the root all the same
    m_placing = platform::services().clock->after(std::max(wait, std::chrono::milliseconds(0)), context,
                                                  [weak = weak_from_this()] {
                                                      if (const std::shared_ptr<ScanRun> run = weak.lock())
                                                          run->placeRecords();
                                                  });
}

void ScanRun::placeRecords() {
    m_placing.cancel();
    if (m_unplaced.isEmpty())
        return;
    m_lastPlaced = monotonicNow();
    const QList<Outcome> outcomes = std::exchange(m_unplaced, {});
    // Where a record with the outcome's path sits in the catalogue is looked up now: the
    // catalogue may have changed while the library was read.
    QList<LibraryInfo> records;
    QHash<QString, qsizetype> placed; // path: its record in `records`
    QSet<QString> gone;
    std::optional<QMap<QString, QDateTime>> favorites; // once a placeholder goes
    QString announced;
    for (const Outcome& outcome : outcomes) {
        const QString& path = outcome.lib ? outcome.lib->path : outcome.path;
        const auto placedAt = placed.constFind(path);
        const LibraryInfo* entry = placedAt != placed.cend() ? &records.at(*placedAt) : m_host->library(path);
        if (outcome.notALibrary) {
            // Only an empty placeholder left by an invalidated read goes; an entry with events
            // or a real signature stays.
            if (entry && placedAt == placed.cend() && entry->events.isEmpty() &&
                entry->signature == LibraryInfo::invalidatedSignature) {
                gone.insert(path);
                if (!favorites)
                    favorites = m_host->favorites();
                favorites->remove(path);
                m_host->deleteMedia(path);
                m_mediaChanged = true;
            }
            continue;
        }
        if (entry && entry->scannedAt > outcome.lib->scannedAt &&
            entry->signature != LibraryInfo::invalidatedSignature) {
            // The catalogue already holds a newer reading, such as a re-read after a tool
            // changed the library while this scan was reading it.
            ++m_unchanged;
            continue;
        }
        LibraryInfo record = *outcome.lib;
        bool announce = true;
        if (!entry) {
            ++m_added;
        } else {
            // A record that only takes the new signature changes nothing a user sees.
            announce = !outcome.stampOnly;
            if (!outcome.stampOnly)
                ++m_updated;
            else
                ++m_unchanged;
            m_host->carryPosters(*entry, record);
        }
        gone.remove(path);
        if (placedAt != placed.cend()) {
            records[*placedAt] = std::move(record);
        } else {
            placed.insert(path, records.size());
            records.append(std::move(record));
        }
        if (outcome.media) {
            // In place before the record that names it is saved, as when it is written here.
            // Should the read have staged nothing, or a file under another name, or should the
            // rename fail, the list is written here after all.
            const bool committed = outcome.mediaList &&
                                   outcome.mediaList->path() == m_host->mediaFile(path) &&
                                   outcome.mediaList->commit().ok();
            if (committed)
                m_host->mediaListPlaced(path);
            else
                m_host->saveMedia(*outcome.media, path);
            m_mediaChanged = true;
        }
        if (announce)
            announced = QStringLiteral("Scanned ") + records.at(placed.value(path)).name;
    }
    // Every change is made before anything is announced, so whatever a change signal sets off
    // finds the catalogue whole.
    if (!records.isEmpty() || !gone.isEmpty())
        m_host->placeLibraries(records, gone);
    if (favorites)
        m_host->setFavorites(std::move(*favorites));
    if (!announced.isEmpty())
        m_host->setStatus(announced);
}

void ScanRun::readsEnded() {
    // What the reads found is in the catalogue before the root is finished or the run ends.
    placeRecords();
    if (cancelled()) {
        // The job keeps this root with its found and done lists: a resumed run reads only
        // what is left.
        saveCatalogue();
        writeJob();
        end();
        return;
    }
    finishRoot();
    schedule(&ScanRun::nextRoot);
}

// ---- Scan task: finishing a root and the run --------------------------------------------------

void ScanRun::finishRoot() {
    ScanJob& current = job();

    QStringList catalogued;
    catalogued.reserve(m_host->libraries().size());
    for (const LibraryInfo& library : m_host->libraries())
        catalogued.append(library.path);
    ScanRemoval::Facts facts;
    facts.root = m_root;
    facts.found = m_foundAtStart;
    facts.maxDepth = current.maxDepth;
    facts.walkedWholeRoot = m_walkedWholeRoot;
    facts.unlisted = m_unlisted;
    facts.recordedMounts = m_host->mounted();
    facts.mountedNow = [] {
        const auto volumes = platform::services().volumes;
        return volumes ? volumes->mountedVolumes() : QStringList();
    };
    const QSet<QString> gone = ScanRemoval::gone(catalogued, facts);

    if (!gone.isEmpty()) {
        QMap<QString, QDateTime> favorites = m_host->favorites();
        QList<LibraryInfo> kept;
        kept.reserve(m_host->libraries().size());
        QSet<QString> mediaDeleted;
        for (const LibraryInfo& library : std::as_const(m_host->libraries())) {
            if (!gone.contains(library.path)) {
                kept.append(library);
                continue;
            }
            if (!mediaDeleted.contains(library.path)) {
                mediaDeleted.insert(library.path);
                favorites.remove(library.path);
                m_host->deleteMedia(library.path);
                m_mediaChanged = true;
            }
        }
        m_removed += m_host->libraries().size() - kept.size();
        m_changedSinceSave += m_host->libraries().size() - kept.size();
        m_host->setFavorites(std::move(favorites));
        m_host->setLibraries(std::move(kept));
    }

    QList<ScanRoot> roots = m_host->roots();
    for (ScanRoot& watched : roots) {
        if (watched.path == m_root) {
            watched.lastScan = platform::services().clock->now();
            m_host->setRoots(std::move(roots));
            break;
        }
    }
    // Spaced like the saves during the reads: a run over forty drives would otherwise write
    // the whole catalogue forty times, and an unchanged rescan would rewrite it at every root
    // for the sake of its time stamp, which the run's end saves. Until the next save the job
    // stays at this root (writeJob), so a resumed run finishes it again.
    if (saveDue())
        saveCatalogue();

    current.startRoot(current.rootIndex + 1);
    writeJob();
}

void ScanRun::end() {
    // How the run ends is decided here: a pause while poster frames are made only stops them.
    const bool wasCancelled = cancelled();
    if (!wasCancelled && job().posters) {
        m_host->generatePosters(m_stopSource.get_token(), [weak = weak_from_this()] {
            if (const std::shared_ptr<ScanRun> run = weak.lock())
                run->close(false);
        });
        return;
    }
    close(wasCancelled);
}

void ScanRun::close(bool wasCancelled) {
    // The media in memory are those on the disk unless this run wrote or removed a list.
    if (m_mediaChanged)
        m_host->reloadMedia();
    saveCatalogue();

    // The job is settled before the scanning flag falls: its removal or its last write is
    // queued behind the saves, so whoever starts the next scan when it falls queues that run's
    // job file after this one's. The run ends without waiting for the disk, as every other
    // change of the catalogue does: the catalogue in memory is whole, the writes keep their
    // order, and quitting waits for them. An unchanged rescan would otherwise spend a third of
    // its time waiting for the sync of a file that differs only in a root's time stamp.
    const bool paused = wasCancelled && !m_host->stopDiscardsResume();
    if (paused)
        writeJob();
    else
        m_host->clearJob();
    closed(wasCancelled, paused);
}

void ScanRun::closed(bool wasCancelled, bool paused) {
    if (!wasCancelled) {
        QString line = QStringLiteral("Done: %1 new, %2 updated, %3 unchanged, %4 removed.")
                           .arg(m_added)
                           .arg(m_updated)
                           .arg(m_unchanged)
                           .arg(m_removed);
        if (m_unreadable >= 1)
            line += QStringLiteral(" %1 couldn't be read (drive not ready?) — use Refresh again.")
                        .arg(m_unreadable);
        m_host->setStatus(line);
    } else if (paused) {
        m_host->keepPausedJob();
        m_host->setStatus(QStringLiteral("Scan paused — resume it any time, even after quitting."));
    } else {
        m_host->setStatus(QStringLiteral("Scan stopped. The catalog was left in place."));
    }

    // The catalogue may hold the last reference to this run; it lives on until this returns.
    const std::shared_ptr<ScanRun> self = shared_from_this();
    m_host->ended(*this);
}

} // namespace pellimor
