#include "Catalogue/Records/RecordJson.h"
#include "Catalogue/Store/Catalog.h"
#include "Support/Numbers.h"
#include "Support/WorkPool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <atomic>

namespace pellimor {

namespace {

// The library's path, "|" and its scan time as seconds since 1970 in the shortest decimal
// text that reads back to the same double, a whole number keeping ".0" ("1700000000.0",
// "1700000000.25"). A rescan changes the time and so gives the library a fresh entry.
QString statsKey(const LibraryInfo& library) {
    const QString key = library.path + QLatin1Char('|');
    const std::optional<double> seconds =
        RecordJson::secondsFor(library.scannedAt, RecordJson::DateForm::Since1970);
    return seconds ? key + shortestDouble(*seconds) : key;
}

// What one batch worked out, handed back to the main thread: the whole next table of digests,
// made on the worker. Adding to the catalogue's own table on the main thread would copy every
// entry whenever a view or the next batch still shares it: tens of milliseconds at 50,000
// libraries, once for every batch of a scan.
struct Batch {
    quint64 answers = 0;
    QHash<QString, Catalog::PluginDigestPtr> digests;
    bool statsChanged = false; // a library's counts differ from those its last digest gave
    QList<LibraryInfo> libraries;
};

} // namespace

// One batch on the pool: the records without a digest that holds (after a scan's change, the
// few it read) are worked out one by one; while every thread of the pool is busy it makes way,
// handing the rest back to the pool, so other work asked for meanwhile takes its turn.
struct Catalog::PluginJob : std::enable_shared_from_this<Catalog::PluginJob> {
    QList<LibraryInfo> libraries;
    QList<LibraryInfo> seen;
    QList<LibraryInfo> asked;
    QHash<QString, PluginDigestPtr> digests;
    std::shared_ptr<PluginWork> work;
    std::shared_ptr<std::atomic<bool>> cancelled;
    QPointer<Catalog> catalog;
    Batch batch;
    QSet<QString> paths;
    qsizetype next = 0;

    QList<std::pair<QString, PluginDigestPtr>> made; // by library path

    void workOut(const LibraryInfo& library) {
        const PluginDigestPtr kept = digests.value(library.path);
        if (!kept || !kept->standsFor(library, batch.answers))
            made.append({library.path, work->digest(library)});
    }

    // The table the catalogue held when the batch began (nothing else changes it while a batch
    // runs), with this batch's digests in and the libraries that left the catalogue out.
    void makeTable(const QStringList& gone) {
        batch.digests = digests;
        for (const auto& [path, digest] : std::as_const(made)) {
            if (!digest)
                continue;
            // What pluginStats() answered meanwhile: the counts of the digest kept before.
            const PluginDigestPtr before = batch.digests.value(path);
            if ((before ? before->stats : PluginStats{}) != digest->stats)
                batch.statsChanged = true;
            batch.digests.insert(path, digest);
        }
        for (const QString& path : gone) {
            const PluginDigestPtr before = batch.digests.take(path);
            if (before && before->stats != PluginStats{})
                batch.statsChanged = true;
        }
        made.clear();
        // Only the catalogue's table holds the old entries now; it lets them go on the pool.
        digests.clear();
    }

    void run() {
        paths.reserve(libraries.size());
        while (next < libraries.size()) {
            if (*cancelled)
                return;
            const LibraryInfo& library = libraries[next++];
            paths.insert(library.path);
            workOut(library);
            if (next < libraries.size() && workPoolIsBusy()) {
                workPool()->start([self = shared_from_this()] { self->run(); });
                return;
            }
        }
        // A record asked about that is no longer the catalogue's own is not kept: the one the
        // catalogue holds now is worked out instead.
        for (const LibraryInfo& library : std::as_const(asked)) {
            if (!paths.contains(library.path))
                workOut(library);
        }
        QStringList gone; // libraries that left the catalogue since the last batch
        if (seen.constData() != libraries.constData()) {
            for (const LibraryInfo& library : std::as_const(seen)) {
                if (!paths.contains(library.path))
                    gone.append(library.path);
            }
        }
        makeTable(gone);
        // Posted to the application, which outlives every catalogue: the catalogue is asked
        // for on the main thread, where it can only go away between two events.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [catalog = catalog, work = work, batch = std::move(batch)]() mutable {
                    if (catalog)
                        catalog->takeInPluginWork(*work, std::move(batch.digests), batch.statsChanged,
                                                  batch.libraries, batch.answers);
                },
                Qt::QueuedConnection);
    }
};

struct Catalog::PluginState {
    QHash<QString, PluginDigestPtr> digests;
    // Records asked about that the next batch works out besides the catalogue's own.
    QHash<QString, LibraryInfo> asked;
    // The catalogue's libraries as the last batch that was taken in saw them.
    QList<LibraryInfo> seen;
    quint64 answers = 1;
    quint64 statsGeneration = 0;
    bool queued = false;
    bool running = false;
    bool again = false;
    QMetaObject::Connection watch;
    // Tells a batch still running that nobody will take its result.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);

    ~PluginState() { *cancelled = true; }
};

Catalog::PluginState& Catalog::pluginState() {
    if (!m_pluginState)
        m_pluginState = std::make_shared<PluginState>();
    return *m_pluginState;
}

void Catalog::setPluginCounter(PluginCounter counter) {
    m_pluginCounter = std::move(counter);
    m_pluginStatsCache.clear();
    PluginState& state = pluginState();
    // Digests of another counter are not this one's: they are worked out again.
    ++state.answers;
    state.digests.clear();
    state.asked.clear();
    state.seen.clear();
    QObject::disconnect(state.watch);
    if (m_pluginCounter.work) {
        // Every read, rescan or removal of a library: its digest is worked out off the main
        // thread, however many changes a scan makes meanwhile.
        state.watch = connect(this, &Catalog::librariesChanged, this, &Catalog::schedulePluginWork);
        schedulePluginWork();
    }
}

Catalog::PluginStats Catalog::pluginStats(const LibraryInfo& library) {
    if (m_pluginCounter.work) {
        PluginState& state = pluginState();
        const PluginDigestPtr kept = state.digests.value(library.path);
        if (kept && kept->standsFor(library, state.answers))
            return kept->stats;
        // Counts placed in the cache directly (pluginStatsCache()); it is empty otherwise.
        if (!m_pluginStatsCache.isEmpty()) {
            const auto cached = m_pluginStatsCache.constFind(statsKey(library));
            if (cached != m_pluginStatsCache.constEnd())
                return cached.value();
        }
        askPlugins(library);
        // Until the new digest comes, the last one's counts: a library read again mostly
        // uses what it used before.
        return kept ? kept->stats : PluginStats{};
    }
    const QString key = statsKey(library);
    const auto cached = m_pluginStatsCache.constFind(key);
    if (cached != m_pluginStatsCache.constEnd())
        return cached.value();
    const PluginStats stats = m_pluginCounter.count ? m_pluginCounter.count(library) : PluginStats{};
    m_pluginStatsCache.insert(key, stats);
    return stats;
}

void Catalog::recheckPlugins() {
    if (m_pluginCounter.forget)
        m_pluginCounter.forget();
    m_pluginStatsCache.clear();
    PluginState& state = pluginState();
    ++state.answers;
    // Asked for before anyone hears of the recheck, so they can tell that new digests come.
    if (m_pluginCounter.work)
        schedulePluginWork();
    Q_EMIT changed();
    Q_EMIT pluginDigestsChanged();
}

Catalog::PluginDigestPtr Catalog::pluginDigest(const LibraryInfo& library) const {
    if (!m_pluginState)
        return nullptr;
    const PluginDigestPtr kept = m_pluginState->digests.value(library.path);
    return kept && kept->standsFor(library, m_pluginState->answers) ? kept : nullptr;
}

QHash<QString, Catalog::PluginDigestPtr> Catalog::pluginDigests() const {
    return m_pluginState ? m_pluginState->digests : QHash<QString, PluginDigestPtr>();
}

quint64 Catalog::pluginAnswers() const {
    return m_pluginState ? m_pluginState->answers : 1;
}

bool Catalog::isWorkingOutPlugins() const {
    return m_pluginCounter.work && m_pluginState && (m_pluginState->queued || m_pluginState->running);
}

quint64 Catalog::pluginStatsGeneration() const {
    return m_pluginState ? m_pluginState->answers + m_pluginState->statsGeneration : 1;
}

void Catalog::askPlugins(const LibraryInfo& library) {
    PluginState& state = pluginState();
    const auto asked = state.asked.constFind(library.path);
    if (asked != state.asked.constEnd() && asked->events.constData() == library.events.constData())
        return;
    state.asked.insert(library.path, library);
    schedulePluginWork();
}

void Catalog::schedulePluginWork() {
    PluginState& state = pluginState();
    if (state.running) {
        state.again = true;
        return;
    }
    if (state.queued)
        return;
    state.queued = true;
    // A scan changes the libraries many times in one turn of the event loop: one batch for all.
    QMetaObject::invokeMethod(this, &Catalog::startPluginWork, Qt::QueuedConnection);
}

void Catalog::startPluginWork() {
    PluginState& state = pluginState();
    state.queued = false;
    if (!m_pluginCounter.work || state.running)
        return;
    const std::shared_ptr<PluginWork> work = m_pluginCounter.work(state.answers);
    if (!work)
        return;
    state.running = true;
    state.again = false;

    // Copies that share their data: the batch reads them while the catalogue moves on.
    auto job = std::make_shared<PluginJob>();
    job->libraries = m_libraries;
    job->seen = state.seen;
    job->asked = state.asked.values();
    state.asked.clear();
    job->digests = state.digests;
    job->work = work;
    job->cancelled = state.cancelled;
    job->catalog = this;
    job->batch.answers = state.answers;
    job->batch.libraries = job->libraries;
    workPool()->start([job] { job->run(); });
}

void Catalog::takeInPluginWork(PluginWork& work, QHash<QString, PluginDigestPtr> digests, bool statsChanged,
                               const QList<LibraryInfo>& libraries, quint64 answers) {
    PluginState& state = pluginState();
    state.running = false;
    // Worked out with answers forgotten since: the recheck has asked for a new batch.
    if (answers == state.answers) {
        work.finish();
        state.digests.swap(digests);
        // The list seen before may be the last copy of thousands of records.
        releaseOnPool(std::exchange(state.seen, libraries));
        if (statsChanged) {
            ++state.statsGeneration;
            Q_EMIT changed();
        }
    }
    // The table replaced (or one made for answers forgotten) may be the last holder of many
    // digests: after a recheck, every library's.
    releaseOnPool(std::move(digests));
    if (state.again || !state.asked.isEmpty())
        schedulePluginWork();
    // Also after a batch that found nothing to do: a view waiting for it may go on.
    Q_EMIT pluginDigestsChanged();
}

} // namespace pellimor
