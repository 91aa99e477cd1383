#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Reader/LibraryReader.h"
#include "Manual/Render/ManualSelfTests.h"
#include "Platform/Paths.h"
#include "Platform/ProblemReporter.h"
#include "Shell/CommandLine.h"
#include "Shell/DisplayCheck.h"
#include "Shell/QuitSignals.h"
#include "Shell/SingleInstance.h"
#include "Shell/Views/OneInstance.h"
#include "Shell/Views/PellimorApp.h"
#include "Support/MallocTuning.h"
#include "Widgets/Icons.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// The windowed program has put on the disk all it must keep: what it still holds in memory
// goes with the process, without being freed piece by piece.
bool g_endWithoutFreeing = false;

int run(int argc, char** argv) {
    pellimor::MallocTuning::apply();

    // Switches run before any application object exists, so they need no display; a switch
    // whose engine needs an event loop makes its own core application.
    // "--selftest-manual" lays the manual's page out with Qt Gui, which the shell's engine does
    // not link, so its row joins the table here.
    const QStringList arguments = pellimor::CommandLine::arguments(argc, argv);
    QList<pellimor::CommandLine::Switch> program = pellimor::CommandLine::switches();
    program.append({QStringLiteral("--selftest-manual"),
                    2,
                    [](const QStringList&, const pellimor::CommandLine::Print& print) {
                        return pellimor::ManualSelfTests::run(print);
                    },
                    {},
                    QStringLiteral("self-test of the manual's page")});
    const QList<pellimor::CommandLine::Switch> switches = pellimor::CommandLine::withHelp(program);

    // Decided once, before anything could log: a self-test or diagnostic prints and exits and
    // leaves the user's error log alone, while a windowed session keeps it, whatever its
    // arguments. What the platform layer meets on its own (a setting that could not be saved)
    // goes to the error log; a headless run sends it to standard error instead.
    const bool headless = pellimor::CommandLine::runsWithoutWindow(arguments, switches);
    pellimor::ErrorLog::setHeadless(headless);
    if (!headless)
        pellimor::platform::ProblemReporter::install(pellimor::ErrorLog::logProblem);
    // Before anything starts SQLite, or the setting would not take.
    pellimor::LibraryReader::prepareDatabaseEngine();

    if (const std::optional<int> status =
            pellimor::CommandLine::dispatch(arguments, switches, pellimor::CommandLine::standardOutput()))
        return *status;

    // One windowed process per data folder, decided before anything loads the catalogue: a
    // later start hands its arguments to the running one and ends (needing no display). The
    // lock is held until run() returns, after the catalogue has made its last writes.
    if (const std::optional<QString> why = pellimor::CommandLine::unusableScanPath(argc, argv)) {
        std::fprintf(stderr, "%s\n", why->toUtf8().constData());
        return 2;
    }
    const QString dataFolder = pellimor::Paths::dataFolder();
    const pellimor::SingleInstance::Request request{arguments, QDir::currentPath()};
    const pellimor::SingleInstance::Notice notice = [](const QString& line) {
        pellimor::OneInstance::tell(pellimor::SingleInstance::Ending{0, true, line});
    };
    pellimor::SingleInstance::Claim claim =
        pellimor::SingleInstance::claim(dataFolder, request, {}, {}, notice);
    const std::optional<QString> noDisplay = pellimor::DisplayCheck::missingDisplay(argc, argv);
    // A lock written on another computer is the user's to judge, in the window; without one
    // it is only named.
    if (claim.kind != pellimor::SingleInstance::Claim::Kind::foreign || noDisplay) {
        if (const std::optional<pellimor::SingleInstance::Ending> ending =
                pellimor::SingleInstance::ending(claim, dataFolder)) {
            pellimor::OneInstance::tell(*ending);
            return ending->status;
        }
    }
    // Held: a quitting signal now lets it go, as a quit does.
    if (claim.kind == pellimor::SingleInstance::Claim::Kind::holder)
        pellimor::QuitSignals::catchSignals();

    if (noDisplay) {
        std::fprintf(stderr, "%s\n",
                     pellimor::DisplayCheck::virtualDisplayAdvice(*noDisplay).toLocal8Bit().constData());
        return 1;
    }

    // The windowed program: the application object owns the catalogue and the windows.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovlin"));
    // The installed desktop entry and icon, so the desktop groups the window under them.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.tovlin.Tovlin"));
    QApplication::setWindowIcon(pellimor::Icons::applicationIcon());
    int status = 1;
    std::optional<pellimor::SingleInstance::Claim> held =
        pellimor::OneInstance::claimAsking(std::move(claim), dataFolder, request, notice, status);
    if (!held)
        return status;
    pellimor::QuitSignals::catchSignals();

    std::unique_ptr<pellimor::PellimorApp> app;
    pellimor::QuitSignals::follow(
        [&app] {
            if (app)
                app->quit();
        },
        &application);
    pellimor::OneInstance::Handover handover(*held);
    app = std::make_unique<pellimor::PellimorApp>(arguments);
    app->showMainWindow();
    handover.serveFrom(*app);
    status = QApplication::exec();
    // Quit: the windows are closed. What must reach the disk does so now; the catalogue, the
    // windows and the search corpus are left standing (prepareToEnd), and so are the statics,
    // since the process ends without returning (main). Then, as the scope ends, the socket and
    // the lock are let go, and the application object waits for the work that still runs on
    // the pool (a clean-up or a relink the user started finishes as before) and hands the
    // clipboard to the desktop.
    app->prepareToEnd();
    (void)app.release();
    g_endWithoutFreeing = true;
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    pellimor::QuitSignals::endAsSignalled();
    if (g_endWithoutFreeing) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
