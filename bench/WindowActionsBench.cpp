// How long the main window keeps its user waiting: the real window (offscreen) on catalogues
// of thousands of libraries, each of its slow actions run in turn, with the main thread's
// longest stretch away from its event loop (bench/MainThreadStretches.h) beside the action's
// wall time; the start-up until the first table is drawn, against the catalogue's own
// decoding; and a first scan with the window shown. Prints its figures; never fails on speed.
//
//   bench_window_actions [--sizes N,N,...] [--startup N] [--scan N] [--only PART,...]
//                        [--rounds N] [--limit SECONDS] [--media N] [--startup-media N]
//                        [--tree FOLDER] [--baseline PROGRAM] [--must-finish yes|no]
//
// Actions (--sizes, 2000 and 20000 libraries unless given): a catalogue built in memory
// (bench/SyntheticCatalogue.h, plain texts: 20 events and 10 projects a library, every other
// library using two plug-in packs in each project) on drives mounted in a temporary volumes
// root, one drive for every 500 libraries and at least 8, with --media media files in all
// (1,000,000 unless given), seeded into the Catalog of a PellimorApp whose main window is
// shown. Then, in this order, each action, its wall time from the action until the window is
// idle again, and its longest main-thread stretch: the browser's Expand All and Collapse All,
// searches typed into the window ("Shoot", "mov", "keyword 3", an absent term, cleared), the
// Events tab and a sort by name, the Projects tab and a sort by name, Export CSV of the
// Projects table, the Plug-ins tab and the Libraries tab. The window is idle when the action's
// result is on the screen (tree rows, table rows, the applied search, the file written), its
// refresh scheduler has nothing waiting, no thread of the global pool or of the program's work
// pool is at work, and a few turns of the event loop pass with nothing to deliver; so work the
// window hands to a worker and applies later counts. The search's typing pause counts too.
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
// next process goes on with the action after it. --rounds (1 unless given) repeats every
// measurement in as many processes and prints medians. --tree keeps the scan's tree in
// FOLDER-N and the start-up's data in FOLDER-startup-N, so later runs reuse them. --baseline
// runs the same measurements with another build of this benchmark, turn and turn about, and
// prints both side by side (before, then this build); the goals speak of this build.
//
// Slowness never fails the run; a measurement that could not be made does (a child that
// crashed or could not set up), and with "--must-finish yes" (the tests' small run) so does
// an action that did not finish.
//
// Goals, printed under "goals:": every action's longest stretch at most 50 ms up to 2000
// libraries and at most 100 ms above; the first scan with no stretch over 50 ms; the start-up
// at most 1.5 times the catalogue's decoding.

#include "App/AppAction.h"
#include "App/Mode.h"
#include "App/NotificationHub.h"
#include "Browser/SearchEngine.h"
#include "Browser/SearchQuery.h"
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
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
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

// ---- Options ------------------------------------------------------------------------------

struct Options {
    QList<int> sizes{2000, 20000};
    int startup = 8000;
    int scan = 8000;
    QSet<QString> parts{QStringLiteral("actions"), QStringLiteral("startup"), QStringLiteral("scan")};
    int rounds = 1;
    int limit = 300; // seconds
    qint64 media = 1000000;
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
            ok = ok && o.media >= 0;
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

// What a child process is told besides its own part.
QStringList commonArgs(const Options& o) {
    return {QStringLiteral("--limit"), QString::number(o.limit),          QStringLiteral("--media"),
            QString::number(o.media),  QStringLiteral("--startup-media"), QString::number(o.startupMedia)};
}

// The limit for what comes before a measurement (building the catalogue, the window's first
// appearance): generous, but a child never hangs for good.
std::chrono::seconds setupLimit(const Options& o) {
    return std::chrono::seconds(std::max(600, 2 * o.limit));
}

// ---- The actions --------------------------------------------------------------------------

struct ActionSpec {
    const char* label;
    Mode tab;             // the tab it starts from
    const char* searched; // the search applied before it starts (none: empty)
    bool needsPrevious;   // it acts on what the action before it did
};

const std::array<ActionSpec, 14> kActions{{
    {"Browser: Expand All", Mode::browser, "", false},
    {"Browser: Collapse All", Mode::browser, "", true},
    {"search \"Shoot\"", Mode::browser, "", false},
    {"search \"mov\"", Mode::browser, "", false},
    {"search \"keyword 3\"", Mode::browser, "", false},
    {"search for an absent term", Mode::browser, "", false},
    {"clear search", Mode::browser, "qzxwv", false},
    {"Events tab", Mode::browser, "", false},
    {"sort Events", Mode::events, "", false},
    {"Projects tab", Mode::events, "", false},
    {"sort Projects", Mode::projects, "", false},
    {"Export CSV of Projects", Mode::projects, "", false},
    {"Plug-ins tab", Mode::projects, "", false},
    {"Libraries tab", Mode::plugins, "", false},
}};
constexpr int kAbsentAction = 5;

// The target of every action's longest stretch at a catalogue of `libraries`.
double stretchTarget(int libraries) {
    return libraries <= 2000 ? 50 : 100;
}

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
    case 2:
        return search(QStringLiteral("Shoot"));
    case 3:
        return search(QStringLiteral("mov"));
    case 4:
        return search(QStringLiteral("keyword 3"));
    case kAbsentAction:
        return search(QString::fromLatin1(kActions[size_t(index) + 1].searched));
    case 6:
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
        bench::syntheticMediaRows(libraries, o.size > 0 ? o.media / o.size : 0, 1);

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
    for (int index = o.from; index < int(kActions.size()); ++index) {
        const ActionSpec& planned = kActions[size_t(index)];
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
        QFile::remove(prompts->saveTo);
        waitUntilIdle([&] { return w.redrawn(); });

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
        if (!statusSeen.isEmpty())
            std::printf("@status %d %s\n", index, qPrintable(statusSeen.simplified()));
        std::fflush(stdout);
        std::fprintf(stderr, "  %d libraries, %s: %.0f ms, longest stretch %.0f ms\n", o.size, planned.label,
                     figures.wallMs, figures.longestMs);
    }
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

// One run of every action at `size` with `program`, in as many processes as it takes.
QList<Measured> runActions(const QString& program, const Options& o, int size) {
    QList<Measured> results(qsizetype(kActions.size()));
    int from = 0;
    while (from < int(kActions.size())) {
        QStringList args{QStringLiteral("--child"), QStringLiteral("actions"), QStringLiteral("--size"),
                         QString::number(size),     QStringLiteral("--from"),  QString::number(from)};
        args += commonArgs(o);
        const ChildOutput output = runChild(program, args);
        int last = from - 1;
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
                } else {
                    m.state = Measured::State::notrun;
                }
                last = std::max(last, index);
            } else if (f.at(0) == "@status" && f.size() >= 3) {
                const int index = f.at(1).toInt();
                if (index >= 0 && index < results.size())
                    results[index].status = QString::fromUtf8(f.mid(2).join(' '));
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
    return results;
}

// The median of each figure over rounds; a round that did not measure decides the state.
Measured combine(const QList<Measured>& rounds) {
    Measured m;
    std::vector<double> walls, longests, longs, busies;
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
    }
    if (m.state == Measured::State::ok) {
        m.wall = median(walls);
        m.longest = median(longests);
        m.longStretches = int(median(longs));
        m.busy = median(busies);
    }
    return m;
}

QString cell(const Measured& m, int limit, bool withBusy) {
    switch (m.state) {
    case Measured::State::ok:
        return withBusy ? QString::asprintf("%10.1f %10.1f %6d %5.0f%%", m.wall, m.longest, m.longStretches,
                                            m.busy * 100)
                        : QString::asprintf("%10.1f %10.1f %6d", m.wall, m.longest, m.longStretches);
    case Measured::State::timeout:
        return QStringLiteral("did not finish in %1 s").arg(limit).leftJustified(withBusy ? 35 : 28);
    case Measured::State::notrun:
        return QStringLiteral("not run").leftJustified(withBusy ? 35 : 28);
    default:
        return QStringLiteral("failed").leftJustified(withBusy ? 35 : 28);
    }
}

QString verdict(bool met) {
    return met ? QStringLiteral("met") : QStringLiteral("not met");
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
                "main thread's share of the wall time; all in ms\n");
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
            QList<QList<QList<Measured>>> perProgram(programs.size()); // program, round, action
            for (int round = 0; round < o.rounds; ++round) {
                for (qsizetype p = 0; p < programs.size(); ++p) {
                    std::fprintf(stderr, "== actions at %d libraries, %s\n", size,
                                 qPrintable(programs.at(p)));
                    perProgram[p].append(runActions(programs.at(p), o, size));
                }
            }
            std::printf("\n%d libraries on %d drives, %d events and %d projects each, %lld media files:\n",
                        size, driveCount(size), kEvents, kProjects, static_cast<long long>(o.media));
            if (before)
                std::printf("  %-28s | %-28s | %-35s\n", "", "before", "after");
            std::printf("  %-28s %s%10s %10s %6s %6s\n", "action",
                        before ? qPrintable(QStringLiteral("| %1 %2 %3 | ")
                                                .arg(QStringLiteral("wall"), 10)
                                                .arg(QStringLiteral("longest"), 10)
                                                .arg(QStringLiteral(">=50"), 6))
                               : "",
                        "wall", "longest", ">=50", "busy");
            const double target = stretchTarget(size);
            for (size_t a = 0; a < kActions.size(); ++a) {
                QList<Measured> mine;
                for (const QList<Measured>& round : perProgram.last())
                    mine.append(round.at(qsizetype(a)));
                const Measured after = combine(mine);
                QString line = QStringLiteral("  %1 ").arg(QString::fromLatin1(kActions[a].label), -28);
                if (before) {
                    QList<Measured> theirs;
                    for (const QList<Measured>& round : perProgram.first())
                        theirs.append(round.at(qsizetype(a)));
                    line +=
                        QStringLiteral("| ") + cell(combine(theirs), o.limit, false) + QStringLiteral(" | ");
                }
                line += cell(after, o.limit, true);
                if (!after.status.isEmpty())
                    line += QStringLiteral("  status: \u201c") + after.status + QStringLiteral("\u201d");
                std::printf("%s\n", qPrintable(line));
                const QString what = QStringLiteral("  %1 at %2 libraries: ")
                                         .arg(QString::fromLatin1(kActions[a].label))
                                         .arg(size);
                const QString goal = QStringLiteral(" (target: at most %1 ms) ").arg(target);
                if (after.state == Measured::State::ok)
                    goals.append(what + QString::asprintf("%.1f ms longest stretch", after.longest) + goal +
                                 verdict(after.longest <= target));
                else
                    goals.append(what + notMeasured(after) + goal + verdict(false));
            }
        }
    }

    // ---- Start-up
    if (o.parts.contains(QStringLiteral("startup")) && o.startup > 0) {
        const QString dir = o.tree.isEmpty() ? work.path(QStringLiteral("startup"))
                                             : o.tree + QStringLiteral("-startup-%1").arg(o.startup);
        QStringList common = commonArgs(o);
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
                const ChildOutput output = runChild(programs.at(p), args + commonArgs(o));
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
