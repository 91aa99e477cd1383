// How long the main window keeps its user waiting: the real window (offscreen) on catalogues
// of thousands of libraries, each of its slow actions run in turn, with the main thread's
// longest stretch away from its event loop (bench/MainThreadStretches.h) beside the action's
// wall time, the search engine's own time beside each search, and the process's resident
// memory after each action; the start-up until the first table is drawn, against the
// catalogue's own decoding; and a first scan with the window shown. Prints its figures; never
// fails on speed.
//
//   bench_window_actions [--sizes N,N,...] [--startup N] [--scan N] [--only PART,...]
//                        [--rounds N] [--limit SECONDS] [--media N] [--startup-media N]
//                        [--tree FOLDER] [--baseline PROGRAM] [--must-finish yes|no]
//
// Actions (--sizes, 2000 and 20000 libraries unless given): a catalogue built in memory
// (bench/SyntheticCatalogue.h, plain texts: 20 events and 10 projects a library, every other
// library using two plug-in packs in each project) on drives mounted in a temporary volumes
// root, one drive for every 500 libraries and at least 8, with --media media files in all at
// every size; without --media the count follows the size: 1,000,000 up to 20,000 libraries
// and 100 a library above (5,000,000 at 50,000). It is seeded into the Catalog of a
// PellimorApp whose main window is shown. Then, in this order, each action, its wall time from
// the action until the window is idle again, and its longest main-thread stretch: the
// browser's Expand All and Collapse All, searches typed into the window with the browser's
// tree on the screen ("Shoot", "mov", "keyword 3", an absent term, cleared), the Events tab and
// a sort by name, the Projects tab and a sort by name, Export CSV of the Projects table, the
// Plug-ins tab and the Libraries tab. The window is idle when the action's result is on the
// screen (tree rows, table rows, the applied search, the file written), its refresh scheduler
// has nothing waiting, no thread of the global pool or of the program's work pool is at work,
// and a few turns of the event loop pass with nothing to deliver; so work the window hands to
// a worker and applies later counts. The search's typing pause counts in the wall time too.
//
// Beside each search, the search engine's own time for its query on the same catalogue: the
// engine the window uses (its corpus already built for the catalogue shown) run directly on
// the catalogue's libraries and media with the window's scope, the median of 5 runs after an
// unmeasured one. It is measured in the same process once every action is done, so it neither
// warms nor holds anything the actions meet. The resident memory ("VmRSS", in MiB) is read
// once the window has settled, before the first action, and after each action, each time
// after the heaps' free pages were handed back to the system (MemoryRelease), so the figure is
// what the program holds rather than the allocator's slack. A build of this benchmark that
// does not print these figures (an older one, run with --baseline) shows "n/a" in their place.
//
// Start-up (--startup, 8000 libraries; 0 leaves it out): a catalogue of that size with
// --startup-media media files a library (500 unless given) written to a data folder; then in a
// fresh process, the time from creating PellimorApp and showing its window on the Libraries
// tab until the table's first paint with rows, and its longest stretch; and, in another fresh
// process, the catalogue's own decoding (catalog.json read and decoded into records, as the
// store does it).
//
// First scan (--scan, 8000 libraries; 0 leaves it out): bench_window_scan's growth tree of
// real library folders (2 events, 24 media files, 2 projects a library) scanned into an empty
// catalogue with the window shown: the stretches of 50 ms or more, the longest, and the share
// of the scan the main thread was busy.
//
// Each size and part runs in processes of its own. An action that has not finished after
// --limit seconds (300 unless given) is reported as not finished and its process ends; the
// next process goes on with the action after it (and compares its memory with its own settled
// window). --rounds (1 unless given) repeats every measurement in as many processes and prints
// medians. --tree keeps the scan's tree in FOLDER-N and the start-up's data in
// FOLDER-startup-N, so later runs reuse them. --baseline runs the same measurements with
// another build of this benchmark, turn and turn about, and prints both side by side (before,
// then this build); the goals speak of this build.
//
// Slowness never fails the run; a measurement that could not be made does (a child that
// crashed or could not set up), and with "--must-finish yes" (the tests' small run) so does
// an action that did not finish.
//
// Goals, printed under "goals:", met or not met, at every size measured:
// - every action's longest stretch at most 50 ms up to 20,000 libraries and 100 ms above;
// - Expand All within 0.5 s up to 20,000 libraries and 1.5 s above; Collapse All within 0.2 s;
// - every tab switch and sort within 0.5 s;
// - each search shown within 1.5 times the engine's own time for its query plus 150 ms,
//   counted from the end of the typing pause (the pause is the program's own wait for the
//   typing to stop, not work);
// - the memory after the broadest search ("keyword 3") at most 10 % above the settled
//   window's, and at most 5 % above it once the search is cleared;
// - the first scan with no stretch over 50 ms; the start-up at most 1.5 times the catalogue's
//   decoding.

#include "App/AppAction.h"
#include "App/Mode.h"
#include "App/NotificationHub.h"
#include "Browser/CorpusKey.h"
#include "Browser/SearchEngine.h"
#include "Browser/SearchQuery.h"
#include "Browser/SearchResult.h"
#include "Browser/SearchScheduler.h"
#include "Browser/SearchScope.h"
#include "Browser/Views/BrowserModel.h"
#include "Browser/Views/BrowserView.h"
#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Reader/LibraryReader.h"
#include "Catalogue/Records/RecordJson.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Catalogue/Store/Catalog.h"
#include "Catalogue/Store/CatalogFile.h"
#include "Platform/Paths.h"
#include "Plugins/Views/PluginsModel.h"
#include "Plugins/Views/PluginsView.h"
#include "Shell/Views/MainContent.h"
#include "Shell/Views/MainWindow.h"
#include "Shell/Views/PellimorApp.h"
#include "Shell/Views/StatusLine.h"
#include "Shell/WindowSettings.h"
#include "Support/AtomicFile.h"
#include "Support/MallocTuning.h"
#include "Support/RegularFile.h"
#include "Support/WorkPool.h"
#include "Tables/SortKey.h"
#include "Tables/Views/RowTableModel.h"
#include "Widgets/Prompts.h"
#include "bench/BenchSupport.h"
#include "bench/MainThreadStretches.h"
#include "bench/SyntheticCatalogue.h"
#include "bench/SyntheticScan.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace pellimor;

namespace {

using bench::at;
using bench::median;
using Stretches = bench::MainThreadStretches;
using Application = bench::StretchRecordingApplication;
using Clock = Stretches::Clock;

constexpr int kEvents = 20;   // per library of an action catalogue
constexpr int kProjects = 10; // likewise
constexpr int kPackPool = 60; // plug-in packs the libraries draw from
// A child that hit its time limit ends with this status; the parent goes on after it.
constexpr int kTimedOut = 3;
// How often the benchmark looks at the window while it waits, and how many looks in a row
// must find nothing delivered and no pool at work before the window counts as quiet.
constexpr std::chrono::milliseconds kProbeEvery{5};
constexpr int kQuietLooks = 3;
// An action's own test of its result may be costly (it walks the browser's rows); while it
// fails it is repeated at most this often.
constexpr std::chrono::milliseconds kRecheckEvery{50};
constexpr double kStartupGoal = 1.5;
// Up to this many libraries a catalogue is small: the media files and the goals change above.
constexpr int kSmallCatalogue = 20000;

// ---- Options ------------------------------------------------------------------------------

struct Options {
    QList<int> sizes{2000, 20000};
    int startup = 8000;
    int scan = 8000;
    QSet<QString> parts{QStringLiteral("actions"), QStringLiteral("startup"), QStringLiteral("scan")};
    int rounds = 1;
    int limit = 300;             // seconds
    std::optional<qint64> media; // in all; none follows the size (mediaFor)
    qint64 startupMedia = 500;
    QString tree;
    QString baseline;
    // Every action must finish within the limit, or the run fails (the small run of the tests:
    // at a few libraries, an action that never finishes is one whose end the benchmark cannot
    // see any more).
    bool mustFinish = false;
    // Set in a child process: what it measures, and where.
    QString child;
    int size = 0;
    int from = 0;
    QString dir;
};

std::optional<QList<int>> numbers(const QString& value, int lowest) {
    QList<int> list;
    for (const QString& item : value.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        list.append(item.toInt(&ok));
        if (!ok || list.last() < lowest)
            return std::nullopt;
    }
    return list;
}

std::optional<Options> parse(const QStringList& args) {
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& name = args.at(i);
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString value = args.at(++i);
        bool ok = true;
        if (name == QLatin1String("--sizes")) {
            const std::optional<QList<int>> sizes = numbers(value, 1);
            ok = sizes && !sizes->isEmpty();
            if (ok)
                o.sizes = *sizes;
        } else if (name == QLatin1String("--only")) {
            o.parts.clear();
            for (const QString& part : value.split(u',', Qt::SkipEmptyParts)) {
                ok = ok && (part == QLatin1String("actions") || part == QLatin1String("startup") ||
                            part == QLatin1String("scan"));
                o.parts.insert(part);
            }
        } else if (name == QLatin1String("--startup")) {
            o.startup = value.toInt(&ok);
            ok = ok && o.startup >= 0;
        } else if (name == QLatin1String("--scan")) {
            o.scan = value.toInt(&ok);
            ok = ok && o.scan >= 0;
        } else if (name == QLatin1String("--rounds")) {
            o.rounds = value.toInt(&ok);
            ok = ok && o.rounds >= 1;
        } else if (name == QLatin1String("--limit")) {
            o.limit = value.toInt(&ok);
            ok = ok && o.limit >= 1;
        } else if (name == QLatin1String("--media")) {
            o.media = value.toLongLong(&ok);
            ok = ok && *o.media >= 0;
        } else if (name == QLatin1String("--startup-media")) {
            o.startupMedia = value.toLongLong(&ok);
            ok = ok && o.startupMedia >= 0;
        } else if (name == QLatin1String("--tree")) {
            o.tree = QDir(value).absolutePath();
        } else if (name == QLatin1String("--baseline")) {
            o.baseline = QFileInfo(value).absoluteFilePath();
        } else if (name == QLatin1String("--must-finish")) {
            o.mustFinish = value == QLatin1String("yes");
            ok = o.mustFinish || value == QLatin1String("no");
        } else if (name == QLatin1String("--child")) {
            o.child = value;
        } else if (name == QLatin1String("--size")) {
            o.size = value.toInt(&ok);
        } else if (name == QLatin1String("--from")) {
            o.from = value.toInt(&ok);
        } else if (name == QLatin1String("--dir")) {
            o.dir = value;
        } else {
            return std::nullopt;
        }
        if (!ok)
            return std::nullopt;
    }
    return o;
}

// The media files of a catalogue of `libraries`, unless --media gives them: the catalogues the
// window must keep up with have about a million up to 20,000 libraries and grow from there.
qint64 mediaFor(const Options& o, int libraries) {
    if (o.media)
        return *o.media;
    constexpr qint64 kSmallMedia = 1000000;
    constexpr qint64 kMediaPerLibrary = 100; // above kSmallCatalogue: 5,000,000 at 50,000
    return libraries <= kSmallCatalogue ? kSmallMedia : libraries * kMediaPerLibrary;
}

// What a child process is told besides its own part; `libraries` sets the media count. Only
// options every build of this benchmark knows, so an older build can be the baseline.
QStringList commonArgs(const Options& o, int libraries) {
    return {QStringLiteral("--limit"),         QString::number(o.limit),
            QStringLiteral("--media"),         QString::number(mediaFor(o, libraries)),
            QStringLiteral("--startup-media"), QString::number(o.startupMedia)};
}

// The limit for what comes before a measurement (building the catalogue, the window's first
// appearance): generous, but a child never hangs for good.
std::chrono::seconds setupLimit(const Options& o) {
    return std::chrono::seconds(std::max(600, 2 * o.limit));
}

// ---- The actions --------------------------------------------------------------------------

// What an action is, for the goals that speak of a kind of action.
enum class ActionKind { expand, collapse, search, clear, tabSwitch, sort, other };

struct ActionPlan {
    const char* label;
    ActionKind kind;
    Mode tab;             // the tab it starts from
    const char* searched; // the search applied before it starts (none: empty)
    bool needsPrevious;   // it acts on what the action before it did
    const char* typed;    // what a search types into the search field
};

// A term no text of the catalogue holds.
constexpr const char* kAbsentTerm = "qzxwv";

constexpr std::array<ActionPlan, 14> kActions{{
    {"Browser: Expand All", ActionKind::expand, Mode::browser, "", false, ""},
    {"Browser: Collapse All", ActionKind::collapse, Mode::browser, "", true, ""},
    {"search \"Shoot\"", ActionKind::search, Mode::browser, "", false, "Shoot"},
    {"search \"mov\"", ActionKind::search, Mode::browser, "", false, "mov"},
    {"search \"keyword 3\"", ActionKind::search, Mode::browser, "", false, "keyword 3"},
    {"search for an absent term", ActionKind::search, Mode::browser, "", false, kAbsentTerm},
    {"clear search", ActionKind::clear, Mode::browser, kAbsentTerm, false, ""},
    {"Events tab", ActionKind::tabSwitch, Mode::browser, "", false, ""},
    {"sort Events", ActionKind::sort, Mode::events, "", false, ""},
    {"Projects tab", ActionKind::tabSwitch, Mode::events, "", false, ""},
    {"sort Projects", ActionKind::sort, Mode::projects, "", false, ""},
    {"Export CSV of Projects", ActionKind::other, Mode::projects, "", false, ""},
    {"Plug-ins tab", ActionKind::tabSwitch, Mode::projects, "", false, ""},
    {"Libraries tab", ActionKind::tabSwitch, Mode::plugins, "", false, ""},
}};
// The search that finds the most ("keyword 3" is in every event and project), and the clearing
// after the searches, whose memory the goals compare with the settled window's.
constexpr int kBroadestSearch = 4;
constexpr int kClearSearch = 6;
static_assert(kActions[kBroadestSearch].kind == ActionKind::search);
static_assert(kActions[kClearSearch].kind == ActionKind::clear);

// The goals at a catalogue of `libraries`, in ms and as shares of the settled window's memory.
// A smaller catalogue is held to a larger one's targets where it has none of its own.
double stretchTarget(int libraries) {
    return libraries <= kSmallCatalogue ? 50 : 100;
}
double expandTarget(int libraries) {
    return libraries <= kSmallCatalogue ? 500 : 1500;
}
constexpr double kCollapseTarget = 200;
constexpr double kTabOrSortTarget = 500;
// A search is shown within this many times the engine's own time for it, plus kSearchOverhead.
constexpr double kSearchToEngine = 1.5;
constexpr double kSearchOverhead = 150;
constexpr double kBroadSearchMemory = 1.10;
constexpr double kClearedMemory = 1.05;
// The engine's own time: the median of this many runs, after an unmeasured one.
constexpr int kEngineRuns = 5;

// ---- The catalogue ------------------------------------------------------------------------

// Two packs of two items each: templates that are not installed and FxPlug plug-ins that
// cannot be verified here, from a pool shared by all libraries.
QList<PluginUse> packUses(int library, int place) {
    QList<PluginUse> uses;
    for (int k = 0; k < 2; ++k) {
        const int pack = (library * 7 + place * 3 + k * 29) % kPackPool;
        const QString name = QStringLiteral("Pack %1").arg(pack);
        for (int item = 0; item < 2; ++item) {
            const QString itemName = QStringLiteral("Item %1").arg(item);
            const bool title = pack % 2 == 0;
            const QString id = title ? QStringLiteral("~/Titles.localized/%1/%2.moti").arg(name, itemName)
                                     : QStringLiteral("FxPlug:%1-1111-4111-8111-%2")
                                           .arg(pack, 8, 10, QLatin1Char('0'))
                                           .arg(item, 12, 10, QLatin1Char('0'));
            uses.append(
                PluginUse{title ? QStringLiteral("Title") : QStringLiteral("Effect"), name, itemName, id, 1});
        }
    }
    return uses;
}

int driveCount(int libraries) {
    return std::max(8, libraries / 500);
}

// The libraries of a catalogue of `size`, on drives under `volumes`; every bundle is a folder
// there, so every online test meets a real folder.
QList<LibraryInfo> catalogue(int size, const QString& volumes) {
    QList<LibraryInfo> libraries = bench::syntheticLibraries({size, kEvents, kProjects});
    bench::synthetic::placeOnDrives(libraries, volumes, driveCount(size));
    for (int l = 0; l < size; ++l) {
        LibraryInfo& library = libraries[l];
        for (qsizetype e = 0; e < library.events.size(); ++e) {
            EventInfo& event = library.events[e];
            event.plugins = QList<PluginUse>{};
            for (ProjectInfo& project : event.projects)
                project.plugins = l % 2 == 0 ? packUses(l, int(e)) : QList<PluginUse>{};
        }
    }
    return libraries;
}

// Everything the program touches lives in the sandbox; the settings are kept in memory.
void useSandbox(const bench::ScanSandbox& sandbox) {
    sandbox.holdHome();
    qputenv("TOVLIN_DATA_DIR", sandbox.path(QStringLiteral("data")).toUtf8());
    ErrorLog::setHeadless(true);
}

// ---- Declining prompts --------------------------------------------------------------------

// Declines every question, so the window never waits for a dialog ("Refresh the scan?" is
// asked as soon as the catalogue holds libraries); a save panel answers `saveTo`.
class Declining final : public Prompts {
public:
    QString saveTo;

    std::optional<QString> confirm(const QString&, const QString&, const QList<Action>&, Style) override {
        return std::nullopt;
    }
    std::optional<QStringList> chooseFolders(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    void tell(const QString&, const QString&) override {}
    std::optional<QString> chooseSaveFile(const QString&, const QString&, const QString&,
                                          const QString&) override {
        if (saveTo.isEmpty())
            return std::nullopt;
        return saveTo;
    }
};

// ---- Time limit ---------------------------------------------------------------------------

// A thread of its own that runs `expired` once the deadline armed last has passed without a
// disarm(). `expired` runs on that thread while the main thread may be stuck in the window's
// code, so it only reads what is safe from any thread, prints, and ends the process.
class TimeLimit {
public:
    TimeLimit() : m_thread([this](std::stop_token stop) { watch(stop); }) {}
    ~TimeLimit() {
        m_thread.request_stop();
        m_wake.notify_all();
    }

    void arm(std::chrono::seconds limit, std::function<void()> expired) {
        const std::lock_guard lock(m_mutex);
        m_deadline = Clock::now() + limit;
        m_expired = std::move(expired);
        m_wake.notify_all();
    }
    void disarm() {
        const std::lock_guard lock(m_mutex);
        m_deadline.reset();
        m_wake.notify_all();
    }

private:
    void watch(std::stop_token stop) {
        std::unique_lock lock(m_mutex);
        while (!stop.stop_requested()) {
            if (!m_deadline) {
                m_wake.wait(lock, stop, [&] { return m_deadline.has_value(); });
                continue;
            }
            const Clock::time_point deadline = *m_deadline;
            if (m_wake.wait_until(lock, stop, deadline, [&] { return m_deadline != deadline; }))
                continue;
            if (stop.stop_requested())
                return;
            const std::function<void()> expired = m_expired;
            lock.unlock();
            expired();
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(kTimedOut);
        }
    }

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<Clock::time_point> m_deadline;
    std::function<void()> m_expired;
    std::jthread m_thread;
};

// ---- Waiting for the window ---------------------------------------------------------------

bool poolsAtWork() {
    return QThreadPool::globalInstance()->activeThreadCount() > 0 || workPool()->activeThreadCount() > 0;
}

// Runs the event loop until `done` holds, looking every kProbeEvery from the probe (whose
// deliveries the stretches leave out). `look`, when given, runs at every look.
void runUntil(const std::function<bool()>& done, const std::function<void()>& look = {}) {
    Application& app = Application::instance();
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeEvery);
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        if (look)
            look();
        if (done())
            loop.quit();
    });
    app.setProbe(&probe);
    probe.start();
    if (!done())
        loop.exec();
    app.setProbe(nullptr);
}

// Runs the event loop until the window is quiet and `done` holds; when it became so: the end
// of the last delivery of the window's, or when its pools last went idle, whichever is later.
Clock::time_point waitUntilIdle(const std::function<bool()>& done, const std::function<void()>& look = {}) {
    Application& app = Application::instance();
    qint64 seen = -1;
    Clock::time_point poolsIdleSince = Clock::now();
    bool poolsWereIdle = false;
    int quietLooks = 0;
    Clock::time_point nextCheck{};
    runUntil(
        [&] {
            const Clock::time_point now = Clock::now();
            const qint64 deliveries = app.deliveries();
            if (deliveries != seen) {
                seen = deliveries;
                quietLooks = 0;
            }
            if (poolsAtWork()) {
                poolsWereIdle = false;
                quietLooks = 0;
                return false;
            }
            if (!poolsWereIdle) {
                poolsWereIdle = true;
                poolsIdleSince = now;
            }
            if (++quietLooks < kQuietLooks || now < nextCheck)
                return false;
            if (!done()) {
                nextCheck = Clock::now() + kRecheckEvery;
                return false;
            }
            return true;
        },
        look);
    return std::max({app.lastDeliveryEnd(), poolsIdleSince});
}

// ---- The window under test ----------------------------------------------------------------

// The rows the browser shows, by depth (a library, an event, what lies below an event): the
// rows of a tree model whose parents are open in the view, or every row of a flat one. The
// depth is the model's level role where it answers, else the depth in the model's tree.
struct BrowserRows {
    std::array<qint64, 3> levels{0, 0, 0};
    qint64 shown = 0;
};

class Window {
public:
    explicit Window(PellimorApp& program)
        : app(program), content(program.mainContent()), browser(*content.browserView()) {}

    PellimorApp& app;
    MainContent& content;
    BrowserView& browser;
    qint64 libraries = 0;
    qint64 events = 0;
    qint64 projects = 0;

    void countCatalogue() {
        libraries = app.catalog().libraries().size();
        events = 0;
        projects = 0;
        for (const LibraryInfo& library : app.catalog().libraries()) {
            events += library.events.size();
            projects += library.projectCount();
        }
    }

    // Nothing waits in the window's refresh scheduler.
    bool redrawn() const {
        const RefreshScheduler& scheduler = content.refreshScheduler();
        const MainContent::Parts& parts = content.parts();
        for (const RefreshScheduler::Part part : {parts.sidebar, parts.content, parts.details, parts.toolbar,
                                                  content.statusLine()->refreshPart()}) {
            if (part >= 0 && scheduler.isRequested(part))
                return false;
        }
        return true;
    }

    BrowserRows browserRows() const {
        BrowserRows rows;
        // A tree view (an older build's browser) shows the children of expanded rows only; the
        // flat table shows its rows.
        const QAbstractItemView* view = browser.table();
        const auto* tree = qobject_cast<const QTreeView*>(view);
        const QAbstractItemModel* model = view->model();
        const std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
            const int count = model->rowCount(parent);
            for (int r = 0; r < count; ++r) {
                const QModelIndex index = model->index(r, 0, parent);
                const QVariant level = index.data(BrowserModel::kLevelRole);
                const int at = level.isValid() ? level.toInt() : depth;
                ++rows.shown;
                if (at >= 0 && at < int(rows.levels.size()))
                    ++rows.levels[size_t(at)];
                if (model->hasChildren(index) && (!tree || tree->isExpanded(index)))
                    walk(index, depth + 1);
            }
        };
        walk(QModelIndex(), 0);
        return rows;
    }

    // The tab shows its table with `rows` rows.
    bool tableShows(Mode mode, qint64 rows) const {
        QTableView* table = content.table(mode);
        return content.state().mode == mode && content.content() == MainContent::Content::tab && table &&
               table->isVisible() && table->model() && table->model()->rowCount() == rows && redrawn();
    }

    // The browser's tree is on the screen: its tab is current and shows its table.
    bool treeShown() const {
        return content.state().mode == Mode::browser && content.content() == MainContent::Content::tab &&
               browser.table()->isVisible() && redrawn();
    }

    // The search is applied and drawn.
    bool searchShown(const QString& text) const {
        const WindowState& state = content.state();
        if (state.appliedSearch != text || state.search != text || !redrawn())
            return false;
        if (content.content() != MainContent::Content::tab || state.mode != Mode::browser)
            return true;
        const SearchQuery query(text);
        if (browser.inputs().query.tokens != query.tokens)
            return false;
        // A search shows the libraries of its result; without one, every library shows.
        return !query.isActive() || browserRows().levels[0] == browser.inputs().result.libraries.size();
    }

    QString statusShown() const {
        const StatusLine* status = content.statusLine();
        const QString progress = status->progressText();
        return progress.isEmpty() ? status->statusText()
                                  : progress + QStringLiteral(" ") + status->statusText();
    }

    PluginsView* pluginsView() const { return app.mainWindow().findChild<PluginsView*>(); }
};

// Clicks the header of `table` on the column that shows `sortKey` (the first when none does),
// as the mouse does.
void clickHeader(QTableView* table, int sortKey) {
    const auto* model = qobject_cast<const RowTableModel*>(table->model());
    const int column = model ? model->columnOf(sortKey).value_or(0) : 0;
    QHeaderView* header = table->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QWidget* target = header->viewport();
    if (header->isSectionHidden(column) || x < 0 || x >= target->width()) {
        Q_EMIT header->sectionClicked(column);
        return;
    }
    const QPoint point(x, target->height() / 2);
    const QPointF global = target->mapToGlobal(QPointF(point));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

qint64 lineFeeds(const QString& path) {
    const QByteArray bytes = bench::readFile(path);
    return bytes.count('\n');
}

// What one action does, and how the screen shows that it is done.
struct Step {
    std::function<void()> act;
    std::function<bool()> done;
};

Step stepFor(int index, Window& window, const QString& csvPath) {
    // The window outlives every step; pointers keep the captures plain.
    Window* const w = &window;
    MainContent* const content = &window.content;
    const auto search = [w, content](const QString& text) {
        return Step{[content, text] { content->setSearch(text); },
                    [w, text] { return w->searchShown(text); }};
    };
    if (kActions[size_t(index)].kind == ActionKind::search)
        return search(QString::fromLatin1(kActions[size_t(index)].typed));
    switch (index) {
    case 0:
        return {[w] { w->browser.expandAllButton()->click(); },
                [w] {
                    if (!w->redrawn())
                        return false;
                    const BrowserRows rows = w->browserRows();
                    return rows.levels[0] == w->libraries && rows.levels[1] == w->events &&
                           rows.levels[2] == w->projects;
                }};
    case 1:
        return {[w] { w->browser.collapseAllButton()->click(); },
                [w] {
                    if (!w->redrawn())
                        return false;
                    const BrowserRows rows = w->browserRows();
                    return rows.shown == w->libraries && rows.levels[0] == w->libraries;
                }};
    case kClearSearch:
        return {[content] { content->setSearch(QString()); },
                [w] {
                    return w->searchShown(QString()) && w->content.content() == MainContent::Content::tab &&
                           w->browser.inputs().query.tokens.isEmpty() &&
                           w->browserRows().levels[0] == w->libraries;
                }};
    case 7:
        return {[content] { content->setMode(Mode::events); },
                [w] { return w->tableShows(Mode::events, w->events); }};
    case 8: {
        const SortOrder<EventField> before = content->state().eventSort;
        return {[content] { clickHeader(content->table(Mode::events), int(EventField::event)); },
                [w, before] {
                    return w->content.state().eventSort != before && w->tableShows(Mode::events, w->events);
                }};
    }
    case 9:
        return {[content] { content->setMode(Mode::projects); },
                [w] { return w->tableShows(Mode::projects, w->projects); }};
    case 10: {
        const SortOrder<ProjectField> before = content->state().projectSort;
        return {[content] { clickHeader(content->table(Mode::projects), int(ProjectField::project)); },
                [w, before] {
                    return w->content.state().projectSort != before &&
                           w->tableShows(Mode::projects, w->projects);
                }};
    }
    case 11:
        return {[] { NotificationHub::shared().post(AppAction::exportCSV()); },
                [w, csvPath] {
                    // Lines end in a line feed except the last: one per row after the header.
                    return w->redrawn() && QFileInfo::exists(csvPath) && lineFeeds(csvPath) == w->projects;
                }};
    case 12:
        return {[content] { content->setMode(Mode::plugins); },
                [w] {
                    if (w->content.state().mode != Mode::plugins || !w->redrawn() ||
                        w->content.content() != MainContent::Content::tab)
                        return false;
                    const PluginsView* view = w->pluginsView();
                    return !view ||
                           (view->isVisible() && (view->model()->rowCount() > 0 || view->showsEmptyState()));
                }};
    default:
        return {[content] { content->setMode(Mode::libraries); },
                [w] { return w->tableShows(Mode::libraries, w->libraries); }};
    }
}

void printFigures(const char* tag, const Stretches::Figures& f) {
    std::printf("%s %.3f %.3f %d %.3f\n", tag, f.wallMs, f.longestMs, f.longStretches, f.busyShare());
}

// Shows the window on `app` and waits for its first appearance to settle, the search index
// built ahead included.
void showAndSettle(Window& w) {
    w.app.showMainWindow();
    waitUntilIdle([&] {
        return w.content.hasStartedUp() && w.content.isIdle() && w.redrawn() &&
               (w.content.prebuilds() == 0 || SearchEngine::shared().buildCount() > 0);
    });
}

// This process's resident memory in MiB, the allocator's free pages handed back first.
double residentMiB() {
    return double(bench::residentBytes()) / (1024.0 * 1024.0);
}

// The search engine alone on the window's catalogue, for each query the actions type: the
// engine the window uses, run on the catalogue's libraries and media with the window's scope
// under the window's key for them, so the corpus its searches used answers and nothing is
// built again; the median of kEngineRuns runs after an unmeasured one, each result let go
// outside its timing. It holds the main thread and makes results of its own: only after the
// actions.
void measureEngine(const Window& w) {
    SearchEngine& engine = SearchEngine::shared();
    const QList<LibraryInfo> libraries = w.app.catalog().libraries();
    const QList<Catalog::MediaEntry2> media = w.app.catalog().media();
    const qint64 key = corpusKey(media.size(), libraries);
    const SearchScope scope = w.content.state().scope;
    const qint64 builds = engine.buildCount();
    for (size_t a = 0; a < kActions.size(); ++a) {
        if (kActions[a].kind != ActionKind::search)
            continue;
        const SearchQuery query(QString::fromLatin1(kActions[a].typed));
        const double ms = bench::measureTimed(kEngineRuns, [&] {
            SearchResult result;
            return bench::millisecondsOf([&] { result = engine.run(key, libraries, media, query, scope); });
        });
        std::printf("@engine %zu %.3f\n", a, ms);
    }
    if (engine.buildCount() != builds)
        std::fprintf(stderr, "  the engine built its corpus again for its own runs (not timed)\n");
}

// ---- Child: the actions at one size -------------------------------------------------------

int actionsChild(const Options& o) {
    const bench::ScanSandbox sandbox(QStringLiteral("window-actions"));
    if (!sandbox.isValid())
        return 1;
    useSandbox(sandbox);
    TimeLimit limit;
    limit.arm(setupLimit(o), [] { std::fprintf(stderr, "setting up the window did not finish\n"); });

    const QString volumes = sandbox.path(QStringLiteral("volumes"));
    QList<LibraryInfo> libraries = catalogue(o.size, volumes);
    QList<Catalog::MediaEntry2> media =
        bench::syntheticMediaRows(libraries, o.size > 0 ? mediaFor(o, o.size) / o.size : 0, 1);

    PellimorApp app(QStringList{QStringLiteral("tovlin")});
    bench::settleBackgroundWork();
    app.catalog().recordMounted();
    app.catalog().seed({.libraries = std::move(libraries), .media = std::move(media)});
    auto prompts = std::make_shared<Declining>();
    prompts->saveTo = sandbox.path(QStringLiteral("fcp-projects.csv"));
    app.mainContent().setPrompts(prompts);
    app.mainContent().setMode(Mode::browser);
    Window w(app);
    w.countCatalogue();
    std::fprintf(stderr, "%d libraries: %lld events, %lld projects, %lld media files, %d drives\n", o.size,
                 static_cast<long long>(w.events), static_cast<long long>(w.projects),
                 static_cast<long long>(app.catalog().media().size()), driveCount(o.size));
    showAndSettle(w);
    limit.disarm();

    Stretches& stretches = Application::instance().stretches();
    bool settledShown = false;
    for (int index = o.from; index < int(kActions.size()); ++index) {
        const ActionPlan& planned = kActions[size_t(index)];
        if (index == o.from && index > 0) {
            // The process before ended in the action before this one.
            if (planned.needsPrevious) {
                std::printf("@action %d notrun\n", index);
                continue;
            }
            limit.arm(setupLimit(o), [] { std::fprintf(stderr, "preparing the action did not finish\n"); });
            w.content.setMode(planned.tab);
            const QString searched = QString::fromLatin1(planned.searched);
            w.content.setSearch(searched);
            waitUntilIdle([&] { return w.content.state().mode == planned.tab && w.searchShown(searched); });
            limit.disarm();
        }
        if (planned.kind == ActionKind::search && !w.treeShown()) {
            // A search is measured as the user meets it: typed while the browser's tree shows.
            std::fprintf(stderr, "  the browser's tree was not shown before %s: shown first\n",
                         planned.label);
            limit.arm(setupLimit(o), [] { std::fprintf(stderr, "showing the browser did not finish\n"); });
            w.content.setMode(Mode::browser);
            waitUntilIdle([&] { return w.treeShown(); });
            limit.disarm();
        }
        QFile::remove(prompts->saveTo);
        waitUntilIdle([&] { return w.redrawn(); });
        if (!settledShown) {
            // The window as this process's first action finds it: the goals compare with it.
            std::printf("@settled %.1f\n", residentMiB());
            settledShown = true;
        }

        const Step step = stepFor(index, w, prompts->saveTo);
        const QString statusBefore = w.statusShown();
        QString statusSeen;
        limit.arm(std::chrono::seconds(o.limit), [&stretches, index] {
            const Stretches::Figures sofar = stretches.snapshot();
            printFigures(qPrintable(QStringLiteral("@action %1 timeout").arg(index)), sofar);
        });
        const Clock::time_point start = Clock::now();
        stretches.begin(start);
        QMetaObject::invokeMethod(&w.content, step.act, Qt::QueuedConnection);
        const Clock::time_point idle = waitUntilIdle(step.done, [&] {
            const QString status = w.statusShown();
            if (status != statusBefore && !status.trimmed().isEmpty())
                statusSeen = status;
        });
        const Stretches::Figures figures = stretches.end(idle);
        limit.disarm();
        printFigures(qPrintable(QStringLiteral("@action %1 ok").arg(index)), figures);
        std::printf("@memory %d %.1f\n", index, residentMiB());
        if (!statusSeen.isEmpty())
            std::printf("@status %d %s\n", index, qPrintable(statusSeen.simplified()));
        std::fflush(stdout);
        std::fprintf(stderr, "  %d libraries, %s: %.0f ms, longest stretch %.0f ms\n", o.size, planned.label,
                     figures.wallMs, figures.longestMs);
    }
    limit.arm(setupLimit(o), [] { std::fprintf(stderr, "measuring the search engine did not finish\n"); });
    measureEngine(w);
    limit.disarm();
    return 0;
}

// ---- Children: the start-up ---------------------------------------------------------------

QString startupData(const QString& dir) {
    return at(dir, QStringLiteral("data"));
}
QString startupVolumes(const QString& dir) {
    return at(dir, QStringLiteral("volumes"));
}

// Writes the catalogue of `o.size` libraries and its media lists into `o.dir`, unless the
// folder already holds them.
int startupWriteChild(const Options& o) {
    const QString marker = at(o.dir, QStringLiteral(".bench-startup"));
    const QByteArray shape = QByteArray::number(o.size) + ' ' + QByteArray::number(o.startupMedia);
    if (bench::readFile(marker) == shape)
        return 0;
    QDir(o.dir).removeRecursively();
    const bench::ScanSandbox sandbox(QStringLiteral("window-actions-write"));
    if (!sandbox.isValid())
        return 1;
    useSandbox(sandbox);
    qputenv("TOVLIN_DATA_DIR", startupData(o.dir).toUtf8());
    qputenv("TOVLIN_VOLUMES_ROOT", startupVolumes(o.dir).toUtf8());
    QDir().mkpath(startupVolumes(o.dir));
    const double writing = bench::millisecondsOf([&] {
        const QList<LibraryInfo> libraries = catalogue(o.size, startupVolumes(o.dir));
        Catalog catalog(Catalog::Options{Paths::dataFolder()});
        catalog.openAndWait();
        bench::settleBackgroundWork();
        catalog.seed({.libraries = libraries});
        catalog.save();
        const std::unique_ptr<ScanHost> host = catalog.scanHost();
        for (int l = 0; l < o.size; ++l) {
            const Result<QByteArray> bytes = RecordJson::encodeListBytes(
                bench::syntheticMedia(l, o.startupMedia), RecordJson::DateForm::Since1970);
            if (!bytes.ok() || !AtomicFile::write(host->mediaFile(libraries.at(l).path), bytes.value(),
                                                  AtomicFile::Durability::unsynced)
                                    .ok()) {
                std::fprintf(stderr, "could not write the media lists\n");
                std::exit(1);
            }
        }
        catalog.finishWrites();
        bench::settleBackgroundWork();
    });
    fixtures::FixtureFiles::writeBytes(marker, shape);
    std::fprintf(stderr, "start-up catalogue of %d libraries written in %.1f s\n", o.size, writing / 1000.0);
    return 0;
}

// Marks the first paint of a table's viewport while its model has rows.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QAbstractItemView* view) : m_view(view) {
        view->viewport()->installEventFilter(this);
    }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_view->model() && m_view->model()->rowCount() > 0)
            painted = true;
        return false;
    }

private:
    QAbstractItemView* m_view;
};

// The start-up over the catalogue in `o.dir`, then the catalogue's own decoding.
int startupChild(const Options& o) {
    const bench::ScanSandbox sandbox(QStringLiteral("window-actions-start"));
    if (!sandbox.isValid())
        return 1;
    useSandbox(sandbox);
    qputenv("TOVLIN_DATA_DIR", startupData(o.dir).toUtf8());
    qputenv("TOVLIN_VOLUMES_ROOT", startupVolumes(o.dir).toUtf8());
    QApplication::setApplicationName(QStringLiteral("Tovlin"));
    Application& application = Application::instance();
    Stretches& stretches = application.stretches();
    TimeLimit limit;
    limit.arm(std::chrono::seconds(o.limit),
              [&stretches] { printFigures("@startup timeout", stretches.snapshot()); });

    std::unique_ptr<PellimorApp> app;
    std::unique_ptr<PaintWatch> watch;
    std::optional<Stretches::Figures> drawn;
    qint64 rows = 0;
    application.setAfterDelivery([&] {
        if (!drawn && watch && watch->painted) {
            drawn = stretches.snapshot();
            rows = app->mainContent().table(Mode::libraries)->model()->rowCount();
        }
    });
    // Made inside a delivery, as the program's start is one piece of main-thread work.
    stretches.begin(Clock::now());
    QMetaObject::invokeMethod(
        &application,
        [&] {
            app = std::make_unique<PellimorApp>(QStringList{QStringLiteral("tovlin")});
            watch = std::make_unique<PaintWatch>(app->mainContent().table(Mode::libraries));
            app->mainContent().setPrompts(std::make_shared<Declining>());
            app->mainContent().setMode(Mode::libraries);
            app->showMainWindow();
        },
        Qt::QueuedConnection);
    runUntil([&] { return drawn.has_value(); });
    application.setAfterDelivery({});
    (void)stretches.end(Clock::now());
    limit.disarm();

    limit.arm(setupLimit(o), [] { std::fprintf(stderr, "the window's start did not settle\n"); });
    Window w(*app);
    waitUntilIdle([&] { return w.content.isIdle() && w.redrawn(); });
    limit.disarm();

    std::printf("@startup ok %.3f %.3f %d 0 %lld\n", drawn->wallMs, drawn->longestMs, drawn->longStretches,
                static_cast<long long>(rows));
    return 0;
}

// The catalogue's own decoding in `o.dir`, in a process of its own: "catalog.json" read and
// decoded into records, as the store does it (the records kept, as the store keeps them); the
// median of 3 after one unmeasured round.
int decodeChild(const Options& o) {
    const QString file = at(startupData(o.dir), QStringLiteral("catalog.json"));
    qsizetype decoded = 0;
    const double decode = bench::measureTimed(3, [&] {
        std::optional<Result<CatalogFile::Contents>> contents;
        const double milliseconds = bench::millisecondsOf([&] {
            const RegularFile::Contents read = RegularFile::read(file);
            contents.emplace(CatalogFile::decode(read.bytes));
        });
        decoded = contents->ok() ? contents->value().libraries.size() : -1;
        // The records are let go outside the timing: the store keeps them.
        return milliseconds;
    });
    if (decoded != o.size) {
        std::fprintf(stderr, "the catalogue decoded %lld of %d libraries\n", static_cast<long long>(decoded),
                     o.size);
        return 1;
    }
    std::printf("@decode %.3f\n", decode);
    return 0;
}

// ---- Child: the windowed first scan -------------------------------------------------------

int scanChild(const Options& o) {
    const bench::ScanSandbox sandbox(QStringLiteral("window-actions-scan"));
    if (!sandbox.isValid())
        return 1;
    useSandbox(sandbox);
    const bench::TreeOptions shape{o.size, 2, 24, 2, 1, {}};
    const std::optional<QStringList> written = bench::scanTree(o.dir, shape);
    if (!written)
        return 1;
    TimeLimit limit;
    limit.arm(setupLimit(o), [] { std::fprintf(stderr, "setting up the window did not finish\n"); });
    PellimorApp app(QStringList{QStringLiteral("tovlin")});
    app.mainContent().setPrompts(std::make_shared<Declining>());
    Window w(app);
    showAndSettle(w);
    limit.disarm();

    Stretches& stretches = Application::instance().stretches();
    limit.arm(std::chrono::seconds(o.limit),
              [&stretches] { printFigures("@scan timeout", stretches.snapshot()); });
    const ScanJob job = bench::scanJob(o.dir, WindowSettings::read().concurrency());
    bool started = false;
    const Clock::time_point start = Clock::now();
    stretches.begin(start);
    QMetaObject::invokeMethod(
        &app.catalog(),
        [&] {
            app.catalog().run(job);
            started = true;
        },
        Qt::QueuedConnection);
    const Clock::time_point idle = waitUntilIdle(
        [&] { return started && !app.catalog().isScanning() && w.content.isIdle() && w.redrawn(); });
    const Stretches::Figures figures = stretches.end(idle);
    limit.disarm();
    std::printf("@scan ok %.3f %.3f %d %.3f %lld\n", figures.wallMs, figures.longestMs, figures.longStretches,
                figures.busyShare(), static_cast<long long>(app.catalog().libraries().size()));
    return 0;
}

// ---- The parent ---------------------------------------------------------------------------

struct Measured {
    enum class State { missing, ok, timeout, notrun, failed };
    State state = State::missing;
    double wall = 0;
    double longest = 0;
    int longStretches = 0;
    double busy = 0;  // share of the wall time, or for the start-up the decoding's ms
    qint64 count = 0; // rows drawn, libraries scanned
    QString status;
    // An action's figures that an older build of this benchmark does not print: none then.
    std::optional<double> engine;  // the search engine's own time for the same query, ms
    std::optional<double> memory;  // the resident memory after the action, MiB
    std::optional<double> settled; // likewise before its process's first action
};

// How a child ended, and the lines of its standard output that start with "@", split into
// fields; its other lines pass on to this process's output.
struct ChildOutput {
    int exitCode = -1;
    QList<QList<QByteArray>> lines;
};

ChildOutput runChild(const QString& program, const QStringList& args) {
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, args);
    ChildOutput output;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "%s %s crashed\n", qPrintable(program), qPrintable(args.join(u' ')));
    } else {
        output.exitCode = child.exitCode();
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith('@'))
            output.lines.append(line.split(' '));
        else if (!line.isEmpty())
            std::printf("%s\n", line.constData());
    }
    return output;
}

Measured figuresOf(const QList<QByteArray>& f, qsizetype first) {
    Measured m;
    if (f.size() < first + 4)
        return m;
    m.wall = f.at(first).toDouble();
    m.longest = f.at(first + 1).toDouble();
    m.longStretches = f.at(first + 2).toInt();
    m.busy = f.at(first + 3).toDouble();
    if (f.size() > first + 4)
        m.count = f.at(first + 4).toLongLong();
    return m;
}

// One run of every action at `size` with `program`, in as many processes as it takes, and the
// memory of the first process's settled window.
struct ActionsRun {
    QList<Measured> actions;
    std::optional<double> settled;
};

ActionsRun runActions(const QString& program, const Options& o, int size) {
    ActionsRun run;
    QList<Measured>& results = run.actions;
    results.resize(qsizetype(kActions.size()));
    int from = 0;
    while (from < int(kActions.size())) {
        QStringList args{QStringLiteral("--child"), QStringLiteral("actions"), QStringLiteral("--size"),
                         QString::number(size),     QStringLiteral("--from"),  QString::number(from)};
        args += commonArgs(o, size);
        const ChildOutput output = runChild(program, args);
        int last = from - 1;
        std::optional<double> settled; // this process's
        // The action a line names in its second field, or null.
        const auto action = [&](const QList<QByteArray>& f) -> Measured* {
            const int index = f.at(1).toInt();
            return index >= 0 && index < results.size() ? &results[index] : nullptr;
        };
        for (const QList<QByteArray>& f : output.lines) {
            if (f.at(0) == "@action" && f.size() >= 3) {
                const int index = f.at(1).toInt();
                if (index < 0 || index >= results.size())
                    continue;
                Measured& m = results[index];
                const QByteArray state = f.at(2);
                if (state == "ok" || state == "timeout") {
                    m = figuresOf(f, 3);
                    m.state = state == "ok" ? Measured::State::ok : Measured::State::timeout;
                    m.settled = settled;
                } else {
                    m.state = Measured::State::notrun;
                }
                last = std::max(last, index);
            } else if (f.at(0) == "@status" && f.size() >= 3) {
                if (Measured* m = action(f))
                    m->status = QString::fromUtf8(f.mid(2).join(' '));
            } else if (f.at(0) == "@settled" && f.size() >= 2) {
                settled = f.at(1).toDouble();
                if (!run.settled)
                    run.settled = settled;
            } else if (f.at(0) == "@memory" && f.size() >= 3) {
                if (Measured* m = action(f))
                    m->memory = f.at(2).toDouble();
            } else if (f.at(0) == "@engine" && f.size() >= 3) {
                if (Measured* m = action(f))
                    m->engine = f.at(2).toDouble();
            }
        }
        if (output.exitCode == kTimedOut && last >= from) {
            from = last + 1;
            continue;
        }
        for (int index = last + 1; index < int(kActions.size()); ++index)
            results[index].state = Measured::State::failed;
        break;
    }
    return run;
}

std::optional<double> medianOf(const std::vector<double>& values) {
    if (values.empty())
        return std::nullopt;
    return median(values);
}

// The median of each figure over rounds; a round that did not measure decides the state.
Measured combine(const QList<Measured>& rounds) {
    Measured m;
    std::vector<double> walls, longests, longs, busies, engines, memories, settleds;
    for (const Measured& r : rounds) {
        if (r.state != Measured::State::ok) {
            if (m.state == Measured::State::missing || m.state == Measured::State::ok)
                m = r;
            continue;
        }
        if (m.state == Measured::State::missing)
            m = r;
        walls.push_back(r.wall);
        longests.push_back(r.longest);
        longs.push_back(r.longStretches);
        busies.push_back(r.busy);
        for (auto [held, into] : {std::pair{&r.engine, &engines}, std::pair{&r.memory, &memories},
                                  std::pair{&r.settled, &settleds}}) {
            if (*held)
                into->push_back(**held);
        }
    }
    if (m.state == Measured::State::ok) {
        m.wall = median(walls);
        m.longest = median(longests);
        m.longStretches = int(median(longs));
        m.busy = median(busies);
        m.engine = medianOf(engines);
        m.memory = medianOf(memories);
        m.settled = medianOf(settleds);
    }
    return m;
}

// A figure an older build may not print, right-aligned in `width`: "n/a" when missing.
QString figure(const std::optional<double>& value, int width, int decimals = 1) {
    return (value ? QString::number(*value, 'f', decimals) : QStringLiteral("n/a")).rightJustified(width);
}

// An action's columns: wall, longest, >=50 (and busy), the engine's time (searches only) and
// the memory after it. An action not measured says why across them.
constexpr int kEngineWidth = 9;
constexpr int kMemoryWidth = 8;
QString cell(const Measured& m, int limit, bool withBusy, bool search) {
    const QString extra =
        QLatin1Char(' ') +
        (search ? figure(m.engine, kEngineWidth) : QString(kEngineWidth, QLatin1Char(' '))) +
        QLatin1Char(' ') + figure(m.memory, kMemoryWidth, 0);
    const int width = (withBusy ? 35 : 28) + 2 + kEngineWidth + kMemoryWidth;
    switch (m.state) {
    case Measured::State::ok:
        return (withBusy ? QString::asprintf("%10.1f %10.1f %6d %5.0f%%", m.wall, m.longest, m.longStretches,
                                             m.busy * 100)
                         : QString::asprintf("%10.1f %10.1f %6d", m.wall, m.longest, m.longStretches)) +
               extra;
    case Measured::State::timeout:
        return QStringLiteral("did not finish in %1 s").arg(limit).leftJustified(width);
    case Measured::State::notrun:
        return QStringLiteral("not run").leftJustified(width);
    default:
        return QStringLiteral("failed").leftJustified(width);
    }
}

// The columns' titles, as cell() lays them out.
QString cellTitles(bool withBusy) {
    QString titles = QString::asprintf("%10s %10s %6s", "wall", "longest", ">=50");
    if (withBusy)
        titles += QString::asprintf(" %6s", "busy");
    return titles + QString::asprintf(" %*s %*s", kEngineWidth, "engine", kMemoryWidth, "MiB");
}

// The row of the settled window: its memory alone, under the actions' memory column.
QString settledCell(const std::optional<double>& settled, bool withBusy) {
    return QString((withBusy ? 35 : 28) + 2 + kEngineWidth, QLatin1Char(' ')) +
           figure(settled, kMemoryWidth, 0);
}

QString verdict(bool met) {
    return met ? QStringLiteral("met") : QStringLiteral("not met");
}

// The goals of one action at `size` libraries, each a line: what was measured, the target, met
// or not. `unmeasured` says why the action has no figures; empty when it has them.
QStringList actionGoals(const ActionPlan& plan, int index, int size, const Measured& m,
                        const QString& unmeasured) {
    QStringList goals;
    const QString label = QString::fromLatin1(plan.label);
    const QString what = QStringLiteral("  %1 at %2 libraries: ").arg(label).arg(size);
    const auto goal = [&](const QString& subject, const QString& measured, const QString& target, bool met) {
        goals.append(subject + (unmeasured.isEmpty() ? measured : unmeasured) +
                     QStringLiteral(" (target: %1) ").arg(target) + verdict(unmeasured.isEmpty() && met));
    };
    const auto withinMs = [&](double target) {
        goal(what, QString::asprintf("%.1f ms", m.wall), QStringLiteral("at most %1 ms").arg(target),
             m.wall <= target);
    };

    switch (plan.kind) {
    case ActionKind::expand:
        withinMs(expandTarget(size));
        break;
    case ActionKind::collapse:
        withinMs(kCollapseTarget);
        break;
    case ActionKind::tabSwitch:
    case ActionKind::sort:
        withinMs(kTabOrSortTarget);
        break;
    case ActionKind::search: {
        // The typing pause is the program waiting on purpose for the typing to stop; the goal
        // is about the work after it.
        const double pause = double(std::chrono::milliseconds(SearchScheduler::kPause).count());
        const double shown = m.wall - pause;
        const QString target =
            QStringLiteral("at most %1 x the engine + %2 ms").arg(kSearchToEngine).arg(kSearchOverhead);
        if (!m.engine) {
            goal(what, QStringLiteral("no engine time measured"), target, false);
            break;
        }
        const double limit = kSearchToEngine * *m.engine + kSearchOverhead;
        goal(what,
             QString::asprintf("shown %.1f ms after the %.0f ms typing pause, the engine alone %.1f ms",
                               shown, pause, *m.engine),
             target + QString::asprintf(" = %.1f ms", limit), shown <= limit);
        break;
    }
    case ActionKind::clear:
    case ActionKind::other:
        break;
    }

    goals.append(
        what + (unmeasured.isEmpty() ? QString::asprintf("%.1f ms longest stretch", m.longest) : unmeasured) +
        QStringLiteral(" (target: at most %1 ms) ").arg(stretchTarget(size)) +
        verdict(unmeasured.isEmpty() && m.longest <= stretchTarget(size)));

    if (index == kBroadestSearch || index == kClearSearch) {
        const double share = index == kBroadestSearch ? kBroadSearchMemory : kClearedMemory;
        const QString subject =
            index == kBroadestSearch
                ? QStringLiteral("  memory after %1 at %2 libraries: ").arg(label).arg(size)
                : QStringLiteral("  memory once the search is cleared at %1 libraries: ").arg(size);
        const QString target =
            QStringLiteral("at most %1 % above the settled window").arg(std::lround((share - 1) * 100));
        if (!m.memory || !m.settled || *m.settled <= 0) {
            goal(subject, QStringLiteral("no memory figures"), target, false);
        } else {
            goal(subject,
                 QString::asprintf("%.0f MiB, %+.1f %% on the settled window's %.0f MiB", *m.memory,
                                   (*m.memory / *m.settled - 1) * 100, *m.settled),
                 target, *m.memory <= share * *m.settled);
        }
    }
    return goals;
}

int parent(const Options& o) {
    const bench::ScanSandbox work(QStringLiteral("window-actions-bench"));
    if (!work.isValid()) {
        std::fprintf(stderr, "could not make a temporary folder\n");
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const bool before = !o.baseline.isEmpty();
    QStringList programs;
    if (before)
        programs.append(o.baseline);
    programs.append(self);

    std::printf("the main window offscreen; %s; time limit %d s an action; %d %s; allocator: %s\n",
                before ? "before: the baseline's build, after: this build" : "this build", o.limit, o.rounds,
                o.rounds == 1 ? "round" : "rounds (medians)", qPrintable(bench::allocatorName()));
    std::printf("wall: from the action until the window is idle again; longest: the longest stretch the "
                "main thread stayed away from its event loop; >=50: stretches of 50 ms or more; busy: the "
                "main thread's share of the wall time; engine: the search engine alone on the same "
                "catalogue and query (median of %d runs); all in ms; MiB: the resident memory after the "
                "action, the heaps' free pages handed back first; n/a: a figure the build does not print\n",
                kEngineRuns);
    QStringList goals;
    // What this build did not measure: runs that failed, and those that did not finish in time.
    int failed = 0;
    int unfinished = 0;
    const auto notMeasured = [&](const Measured& m) {
        if (m.state == Measured::State::timeout) {
            ++unfinished;
            return QStringLiteral("did not finish in %1 s").arg(o.limit);
        }
        if (m.state == Measured::State::notrun) {
            ++unfinished;
            return QStringLiteral("not run (the action before did not finish)");
        }
        ++failed;
        return QStringLiteral("not measured");
    };

    // ---- Actions
    if (o.parts.contains(QStringLiteral("actions"))) {
        for (const int size : o.sizes) {
            QList<QList<ActionsRun>> perProgram(programs.size()); // program, round
            for (int round = 0; round < o.rounds; ++round) {
                for (qsizetype p = 0; p < programs.size(); ++p) {
                    std::fprintf(stderr, "== actions at %d libraries, %s\n", size,
                                 qPrintable(programs.at(p)));
                    perProgram[p].append(runActions(programs.at(p), o, size));
                }
            }
            std::printf("\n%d libraries on %d drives, %d events and %d projects each, %lld media files:\n",
                        size, driveCount(size), kEvents, kProjects,
                        static_cast<long long>(mediaFor(o, size)));
            if (before)
                std::printf("  %-28s | %-*s | %s\n", "", int(cellTitles(false).size()), "before", "after");
            std::printf("  %-28s %s%s\n", "action",
                        before ? qPrintable(QStringLiteral("| ") + cellTitles(false) + QStringLiteral(" | "))
                               : "",
                        qPrintable(cellTitles(true)));
            // Every figure of a program: its actions' medians over rounds, and its settled window.
            const auto combined = [](const QList<ActionsRun>& runs, size_t a) {
                QList<Measured> rounds;
                for (const ActionsRun& run : runs)
                    rounds.append(run.actions.at(qsizetype(a)));
                return combine(rounds);
            };
            const auto settledOf = [](const QList<ActionsRun>& runs) {
                std::vector<double> values;
                for (const ActionsRun& run : runs) {
                    if (run.settled)
                        values.push_back(*run.settled);
                }
                return medianOf(values);
            };
            QString settledLine = QStringLiteral("  %1 ").arg(QStringLiteral("settled window"), -28);
            if (before)
                settledLine += QStringLiteral("| ") + settledCell(settledOf(perProgram.first()), false) +
                               QStringLiteral(" | ");
            std::printf("%s\n", qPrintable(settledLine + settledCell(settledOf(perProgram.last()), true)));

            for (size_t a = 0; a < kActions.size(); ++a) {
                const ActionPlan& plan = kActions[a];
                const bool search = plan.kind == ActionKind::search;
                const Measured after = combined(perProgram.last(), a);
                QString line = QStringLiteral("  %1 ").arg(QString::fromLatin1(plan.label), -28);
                if (before)
                    line += QStringLiteral("| ") +
                            cell(combined(perProgram.first(), a), o.limit, false, search) +
                            QStringLiteral(" | ");
                line += cell(after, o.limit, true, search);
                if (!after.status.isEmpty())
                    line += QStringLiteral("  status: \u201c") + after.status + QStringLiteral("\u201d");
                std::printf("%s\n", qPrintable(line));
                goals += actionGoals(plan, int(a), size, after,
                                     after.state == Measured::State::ok ? QString() : notMeasured(after));
            }
        }
    }

    // ---- Start-up
    if (o.parts.contains(QStringLiteral("startup")) && o.startup > 0) {
        const QString dir = o.tree.isEmpty() ? work.path(QStringLiteral("startup"))
                                             : o.tree + QStringLiteral("-startup-%1").arg(o.startup);
        QStringList common = commonArgs(o, o.startup);
        common << QStringLiteral("--size") << QString::number(o.startup) << QStringLiteral("--dir") << dir;
        const ChildOutput written =
            runChild(self, QStringList{QStringLiteral("--child"), QStringLiteral("startup-write")} + common);
        QList<QList<Measured>> perProgram(programs.size());
        if (written.exitCode == 0) {
            for (int round = 0; round < o.rounds; ++round) {
                for (qsizetype p = 0; p < programs.size(); ++p) {
                    std::fprintf(stderr, "== start-up at %d libraries, %s\n", o.startup,
                                 qPrintable(programs.at(p)));
                    const ChildOutput output =
                        runChild(programs.at(p),
                                 QStringList{QStringLiteral("--child"), QStringLiteral("startup")} + common);
                    Measured m;
                    m.state = Measured::State::failed;
                    for (const QList<QByteArray>& f : output.lines) {
                        if (f.at(0) == "@startup" && f.size() >= 2) {
                            const Measured::State state =
                                f.at(1) == "ok" ? Measured::State::ok : Measured::State::timeout;
                            m = figuresOf(f, 2);
                            m.state = state;
                        }
                    }
                    // The decoding in a fresh process of its own, not after the window's start.
                    const ChildOutput decoding =
                        runChild(programs.at(p),
                                 QStringList{QStringLiteral("--child"), QStringLiteral("decode")} + common);
                    bool decoded = false;
                    for (const QList<QByteArray>& f : decoding.lines) {
                        if (f.at(0) == "@decode" && f.size() >= 2) {
                            m.busy = f.at(1).toDouble();
                            decoded = m.busy > 0;
                        }
                    }
                    if (!decoded && m.state == Measured::State::ok)
                        m.state = Measured::State::failed;
                    perProgram[p].append(m);
                }
            }
        }
        std::printf(
            "\nstart-up of %d libraries with %lld media files each, until the Libraries table is first "
            "drawn:\n",
            o.startup, static_cast<long long>(o.startupMedia));
        for (qsizetype p = 0; p < programs.size(); ++p) {
            const Measured m = combine(perProgram.at(p));
            const char* who = !before ? "" : p == 0 ? "before: " : "after:  ";
            if (m.state == Measured::State::ok)
                std::printf(
                    "  %s%.1f ms, longest stretch %.1f ms; the catalogue's decoding %.1f ms: %.2f x; %lld "
                    "rows drawn\n",
                    who, m.wall, m.longest, m.busy, m.wall / m.busy, static_cast<long long>(m.count));
            else
                std::printf("  %s%s\n", who,
                            m.state == Measured::State::timeout
                                ? qPrintable(QStringLiteral("did not finish in %1 s").arg(o.limit))
                                : "failed");
            if (p == programs.size() - 1) {
                const QString what =
                    QStringLiteral("  start-up of %1 libraries until the first table is drawn: ")
                        .arg(o.startup);
                const QString goal = QStringLiteral(" (target: at most %1) ").arg(kStartupGoal);
                if (m.state == Measured::State::ok)
                    goals.append(what +
                                 QString::asprintf("%.2f x the catalogue's decoding", m.wall / m.busy) +
                                 goal + verdict(m.wall <= kStartupGoal * m.busy));
                else
                    goals.append(what + notMeasured(m) + goal + verdict(false));
            }
        }
    }

    // ---- First scan
    if (o.parts.contains(QStringLiteral("scan")) && o.scan > 0) {
        const QString root = o.tree.isEmpty() ? work.path(QStringLiteral("scan-tree"))
                                              : o.tree + QStringLiteral("-%1").arg(o.scan);
        QList<QList<Measured>> perProgram(programs.size());
        for (int round = 0; round < o.rounds; ++round) {
            for (qsizetype p = 0; p < programs.size(); ++p) {
                std::fprintf(stderr, "== first scan of %d libraries, %s\n", o.scan,
                             qPrintable(programs.at(p)));
                QStringList args{QStringLiteral("--child"), QStringLiteral("scan"),  QStringLiteral("--size"),
                                 QString::number(o.scan),   QStringLiteral("--dir"), root};
                const ChildOutput output = runChild(programs.at(p), args + commonArgs(o, o.scan));
                Measured m;
                m.state = Measured::State::failed;
                for (const QList<QByteArray>& f : output.lines) {
                    if (f.at(0) == "@scan" && f.size() >= 2) {
                        const Measured::State state =
                            f.at(1) == "ok" ? Measured::State::ok : Measured::State::timeout;
                        m = figuresOf(f, 2);
                        m.state = state;
                    }
                }
                perProgram[p].append(m);
            }
        }
        std::printf(
            "\nfirst scan of %d libraries (2 events, 24 media files, 2 projects each) with the window "
            "shown:\n",
            o.scan);
        for (qsizetype p = 0; p < programs.size(); ++p) {
            const Measured m = combine(perProgram.at(p));
            const char* who = !before ? "" : p == 0 ? "before: " : "after:  ";
            if (m.state == Measured::State::ok)
                std::printf("  %s%.1f ms; %d stretches of 50 ms or more, the longest %.1f ms; main thread "
                            "busy %.0f%% "
                            "of the scan; %lld libraries found\n",
                            who, m.wall, m.longStretches, m.longest, m.busy * 100,
                            static_cast<long long>(m.count));
            else
                std::printf("  %s%s\n", who,
                            m.state == Measured::State::timeout
                                ? qPrintable(QStringLiteral("did not finish in %1 s").arg(o.limit))
                                : "failed");
            if (p == programs.size() - 1) {
                const QString what =
                    QStringLiteral("  first scan of %1 libraries with the window: ").arg(o.scan);
                const QString goal = QStringLiteral(" (target: none over 50 ms) ");
                if (m.state == Measured::State::ok)
                    goals.append(what +
                                 QString::asprintf("%.1f ms longest stretch, %d of 50 ms or more", m.longest,
                                                   m.longStretches) +
                                 goal + verdict(m.longest <= 50));
                else
                    goals.append(what + notMeasured(m) + goal + verdict(false));
            }
        }
    }

    std::printf("\ngoals:\n");
    for (const QString& goal : goals)
        std::printf("%s\n", qPrintable(goal));
    // Slowness is never a failure; a benchmark that could not measure is.
    return failed > 0 || (o.mustFinish && unfinished > 0) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // As the program does, before anything allocates in earnest.
    MallocTuning::apply();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    LibraryReader::prepareDatabaseEngine();
    Application application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::optional<Options> parsed = parse(QCoreApplication::arguments());
    if (!parsed || (!parsed->child.isEmpty() && parsed->size < 1)) {
        std::fprintf(stderr,
                     "usage: bench_window_actions [--sizes N,N,...] [--startup N] [--scan N] "
                     "[--only actions,startup,scan] [--rounds N] [--limit SECONDS] [--media N] "
                     "[--startup-media N] [--tree FOLDER] [--baseline PROGRAM] [--must-finish yes|no]\n");
        return 2;
    }
    const Options& o = *parsed;
    ErrorLog::setHeadless(true);
    if (o.child == QLatin1String("actions"))
        return actionsChild(o);
    if (o.child == QLatin1String("startup-write"))
        return startupWriteChild(o);
    if (o.child == QLatin1String("startup"))
        return startupChild(o);
    if (o.child == QLatin1String("decode"))
        return decodeChild(o);
    if (o.child == QLatin1String("scan"))
        return scanChild(o);
    if (!o.child.isEmpty())
        return 2;
    return parent(o);
}
