// What drawing the main window's four tables costs its main thread: the old way, where every
// drawing built, sorted and measured all the rows and made all their cells on the main thread
// and reset the model with them, against the way the window draws them now (MainTablePages):
// a request taken on the main thread, the rows built, sorted and measured on a worker, and the
// result applied on the main thread in one step. Side by side in the same run. Prints its
// figures; never fails on speed. It fails when a table is plainly wrong: rows missing, a width
// estimate without its name column, or the two ways disagreeing on the rows or the file.
//
//   bench_main_tables [--libraries N] [--media N] [--rounds N]
//
// Defaults: 2000 libraries of 20 events and 10 projects each (bench/SyntheticCatalogue.h), on
// drives mounted in a temporary volumes root, and a media list of 5000 entries that all match
// the search "mov"; median of 5 rounds after one unmeasured round. Offscreen, with a
// QApplication, so the widths are measured with the real fonts.
//
// For each table: its first drawing (sorted as the window starts); a sort by its first column;
// and, while a scan runs, a drawing after one library changed. Then Export CSV of the Projects
// table as shown. Figures: the old way's main thread; the new way's two stretches on the main
// thread (the request, and the result's application) and its worker.

#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Paths.h"
#include "Shell/WindowState.h"
#include "Shell/WindowTableSource.h"
#include "Sidebar/SidebarFilter.h"
#include "Support/AtomicFile.h"
#include "Support/WorkPool.h"
#include "Tables/CSVExport.h"
#include "Tables/MainTableWidths.h"
#include "Tables/MainTables.h"
#include "Tables/TableRows.h"
#include "Tables/Views/MainTablePages.h"
#include "Tables/Views/RowTableModel.h"
#include "Widgets/UiTextMeasurer.h"
#include "bench/BenchSupport.h"
#include "bench/SyntheticCatalogue.h"
#include "bench/SyntheticScan.h"

#include <QApplication>
#include <QDir>
#include <QThreadPool>
#include <QWidget>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>

using namespace pellimor;

namespace {

// The new way's three parts of one drawing.
struct Parts {
    double request = 0;
    double worker = 0;
    double apply = 0;
};

struct Figure {
    QString label;
    qint64 rows = 0;
    double oldMain = 0;
    double request = 0; // the new way's main thread, before the worker
    double apply = 0;   // and after it
    double worker = 0;
};

// The medians of the new way's rounds.
struct Rounds {
    std::vector<double> request, apply, worker;

    void add(const Parts& p) {
        request.push_back(p.request);
        apply.push_back(p.apply);
        worker.push_back(p.worker);
    }
    void into(Figure& f) const {
        f.request = bench::median(request);
        f.apply = bench::median(apply);
        f.worker = bench::median(worker);
    }
};

// Runs what the pages hand to a worker here, when told, so that its time is its own.
struct HeldJobs {
    std::deque<std::function<void()>> jobs;

    MainTablePages::Runner runner() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    double runAll() {
        double ms = 0;
        while (!jobs.empty()) {
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            ms += bench::millisecondsOf(job);
        }
        return ms;
    }
};

double deliver() {
    return bench::millisecondsOf([] { QCoreApplication::sendPostedEvents(); });
}

// The old drawing of one table: rows, every cell, a model reset, the widths; main thread.
qint64 oldDrawing(Mode mode, Catalog& catalog, const WindowState& state, const QList<LibraryInfo>& visible,
                  RowTableModel& model, const TextMeasurer& measurer) {
    const TableRows::RowInputs in{visible, SearchQuery(state.appliedSearch), state.searchResult,
                                  QStringLiteral("modified")};
    const QString installed = catalog.installedFCP().value_or(QString());
    MainTables::Table table;
    QHash<QString, double> widths;
    switch (mode) {
    case Mode::libraries: {
        const QList<LibraryRow> rows = TableRows::libraryRows(catalog, in, state.librarySort);
        table = MainTables::libraries(rows, in.dateMode, installed);
        widths = MainTableWidths::libraryWidths(rows, installed, measurer);
        break;
    }
    case Mode::events: {
        const QList<EventRow> rows = TableRows::eventRows(catalog, in, state.eventSort);
        table = MainTables::events(rows, in.dateMode);
        widths = MainTableWidths::eventWidths(rows, measurer);
        break;
    }
    case Mode::projects: {
        const QList<ProjectRow> rows = TableRows::projectRows(catalog, in, state.projectSort);
        table = MainTables::projects(rows, in.dateMode);
        widths = MainTableWidths::projectWidths(rows, measurer);
        break;
    }
    default: {
        const QList<MediaRow> rows = TableRows::mediaRows(catalog, in, state.mediaSort);
        table = MainTables::media(rows);
        widths = MainTableWidths::mediaWidths(rows, measurer);
        break;
    }
    }
    // The old model reset on anything but the same rows in the same order.
    model.replace({}, {});
    model.replace(std::move(table.columns), std::move(table.rows));
    return model.rowCount();
}

QString modeName(Mode mode) {
    return mode == Mode::media ? QStringLiteral("Media Files") : rawValue(mode);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int libraryCount = 2000;
    int mediaCount = 5000;
    int rounds = 5;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); i += 2) {
        bool ok = i + 1 < args.size();
        const int value = ok ? args.at(i + 1).toInt(&ok) : 0;
        if (ok && value > 0 && args.at(i) == QLatin1String("--libraries"))
            libraryCount = value;
        else if (ok && value > 0 && args.at(i) == QLatin1String("--media"))
            mediaCount = value;
        else if (ok && value > 0 && args.at(i) == QLatin1String("--rounds"))
            rounds = value;
        else {
            std::fprintf(stderr, "usage: bench_main_tables [--libraries N] [--media N] [--rounds N]\n");
            return 2;
        }
    }

    // Everything the catalogue touches lives in a temporary folder.
    bench::ScanSandbox sandbox(QStringLiteral("main-tables"));
    if (!sandbox.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, sandbox.path(QString::fromLatin1(name)).toUtf8());
    qputenv("TOVLIN_DATA_DIR", sandbox.path(QStringLiteral("data")).toUtf8());
    ErrorLog::setHeadless(true);

    QList<LibraryInfo> libraries = bench::syntheticLibraries({libraryCount, 20, 10});
    const QString volumes = sandbox.path(QStringLiteral("volumes"));
    for (LibraryInfo& library : libraries) {
        library.path = volumes + library.path.mid(QStringLiteral("/Volumes").size());
        QDir().mkpath(library.path);
    }
    QList<Catalog::MediaEntry2> media;
    media.reserve(mediaCount);
    for (int i = 0; i < mediaCount; ++i) {
        const LibraryInfo& library = libraries.at(i % libraries.size());
        media.append({library.path, bench::syntheticMedia(i % libraries.size(), 1).first()});
        media.last().entry.name = QStringLiteral("A%1_C%2.mov").arg(i % 1000, 3, 10, QLatin1Char('0')).arg(i);
    }
    auto catalog = std::make_unique<Catalog>(Catalog::Options{Paths::dataFolder()});
    catalog->openAndWait();
    catalog->seed({.libraries = libraries});
    catalog->seed({.media = media});
    catalog->recordMounted();
    const UiTextMeasurer measurer;
    const QString csvFolder = sandbox.path(QStringLiteral("csv"));
    QDir().mkpath(csvFolder);

    std::printf("catalogue: %d libraries; a media list of %d entries matching \"mov\"\n", libraryCount,
                mediaCount);
    std::printf("median of %d rounds after one unmeasured round; times in ms\n\n", rounds);

    bool wrong = false;
    const auto check = [&](bool ok, const QString& what) {
        if (!ok) {
            std::fprintf(stderr, "wrong: %s\n", qPrintable(what));
            wrong = true;
        }
    };
    QList<Figure> figures;
    QWidget parent;

    for (const Mode mode : MainTablePages::modes()) {
        WindowState state;
        if (mode == Mode::media) {
            state.appliedSearch = QStringLiteral("mov");
            state.search = state.appliedSearch;
        }
        QList<LibraryInfo> visible = SidebarFilter::visibleLibraries(*catalog, state.sidebar);
        RowTableModel oldModel;
        HeldJobs held;
        const QString name = modeName(mode);

        // The first drawing: a fresh table each round.
        {
            Figure f{name + QStringLiteral(" table, first drawing")};
            Rounds measured;
            const auto round = [&] {
                WindowTableSource source(*catalog, state);
                MainTablePages pages(*catalog, source, &parent);
                pages.setRunner(held.runner());
                Parts p;
                p.request = bench::millisecondsOf([&] { pages.refresh(mode, visible); });
                p.worker = held.runAll();
                p.apply = deliver();
                f.rows = pages.model(mode)->rowCount();
                return p;
            };
            round();
            for (int r = 0; r < rounds; ++r) {
                const Parts p = round();
                measured.add(p);
            }
            measured.into(f);
            f.oldMain = bench::measure(
                rounds, [&] { oldDrawing(mode, *catalog, state, visible, oldModel, measurer); });
            check(oldModel.rowCount() == f.rows, name + QStringLiteral(": the two ways differ in rows"));
            check(f.rows > 0, name + QStringLiteral(": no rows"));
            figures.append(f);
        }

        WindowTableSource source(*catalog, state);
        MainTablePages pages(*catalog, source, &parent);
        pages.setRunner(held.runner());
        pages.refresh(mode, visible);
        held.runAll();
        deliver();
        check(!pages.widths(mode).isEmpty(), name + QStringLiteral(": no widths"));

        // A sort by the first column (a name), one way and then the other.
        {
            Figure f{name + QStringLiteral(" table, sort by name")};
            bool ascending = true;
            const auto sortByName = [&] {
                switch (mode) {
                case Mode::libraries:
                    state.librarySort = {{LibraryField::name, ascending}};
                    break;
                case Mode::events:
                    state.eventSort = {{EventField::event, ascending}};
                    break;
                case Mode::projects:
                    state.projectSort = {{ProjectField::project, ascending}};
                    break;
                default:
                    state.mediaSort = {{MediaField::file, ascending}};
                    break;
                }
                ascending = !ascending;
            };
            Rounds measured;
            for (int r = 0; r <= rounds; ++r) {
                sortByName();
                Parts p;
                p.request = bench::millisecondsOf([&] { pages.refresh(mode, visible); });
                p.worker = held.runAll();
                p.apply = deliver();
                if (r == 0)
                    continue;
                measured.add(p);
            }
            f.rows = pages.model(mode)->rowCount();
            measured.into(f);
            f.oldMain = bench::measure(rounds, [&] {
                sortByName();
                oldDrawing(mode, *catalog, state, visible, oldModel, measurer);
            });
            // Both ways once more, the same way round.
            ascending = true;
            sortByName();
            pages.refresh(mode, visible);
            held.runAll();
            deliver();
            oldDrawing(mode, *catalog, state, visible, oldModel, measurer);
            QStringList shownIds, oldIds;
            for (const ShownRow& row : pages.model(mode)->rows())
                shownIds.append(row.id);
            for (const ShownRow& row : oldModel.rows())
                oldIds.append(row.id);
            check(shownIds == oldIds, name + QStringLiteral(": the two ways sort differently"));
            figures.append(f);
        }

        // While a scan runs, one library's events grew by a byte each.
        {
            Figure f{name + QStringLiteral(" table, scan changed a library")};
            catalog->seed({.scanning = true});
            Rounds measured;
            QList<LibraryInfo> changed = catalog->libraries();
            const qsizetype target = changed.size() / 2;
            for (int r = 0; r <= rounds; ++r) {
                for (EventInfo& event : changed[target].events)
                    event.originalSize += 1;
                catalog->seed({.libraries = changed});
                visible = SidebarFilter::visibleLibraries(*catalog, state.sidebar);
                Parts p;
                p.request = bench::millisecondsOf([&] { pages.refresh(mode, visible); });
                p.worker = held.runAll();
                p.apply = deliver();
                if (r == 0)
                    continue;
                measured.add(p);
            }
            f.rows = pages.model(mode)->rowCount();
            measured.into(f);
            f.oldMain = bench::measure(
                rounds, [&] { oldDrawing(mode, *catalog, state, visible, oldModel, measurer); });
            // A new catalogue reads the media lists again: the bench's own list goes back.
            catalog->seed({.libraries = libraries, .media = media, .scanning = false});
            visible = SidebarFilter::visibleLibraries(*catalog, state.sidebar);
            figures.append(f);
        }

        // Export CSV of the Projects table as shown.
        if (mode == Mode::projects) {
            pages.refresh(mode, visible);
            held.runAll();
            deliver();
            Figure f{QStringLiteral("Export CSV of the Projects table")};
            const QString oldPath = QDir(csvFolder).filePath(QStringLiteral("old.csv"));
            const QString newPath = QDir(csvFolder).filePath(QStringLiteral("new.csv"));
            f.oldMain = bench::measure(rounds, [&] {
                const TableRows::RowInputs in{visible, SearchQuery(), SearchResult(),
                                              QStringLiteral("modified")};
                const Result<void> written = AtomicFile::write(
                    oldPath, CSVExport::projects(TableRows::projectRows(*catalog, in, state.projectSort)));
                check(written.ok(), QStringLiteral("the old export failed"));
            });
            Rounds measured;
            for (int r = 0; r <= rounds; ++r) {
                Parts p;
                p.request = bench::millisecondsOf([&] { pages.exportCSV(Mode::projects, newPath); });
                p.worker = held.runAll();
                p.apply = deliver();
                if (r == 0)
                    continue;
                measured.add(p);
            }
            f.rows = pages.model(mode)->rowCount();
            measured.into(f);
            check(bench::readFile(oldPath) == bench::readFile(newPath),
                  QStringLiteral("the two exports wrote different files"));
            figures.append(f);
        }
    }
    workPool()->waitForDone();

    std::printf("%-44s %8s %10s %10s %10s %10s %10s\n", "", "rows", "old main", "request", "apply", "worker",
                "longest/old");
    for (const Figure& f : figures)
        std::printf("%-44s %8lld %10.2f %10.2f %10.2f %10.2f %9.3fx\n", qPrintable(f.label),
                    static_cast<long long>(f.rows), f.oldMain, f.request, f.apply, f.worker,
                    f.oldMain > 0 ? std::max(f.request, f.apply) / f.oldMain : 0.0);
    std::printf(
        "\nold main: every row built, sorted, measured and made into cells on the main thread, and the "
        "model reset, in one stretch;\nrequest, apply: the new way's two stretches on the main thread, "
        "before and after the worker's build (a small table is drawn whole in the first);\n"
        "goal: the new way's longer stretch at most 50 ms at 2000 libraries, 100 ms at 20000\n");
    return wrong ? 1 : 0;
}
