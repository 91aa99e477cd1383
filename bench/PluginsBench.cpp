// How fast the Plug-ins tab works out what it shows, on a catalogue built in memory: the old
// way (the whole tree made on the main thread at every redraw) and the new one (each library's
// digest worked out once, off the main thread; the tree built on a worker from the digests and
// from the last tree; the main thread only compares listings and takes in the result), side by
// side in one run. Prints its figures; never fails on speed. It fails when a tree is plainly
// wrong (a pack or a library row missing, or the two ways disagree).
//
//   bench_plugins [--libraries N] [--packs N] [--places N] [--rounds N]
//
// Defaults: 2000 listed libraries, each using 12 packs (of a pool of 60, so every pack is
// shared by some 400 libraries) in each of 3 projects, two items per pack; a third of the packs
// are templates that are missing, a third plug-ins found on disk, a third FxPlug plug-ins the
// checker cannot verify. The checker's cache is warm (one build before measuring); median of 5
// rounds after one unmeasured round.
//
// Figures, each against the baseline measured in the same run: a bare pass that visits every
// use of every listed library once.
//   Old: the tree build (PluginTree::build with the checker's answers), the same with the
//   column widths measured as the table asks for them (PluginColumns::widths), and one
//   Catalog::pluginStats pass over all libraries counted on the main thread (the statistics
//   cache emptied, the checker's kept) and from the cache.
//   New, off the main thread: every library's digest (the catalogue's batch after a load or a
//   recheck), the tab's first tree from the digests, and the tree again after one library was
//   read again. On the main thread: a pluginStats pass (a lookup of the digests); telling a
//   redraw with nothing new (a listing of the same records) and one with a library read again;
//   what the first show asks of the main thread besides taking the rows in (the copies handed
//   to the worker, and the column widths from the texts the worker picked).
// Goal: every main-thread figure within a few times the bare pass; the worker's figures
// proportional to what changed.

#include "App/ColumnWidths.h"
#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Paths.h"
#include "Plugins/PackDigest.h"
#include "Plugins/PackHealth.h"
#include "Plugins/PackStats.h"
#include "Plugins/PluginChecker.h"
#include "Plugins/PluginColumns.h"
#include "Plugins/PluginTree.h"
#include "Plugins/PluginTreeBuild.h"
#include "Widgets/UiTextMeasurer.h"
#include "bench/BenchSupport.h"
#include "bench/SyntheticScan.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QSet>
#include <cstdio>
#include <memory>

using namespace pellimor;

namespace {

struct Options {
    int libraries = 2000;
    int packs = 12;
    int places = 3;
    int rounds = 5;
};

constexpr int kPool = 60;

QList<LibraryInfo> syntheticLibraries(const Options& o, const QString& volumes, const QString& installed) {
    QList<LibraryInfo> libraries;
    libraries.reserve(o.libraries);
    for (int l = 0; l < o.libraries; ++l) {
        LibraryInfo library;
        library.name = QStringLiteral("Library %1").arg(l + 1);
        library.volumeName = QStringLiteral("Drive %1").arg(l % 8 + 1);
        library.path = QStringLiteral("%1/%2/%3.fcpbundle").arg(volumes, library.volumeName, library.name);
        EventInfo event;
        event.name = QStringLiteral("Shoot");
        event.plugins = QList<PluginUse>{};
        for (int p = 0; p < o.places; ++p) {
            ProjectInfo project;
            project.name = QStringLiteral("Cut %1").arg(p + 1);
            QList<PluginUse> uses;
            for (int k = 0; k < o.packs; ++k) {
                const int pack = (l + k * 5) % kPool;
                const QString name = QStringLiteral("Pack %1").arg(pack);
                for (int item = 0; item < 2; ++item) {
                    const QString itemName = QStringLiteral("Item %1").arg(item);
                    QString id;
                    switch (pack % 3) {
                    case 0:
                        id = QStringLiteral("~/Titles.localized/%1/%2.moti").arg(name, itemName);
                        break;
                    case 1:
                        id = installed;
                        break;
                    default:
                        id = QStringLiteral("FxPlug:%1-1111-4111-8111-%2")
                                 .arg(pack, 8, 10, QLatin1Char('0'))
                                 .arg(item, 12, 10, QLatin1Char('0'));
                    }
                    uses.append(PluginUse{pack % 3 == 0 ? QStringLiteral("Title") : QStringLiteral("Effect"),
                                          name, itemName, id, 1});
                }
            }
            project.plugins = uses;
            event.projects.append(project);
        }
        library.events.append(event);
        libraries.append(library);
    }
    return libraries;
}

bool parse(const QStringList& arguments, Options& o) {
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size())
            return false;
        bool ok = false;
        const int n = arguments[i + 1].toInt(&ok);
        if (!ok || n < 1)
            return false;
        const QString& name = arguments[i];
        if (name == QLatin1String("--libraries"))
            o.libraries = n;
        else if (name == QLatin1String("--packs"))
            o.packs = std::min(n, kPool);
        else if (name == QLatin1String("--places"))
            o.places = n;
        else if (name == QLatin1String("--rounds"))
            o.rounds = n;
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Text is measured with the fonts a window would use; no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    if (!parse(app.arguments(), o)) {
        std::fprintf(stderr, "usage: bench_plugins [--libraries N] [--packs N] [--places N] [--rounds N]\n");
        return 2;
    }

    bench::ScanSandbox sandbox(QStringLiteral("plugins"));
    if (!sandbox.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, sandbox.path(QString::fromLatin1(name)).toUtf8());
    qputenv("TOVLIN_DATA_DIR", sandbox.path(QStringLiteral("data")).toUtf8());
    ErrorLog::setHeadless(true);

    const QString installed = sandbox.path(QStringLiteral("Plug-ins/Here.bundle"));
    QDir().mkpath(installed);
    const QList<LibraryInfo> libraries =
        syntheticLibraries(o, sandbox.path(QStringLiteral("volumes")), installed);
    auto catalog = std::make_unique<Catalog>(Catalog::Options{Paths::dataFolder()});
    catalog->openAndWait();
    // The old way first: counts made on the main thread when asked.
    Catalog::PluginCounter onTheMainThread = PackStats::counter();
    onTheMainThread.work = nullptr;
    catalog->setPluginCounter(onTheMainThread);
    catalog->seed({.libraries = libraries});
    catalog->recordMounted();

    const PluginTree::Inputs in{libraries, SearchQuery(), false, PluginSort()};
    const auto online = [&](const LibraryInfo& library) { return catalog->isOnline(library); };
    // Warm the checker's cache, and check the tree.
    const QList<PNode> tree = PluginTree::build(in, packHealth, online);
    qint64 libraryRows = 0;
    for (const PNode& pack : tree)
        libraryRows += pack.kids.size();
    const qint64 expectedRows = qint64(o.libraries) * o.packs;
    QSet<QString> packKeys;
    for (const LibraryInfo& library : libraries) {
        for (const ProjectInfo& project : library.events.first().projects) {
            for (const PluginUse& use : *project.plugins)
                packKeys.insert(use.kind + QLatin1Char('|') + use.pack);
        }
    }
    if (tree.size() != packKeys.size() || libraryRows != expectedRows) {
        std::fprintf(stderr, "wrong tree: %lld packs and %lld library rows (expected %lld library rows)\n",
                     static_cast<long long>(tree.size()), static_cast<long long>(libraryRows),
                     static_cast<long long>(expectedRows));
        return 1;
    }
    std::printf("catalogue: %d libraries × %d packs × %d places; %lld pack rows, %lld library rows\n",
                o.libraries, o.packs, o.places, static_cast<long long>(tree.size()),
                static_cast<long long>(libraryRows));

    // The baseline: every use of every listed library visited once.
    qint64 sink = 0;
    const double bare = bench::measure(o.rounds, [&] {
        for (const LibraryInfo& library : libraries) {
            for (const EventInfo& event : library.events) {
                for (const PluginUse& use : event.plugins.value_or(QList<PluginUse>{}))
                    sink += use.count + use.id.size();
                for (const ProjectInfo& project : event.projects) {
                    if (!project.plugins)
                        continue;
                    for (const PluginUse& use : *project.plugins)
                        sink += use.count + use.id.size();
                }
            }
        }
    });

    const double build =
        bench::measure(o.rounds, [&] { sink += PluginTree::build(in, packHealth, online).size(); });
    const UiTextMeasurer measurer;
    double widthsOnly = 0;
    const double withWidths = bench::measureTimed(o.rounds, [&] {
        const bench::Clock::time_point start = bench::Clock::now();
        const QList<PNode> rows = PluginTree::build(in, packHealth, online);
        const bench::Clock::time_point built = bench::Clock::now();
        sink += PluginColumns::widths(rows, ColumnWidths(1.0, measurer)).size();
        const bench::Clock::time_point end = bench::Clock::now();
        widthsOnly = std::chrono::duration<double, std::milli>(end - built).count();
        return std::chrono::duration<double, std::milli>(end - start).count();
    });
    const double counted = bench::measureTimed(o.rounds, [&] {
        catalog->pluginStatsCache().clear();
        return bench::millisecondsOf([&] {
            for (const LibraryInfo& library : libraries)
                sink += catalog->pluginStats(library).packs;
        });
    });
    const double cached = bench::measure(o.rounds, [&] {
        for (const LibraryInfo& library : libraries)
            sink += catalog->pluginStats(library).packs;
    });

    // ---- The new way ----------------------------------------------------------------------
    quint64 answers = catalog->pluginAnswers();
    QHash<QString, Catalog::PluginDigestPtr> digests;
    const double digesting = bench::measure(o.rounds, [&] {
        const std::shared_ptr<Catalog::PluginWork> work = PackDigests::work(answers);
        digests.clear();
        for (const LibraryInfo& library : libraries)
            digests.insert(library.path, work->digest(library));
    });
    catalog->setPluginCounter(PackStats::counter());
    catalog->recheckPlugins();
    // The catalogue's own batch, as after a load: waited for, then every count is a lookup.
    while (catalog->isWorkingOutPlugins())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    answers = catalog->pluginAnswers();
    const double looked = bench::measure(o.rounds, [&] {
        for (const LibraryInfo& library : libraries)
            sink += catalog->pluginStats(library).packs;
    });

    const auto request = [&](const QList<LibraryInfo>& listed,
                             const std::shared_ptr<const PluginTreeBuild::State>& previous) {
        PluginTreeBuild::Request r;
        r.libraries = listed;
        r.digests = catalog->pluginDigests();
        r.answers = catalog->pluginAnswers();
        r.work = PackDigests::work(r.answers);
        r.mounted = catalog->mounted();
        r.online = [mounted = r.mounted](const LibraryInfo& library) {
            return Catalog::isOnline(library, mounted);
        };
        r.catalogue = catalog->libraries();
        r.previous = previous;
        return r;
    };
    PluginTreeBuild::Result first;
    const double firstBuild =
        bench::measure(o.rounds, [&] { first = PluginTreeBuild::build(request(libraries, nullptr)); });
    // The new way gives the old way's tree.
    const QList<PNode> reference = PluginTree::build(in, packHealth, online);
    if (first.waiting || !(first.rows == reference)) {
        std::fprintf(stderr, "the tree built from the digests differs from the one built from scratch\n");
        return 1;
    }
    const double firstMain = bench::measure(o.rounds, [&] {
        const PluginTreeBuild::Request r = request(libraries, first.state);
        sink += r.libraries.size();
        sink += qint64(PluginColumns::widths(first.texts, ColumnWidths(1.0, measurer)).size());
    });

    // The window hands over a listing of its own at every redraw: the same records, a new list.
    const QList<LibraryInfo> sameAgain(libraries.cbegin(), libraries.cend());
    const double unchanged =
        bench::measure(o.rounds, [&] { sink += PluginTreeBuild::sameListing(sameAgain, libraries); });

    // One library in the middle read again: its counts changed.
    QList<LibraryInfo> changed = libraries;
    LibraryInfo& reread = changed[changed.size() / 2];
    (*reread.events.first().projects.first().plugins)[0].count += 1;
    const double changeSeen =
        bench::measure(o.rounds, [&] { sink += PluginTreeBuild::sameListing(changed, libraries); });
    PluginTreeBuild::Result after;
    const double oneDigest = bench::measure(o.rounds, [&] {
        const std::shared_ptr<Catalog::PluginWork> work = PackDigests::work(answers);
        sink += work->digest(reread)->stats.packs;
    });
    const double oneChange =
        bench::measure(o.rounds, [&] { after = PluginTreeBuild::build(request(changed, first.state)); });
    const PluginTree::Inputs changedIn{changed, SearchQuery(), false, PluginSort()};
    if (!(after.rows == PluginTree::build(changedIn, packHealth, online))) {
        std::fprintf(stderr, "the tree built after a change differs from the one built from scratch\n");
        return 1;
    }
    const double oldChange =
        bench::measure(o.rounds, [&] { sink += PluginTree::build(changedIn, packHealth, online).size(); });
    qsizetype touched = 0;
    for (const PluginTreeBuild::Change& change : after.changes)
        touched += 1 + after.rows[change.top].kids.size();

    const auto line = [&](const char* label, double ms, const char* goal) {
        std::printf("%-58s %9.2f ms  %7.2f× the bare pass%s\n", label, ms, bare > 0 ? ms / bare : 0.0, goal);
    };
    std::printf("%-58s %9.2f ms\n", "bare pass over every use", bare);
    std::printf("-- old: on the main thread at every redraw --\n");
    line("tree build (warm checker)", build, "");
    line("tree build with column widths", withWidths, "");
    std::printf("%-58s %9.2f ms  (the last round)\n", "  of which the column widths", widthsOnly);
    line("pluginStats pass, counted afresh", counted, "");
    line("pluginStats pass, from the cache", cached, "");
    line("one library read again: the tree built afresh", oldChange, "");
    std::printf("-- new: off the main thread --\n");
    line("every library's digest (after a load or a recheck)", digesting, "");
    line("tab first shown: tree from the digests", firstBuild, "");
    line("one library read again: its digest", oneDigest, "");
    line("one library read again: the tree from the last one", oneChange, "");
    std::printf("%-58s %9lld rows of %lld (%d pack rows changed, step %s)\n", "  rows the table is told of",
                static_cast<long long>(touched), static_cast<long long>(libraryRows + tree.size()),
                int(after.changes.size()),
                after.step == PluginTreeBuild::Step::ranges  ? "ranges"
                : after.step == PluginTreeBuild::Step::reset ? "reset"
                                                             : "none");
    std::printf("-- new: on the main thread --\n");
    line("pluginStats pass, a lookup of the digests", looked, "");
    line("tab first shown: copies for the worker, column widths", firstMain, "");
    line("redraw with nothing new: listings compared", unchanged, "");
    line("one library read again: listings compared", changeSeen, "");
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
