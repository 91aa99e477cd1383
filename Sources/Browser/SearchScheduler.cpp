#include "Browser/SearchScheduler.h"

#include "Browser/CorpusKey.h"
#include "Browser/SearchEngine.h"
#include "Browser/SearchQuery.h"
#include "Catalogue/Logs/ActivityLog.h"
#include "Catalogue/Logs/UITrace.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Services.h"
#include "Support/MemoryRelease.h"
#include "Support/Text.h"
#include "Support/WorkPool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <utility>

namespace pellimor {

namespace {

const QString kSearchTag = QStringLiteral("search");

// The engine every window uses unless a test gives its own; never deleted.
std::shared_ptr<SearchEngine> sharedEngine() {
    return std::shared_ptr<SearchEngine>(std::shared_ptr<SearchEngine>(), &SearchEngine::shared());
}

} // namespace

struct SearchScheduler::Request {
    QString text;
    SearchScope scope;
    qint64 generation = 0;
    qint64 key = 0;
    QList<LibraryInfo> libraries; // implicitly shared: the copy is O(1) and never changes
    QList<Catalog::MediaEntry2> media;
};

SearchScheduler::SearchScheduler(Catalog& catalog, QObject* parent)
    : QObject(parent), m_catalog(catalog), m_engine(sharedEngine()) {
    m_prebuildPool = new QThreadPool();
    m_prebuildPool->setObjectName(QStringLiteral("searchPrebuild"));
    // One at a time: a newer catalogue makes a waiting pre-build pointless (corpusChanged).
    m_prebuildPool->setMaxThreadCount(1);
    m_prebuildPool->setThreadPriority(QThread::LowPriority);
    connect(&m_catalog, &Catalog::librariesChanged, this, &SearchScheduler::corpusChanged);
    connect(&m_catalog, &Catalog::mediaChanged, this, &SearchScheduler::corpusChanged);
}

SearchScheduler::~SearchScheduler() {
    // A search in flight finds the scheduler gone when its result comes back. A pre-build still
    // waiting never starts; one that runs holds all it needs and is left to finish, and its
    // pool is deleted after it, so closing the window never waits for it.
    m_prebuildPool->clear();
    if (m_prebuildPool->activeThreadCount() == 0) {
        delete m_prebuildPool;
        return;
    }
    QThreadPool* pool = m_prebuildPool;
    pool->start([pool] {
        // A pool cannot be deleted from its own thread; the main thread does it.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [pool] { delete pool; }, Qt::QueuedConnection);
    });
}

void SearchScheduler::setEngine(std::shared_ptr<SearchEngine> engine) {
    m_engine = engine ? std::move(engine) : sharedEngine();
}

void SearchScheduler::release(SearchResult result) {
    if (result.libraries.isEmpty())
        return;
    workPool()->start([held = std::move(result)]() mutable {
        // A broad search's hits (every media file of thousands of libraries) go with their
        // last hold, and are handed back to the system when that comes to much.
        MemoryRelease::afterDrop(SearchResult::drop(held));
    });
}

void SearchScheduler::schedule(const QString& text, const SearchScope& scope, bool wait) {
    const qint64 generation = ++m_generation;
    m_lastText = text;
    m_lastScope = scope;
    const qint64 length = Graphemes::count(text);
    UITrace::shared().update([length](UITrace::Fields& fields) { fields.queryLen = length; });
    // The search covers the catalogue as it is now, whatever changes during the pause.
    const QList<LibraryInfo>& libraries = m_catalog.libraries();
    const QList<Catalog::MediaEntry2>& media = m_catalog.media();
    // One request waits at a time: any older one would find the generation moved on once
    // its pause was over, and end there.
    m_pending.reset(
        new Request{text, scope, generation, corpusKey(media.size(), libraries), libraries, media});
    m_pause.cancel();
    if (wait) {
        m_pause = platform::services().clock->after(kPause, this, [this] { begin(); });
    } else {
        QMetaObject::invokeMethod(this, &SearchScheduler::begin, Qt::QueuedConnection);
    }
}

void SearchScheduler::begin() {
    const std::unique_ptr<Request> request = std::move(m_pending);
    if (!request || request->generation != m_generation)
        return;
    ActivityLog::append(kSearchTag,
                        QStringLiteral("begin len=") + QString::number(Graphemes::count(request->text)));
    QElapsedTimer started;
    started.start();
    workPool()->start([engine = m_engine, scheduler = QPointer<SearchScheduler>(this), key = request->key,
                       libraries = request->libraries, media = request->media,
                       query = SearchQuery(request->text), scope = request->scope, text = request->text,
                       generation = request->generation, started] {
        SearchResult result = engine->run(key, libraries, media, query, scope);
        // Posted to the application, which outlives every window; the scheduler is asked for
        // on the main thread, where it can only go away between two events.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [scheduler, generation, text, started, result = std::move(result)]() mutable {
                if (scheduler)
                    scheduler->apply(generation, text, std::move(result), started);
                else
                    release(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void SearchScheduler::apply(qint64 generation, const QString& text, SearchResult result,
                            const QElapsedTimer& started) {
    // A newer request was made while this one ran: its result is the one to show.
    if (generation != m_generation) {
        release(std::move(result));
        return;
    }
    const double matchSeconds = double(started.nsecsElapsed()) / 1e9;
    m_searchShown = !text.isEmpty();
    m_ends.append(End{Graphemes::count(text), matchSeconds, started});
    Q_EMIT applied(text, result);
}

void SearchScheduler::logEnds() {
    if (m_ends.isEmpty())
        return;
    // On the next turn, after the drawing this pass set off; the counts are the ones the
    // browser wrote while it redrew.
    QTimer::singleShot(0, this, [ends = std::exchange(m_ends, {})] {
        const QString counts = UITrace::shared().searchCounts();
        for (const End& end : ends) {
            ActivityLog::append(kSearchTag,
                                QStringLiteral("end len=") + QString::number(end.length) + u' ' + counts +
                                    QStringLiteral(" match=") + QString::number(end.matchSeconds, 'f', 3) +
                                    QStringLiteral("s ") +
                                    QString::number(double(end.started.nsecsElapsed()) / 1e9, 'f', 3) + u's');
        }
    });
}

void SearchScheduler::start() {
    m_started = true;
    corpusChanged();
}

void SearchScheduler::corpusChanged() {
    // Nothing is searched before the window first appears, which runs this with the key it
    // finds then.
    if (!m_started)
        return;
    // A scan changes the catalogue many times a second, and each new index costs the libraries
    // it changed: the index (and a search shown) follows at most once a second meanwhile, and
    // the latest change is always taken in, a second later at most. Even the key, a pass over
    // every library (on a worker: at tens of thousands of libraries it would hold the window),
    // waits for its turn.
    const std::shared_ptr<platform::Clock> clock = platform::services().clock;
    if (m_catalog.isScanning()) {
        constexpr std::chrono::milliseconds kCorpusEvery(1000);
        const std::chrono::nanoseconds now = clock->monotonic();
        if (m_lastCorpusWork && now - *m_lastCorpusWork < kCorpusEvery) {
            if (!m_corpusLater.pending())
                m_corpusLater = clock->after(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 kCorpusEvery - (now - *m_lastCorpusWork)),
                                             this, [this] { corpusChanged(); });
            return;
        }
    } else {
        m_corpusLater.cancel();
        m_lastCorpusWork.reset();
    }
    if (m_catalog.isScanning())
        m_lastCorpusWork = clock->monotonic();
    // Only the newest catalogue's key is acted on.
    const qint64 asked = ++m_keysAsked;
    workPool()->start([scheduler = QPointer<SearchScheduler>(this), asked, libraries = m_catalog.libraries(),
                       media = m_catalog.media()]() mutable {
        const qint64 key = corpusKey(media.size(), libraries);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [scheduler, asked, key, libraries = std::move(libraries), media = std::move(media)]() mutable {
                if (scheduler && scheduler->m_keysAsked == asked) {
                    scheduler->corpusKeyed(key, std::move(libraries), std::move(media));
                } else {
                    // The lists may be the last copies of a catalogue that has moved on.
                    releaseOnPool(std::move(libraries));
                    releaseOnPool(std::move(media));
                }
            },
            Qt::QueuedConnection);
    });
}

void SearchScheduler::corpusKeyed(qint64 key, QList<LibraryInfo> libraries,
                                  QList<Catalog::MediaEntry2> media) {
    if (key == m_corpusKey || m_searchShown) {
        // A search shown runs again over the catalogue as it is then; the lists are not needed,
        // and may be the last copies of a catalogue that has moved on.
        const bool changed = key != m_corpusKey;
        m_corpusKey = key;
        releaseOnPool(std::move(libraries));
        releaseOnPool(std::move(media));
        if (changed)
            schedule(m_lastText, m_lastScope, false);
        return;
    }
    m_corpusKey = key;
    // The index for the new catalogue, built before the user's first search; a pre-build
    // still waiting is for a catalogue that has gone.
    ++m_prebuilds;
    m_prebuildPool->clear();
    m_prebuildPool->start([engine = m_engine, key, libraries = std::move(libraries),
                           media = std::move(media)] { engine->prepare(key, libraries, media); });
}

} // namespace pellimor
