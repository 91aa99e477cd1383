#pragma once

#include "Browser/SearchResult.h"
#include "Browser/SearchScope.h"
#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Records/MediaEntry.h"
#include "Platform/Clock.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class QThreadPool;

namespace pellimor {

class Catalog;
class SearchEngine;

// Turns the search field's text into a SearchResult without holding up typing, and keeps the
// search engine's index warm.
//
// A request (schedule) takes the catalogue as it is at that moment, waits out a short pause
// after a keystroke (none for a changed scope or catalogue), runs the engine on the work pool,
// and announces its result (applied) only while no newer request has been made: every request
// moves the generation on, and a result of an older generation is dropped, even when its
// engine work finished. Older requests are never cancelled; they find the generation moved on.
//
// Once started (start(), at the window's first appearance), it follows the searchable
// catalogue (corpusKey): when it changes while a search is shown, the last requested text runs
// again at once; without one, the engine's index for the new catalogue is built ahead on a
// pool of its own at low priority. While a scan runs this happens at most once a second (on
// the program's clock), and the latest change is always taken in a second later at most.
//
// The activity log gets a "begin" line for every request that outlived its pause and an "end"
// line for every applied result, written by logEnds() after the window has drawn it, with the
// counts the browser wrote into the UI trace.
//
// Main thread only; the catalogue must outlive it. Work in flight keeps the engine it started
// with alive and finds the scheduler gone when it comes back.
class SearchScheduler final : public QObject {
    Q_OBJECT
public:
    // The typing pause before a search runs.
    static constexpr std::chrono::milliseconds kPause{200};

    explicit SearchScheduler(Catalog& catalog, QObject* parent = nullptr);
    ~SearchScheduler() override;

    // The engine of the searches and pre-builds; null, the default, is SearchEngine::shared().
    void setEngine(std::shared_ptr<SearchEngine> engine);

    // One request for `text` over `scope`, with the typing pause when `wait`.
    void schedule(const QString& text, const SearchScope& scope, bool wait);

    // Starts following the catalogue, reacting once to its state now (normally a pre-build).
    void start();

    // One step per request; a result is applied only while it still holds its request's value.
    qint64 generation() const { return m_generation; }
    // How many index pre-builds were handed to the pool.
    qint64 prebuilds() const { return m_prebuilds; }

    // Writes the "end" lines of the results applied since the last call, on the event loop's
    // next turn, after the drawing that their application set off.
    void logEnds();

    // Lets go of a result on a worker thread: freeing the hits of a large search takes tens of
    // milliseconds, which the main thread has better uses for.
    static void release(SearchResult result);

Q_SIGNALS:
    // The newest request's result, for the window to show.
    void applied(const QString& text, const SearchResult& result);

private:
    struct Request;
    // An applied result whose "end" line waits for the redraw.
    struct End {
        qint64 length = 0;
        double matchSeconds = 0;
        QElapsedTimer started;
    };

    void begin();
    void apply(qint64 generation, const QString& text, SearchResult result, const QElapsedTimer& started);
    void corpusChanged();
    // The key of the catalogue `libraries` and `media` came back from its worker.
    void corpusKeyed(qint64 key, QList<LibraryInfo> libraries, QList<MediaEntry2> media);

    Catalog& m_catalog;
    std::shared_ptr<SearchEngine> m_engine;
    qint64 m_generation = 0;
    bool m_started = false;
    QString m_lastText; // the newest request's text and scope: what a changed catalogue runs again
    SearchScope m_lastScope;
    bool m_searchShown = false; // the last applied text was not empty

    platform::Clock::Call m_pause;
    std::unique_ptr<Request> m_pending; // the newest request, until it begins
    QList<End> m_ends;

    std::optional<qint64> m_corpusKey; // the key last acted on
    qint64 m_keysAsked = 0;            // keys asked of a worker so far
    std::optional<std::chrono::nanoseconds> m_lastCorpusWork;
    platform::Clock::Call m_corpusLater;
    QThreadPool* m_prebuildPool = nullptr; // not a child: it outlives the scheduler while it works
    qint64 m_prebuilds = 0;
};

} // namespace pellimor
