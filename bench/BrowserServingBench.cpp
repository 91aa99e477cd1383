// How long the browser's table takes on the main thread to be given a layout of millions of rows,
// as a search that finds every event shows them. Prints its figures; never fails on speed.
//
//   bench_browser_serving [--rows N[,N...]] [--rounds N]
//
// Defaults: layouts of 1,000,000, 3,000,000 and 7,000,000 rows (the last is what "keyword 3"
// shows at 50,000 libraries in the window benchmark), median of 3 rounds after one unmeasured
// round. Each row is the one library row of a one-library layout: only the rows the table
// draws are made, so what is measured is the model giving the table its rows and the table
// keeping its record of them, not the layout.
//
// The table is set up as the browser sets up its own (one row height, no row header shown) and
// shown on the screen the platform gives (offscreen is enough). Before each round the memory the
// last round freed is handed back to the system, as the window does after a large drop, so the
// table's record of rows is made in fresh memory, as in the window.
//
// Figures per size: the wall time from the layout given until every row is served and drawn;
// the main thread's own time in that span (its deliveries); the longest stretch away from the
// event loop; and how many steps the rows came in. The baseline, measured in the same run: the
// same rows given in one step, the least the table's record of them costs, held in one stretch.

#include "Browser/BrowserBuild.h"
#include "Browser/BrowserLayout.h"
#include "Browser/TreeFacts.h"
#include "Browser/Views/BrowserModel.h"
#include "bench/BenchSupport.h"
#include "bench/MainThreadStretches.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace pellimor;

namespace {

// A layout of `rows` rows, each the row of its one library.
std::shared_ptr<const BrowserBuild::Shown> shownOf(qsizetype rows) {
    auto shown = std::make_shared<BrowserBuild::Shown>();
    LibraryInfo library;
    library.path = QStringLiteral("/Volumes/Media/Serving.fcpbundle");
    library.name = QStringLiteral("Serving");
    shown->inputs.libraries.append(library);
    // The catalogue's answers, taken from none: the one library is given as online.
    TreeFacts queries;
    BrowserLayout::Layout layout = *BrowserLayout::make(shown->inputs, queries, {true});
    const BrowserLayout::Slot one = layout.slots.at(0);
    layout.slots.assign(size_t(rows), one);
    shown->layout = std::make_shared<const BrowserLayout::Layout>(std::move(layout));
    return shown;
}

struct Round {
    double wall = 0;
    double busy = 0;
    double longest = 0;
    qsizetype steps = 0;
};

// `oneStep`: every row in the first step.
Round serve(const std::shared_ptr<const BrowserBuild::Shown>& shown, bool oneStep) {
    using Stretches = bench::MainThreadStretches;
    auto& app = bench::StretchRecordingApplication::instance();
    QTableView view;
    auto* model = new BrowserModel(&view);
    if (oneStep)
        model->setServingStep(shown->layout->size());
    view.setModel(model);
    QHeaderView* header = view.verticalHeader();
    header->hide();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultSectionSize(22);
    view.resize(1200, 800);
    view.show();
    QCoreApplication::processEvents();
    MemoryRelease::releaseFreed();

    qsizetype steps = 1; // the reset, then each insertion
    QObject::connect(model, &QAbstractItemModel::rowsInserted, model, [&steps] { ++steps; });
    const Stretches::Clock::time_point start = Stretches::Clock::now();
    app.stretches().begin(start);
    model->show(shown, {});
    while (model->serving())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The last step's layout and drawing.
    QCoreApplication::processEvents();
    const Stretches::Figures figures = app.stretches().end(app.lastDeliveryEnd());
    return {figures.wallMs, figures.busyMs, figures.longestMs, steps};
}

} // namespace

int main(int argc, char** argv) {
    bench::StretchRecordingApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QList<qint64> sizes{1'000'000, 3'000'000, 7'000'000};
    int rounds = 3;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString value = args.value(i + 1);
        bool ok = i + 1 < args.size();
        if (args.at(i) == QLatin1String("--rows")) {
            sizes.clear();
            for (const QString& one : value.split(u','))
                sizes.append(ok ? one.toLongLong(&ok) : 0);
            ok = ok && std::all_of(sizes.cbegin(), sizes.cend(), [](qint64 n) { return n > 0; });
        } else if (args.at(i) == QLatin1String("--rounds")) {
            rounds = ok ? value.toInt(&ok) : 0;
            ok = ok && rounds > 0;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "usage: bench_browser_serving [--rows N[,N...]] [--rounds N]\n");
            return 2;
        }
        ++i;
    }

    std::printf("rows served to the browser's table, median of %d rounds (ms); at once: the same rows in "
                "one step\n",
                rounds);
    std::printf("%10s | %9s %9s %9s %6s | %9s %9s | %s\n", "rows", "wall", "busy", "longest", "steps",
                "at once", "longest", "busy / at once");
    for (const qint64 size : sizes) {
        const std::shared_ptr<const BrowserBuild::Shown> shown = shownOf(qsizetype(size));
        // Unmeasured: the fonts, the style and the first allocations.
        serve(shown, false);
        serve(shown, true);
        std::vector<double> wall, busy, longest, onceBusy, onceLongest;
        qsizetype steps = 0;
        // The two ways take turns, so that a change in the machine meets both.
        for (int r = 0; r < rounds; ++r) {
            const Round round = serve(shown, false);
            wall.push_back(round.wall);
            busy.push_back(round.busy);
            longest.push_back(round.longest);
            steps = round.steps;
            const Round once = serve(shown, true);
            onceBusy.push_back(once.busy);
            onceLongest.push_back(once.longest);
        }
        std::printf("%10lld | %9.1f %9.1f %9.1f %6lld | %9.1f %9.1f | %.2f\n", static_cast<long long>(size),
                    bench::median(wall), bench::median(busy), bench::median(longest),
                    static_cast<long long>(steps), bench::median(onceBusy), bench::median(onceLongest),
                    bench::median(busy) / std::max(0.001, bench::median(onceBusy)));
    }
    return 0;
}
