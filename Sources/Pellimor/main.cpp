#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Reader/LibraryReader.h"
#include "Manual/Render/ManualSelfTests.h"
#include "Platform/Paths.h"
#include "Platform/ProblemReporter.h"
#include "Platform/Services.h"
#include "Shell/CommandLine.h"
#include "Shell/SingleInstance.h"
#include "Shell/Views/OneInstance.h"
#include "Shell/Views/PellimorApp.h"
#include "Support/MallocTuning.h"
#include "Widgets/DialogPrompts.h"
#include "Widgets/Icons.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// A platform plug-in named by the user (QT_QPA_PLATFORM, or Qt's own "-platform" switch) is
// the user's choice: offscreen and the like need no display, and Qt reports on the others.
bool platformChosen(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

// The X server accepts us, authorisation included: the same connection Qt's plug-in makes.
bool xDisplayOpens(const QByteArray& name) {
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
}

// A Wayland compositor listens on its socket (a name is relative to XDG_RUNTIME_DIR).
bool waylandDisplayOpens(const QByteArray& name) {
    QByteArray path = name;
    if (!path.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return false;
    const bool opened =
        ::connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(socketFd);
    return opened;
}

// Why no window can be shown, or nothing when one can. Decided before the application object
// exists, whose platform plug-in would otherwise abort the program on a missing display.
std::optional<QString> missingDisplay(int argc, char** argv) {
    if (platformChosen(argc, argv))
        return std::nullopt;
    const QByteArray x = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (x.isEmpty() && wayland.isEmpty())
        return QStringLiteral("none is set (neither DISPLAY nor WAYLAND_DISPLAY)");
    if ((!x.isEmpty() && xDisplayOpens(x)) || (!wayland.isEmpty() && waylandDisplayOpens(wayland)))
        return std::nullopt;
    QStringList tried;
    if (!x.isEmpty())
        tried.append(QStringLiteral("DISPLAY=") + QString::fromLocal8Bit(x));
    if (!wayland.isEmpty())
        tried.append(QStringLiteral("WAYLAND_DISPLAY=") + QString::fromLocal8Bit(wayland));
    return tried.size() == 1 ? QString(tried.front() + QStringLiteral(" cannot be opened"))
                             : QStringLiteral("neither ") + tried.join(QStringLiteral(" nor ")) +
                                   QStringLiteral(" can be opened");
}

// "Tovlin 1.0.0 (1)": the version with the build number beside it, as the About window shows,
// read from the program's information list like every other place that names the version.
QString versionLine() {
    const std::shared_ptr<pellimor::platform::MainBundle> bundle = pellimor::platform::services().bundle;
    const QVariantMap info = bundle ? bundle->infoDictionary() : QVariantMap();
    const QString build = info.value(QStringLiteral("CFBundleVersion")).toString();
    return QStringLiteral("Tovlin ") + info.value(QStringLiteral("CFBundleShortVersionString")).toString() +
           (build.isEmpty() ? QString() : QStringLiteral(" (") + build + QStringLiteral(")"));
}

// One line of the usage per switch: what follows it and what it does. A switch of the table
// without a line here is still listed, by name, so the usage never leaves one out.
struct SwitchHelp {
    const char* name;
    const char* arguments;
    const char* what;
};
constexpr SwitchHelp kSwitchHelp[] = {
    {"--safetycopy", "LIBRARY DESTINATION", "makes a safety copy of the library in the destination"},
    {"--axcheck", "", "says whether Tovlin may answer Final Cut Pro's prompts, and where it runs from"},
    {"--check", "LIBRARY", "probes whether the library's database can be read"},
    {"--cleanup-plan", "LIBRARY", "lists what free up space would remove and keep, changing nothing"},
    {"--missing-search", "LIBRARY FOLDER",
     "looks for the library's missing files in the folder, changing nothing"},
    {"--missing-files", "LIBRARY", "lists the library's linked originals whose files are gone"},
    {"--plugins", "LIBRARY", "lists the plug-ins every event and project uses"},
    {"--selftest-cleanup", "", "self-test of free up space, change signatures and missing files"},
    {"--selftest-manual", "", "self-test of the manual's page"},
    {"--ask-manual", "WORDS...",
     "the manual's sections for a question (and an answer, with TOVLIN_MODEL_URL)"},
    {"--selftest-prefs", "", "self-test of the Final Cut Pro settings backup"},
    {"--selftest-search", "", "self-test of the share tags"},
    {"--selftest-eject", "", "self-test of the drive eject's rules"},
    {"--selftest-bar", "", "self-test of the size bar"},
    {"--selftest-deroom", "", "self-test of the DeRoom rules with a park and restore"},
    {"--selftest-report", "", "self-test of the problem report's name hiding"},
    {"--discover", "ROOT [DEPTH]", "finds the libraries below a folder and prints the walk"},
    {"--dump", "LIBRARY", "prints everything read from one library as JSON"},
};

QString helpLine(const QString& left, const QString& what) {
    return QStringLiteral("  ") + left.leftJustified(36) + QLatin1Char(' ') + what;
}

// The usage: the windowed start with its two switches, then every switch of `table` in its
// order, then the environment the program reads.
void printUsage(const QList<pellimor::CommandLine::Switch>& table,
                const pellimor::CommandLine::Print& print) {
    print(QStringLiteral("Usage: tovlin [--scan FOLDER... | --resume]"));
    print(QStringLiteral("       tovlin SWITCH [ARGUMENTS]"));
    print(QString());
    print(QStringLiteral(
        "Without a switch Tovlin opens its main window on the catalogue and refreshes the watched"));
    print(QStringLiteral("folders when the catalogue is empty. The window needs a display."));
    print(helpLine(QStringLiteral("--scan FOLDER..."),
                   QStringLiteral("opens the window and scans the folders, watched from now on")));
    print(
        helpLine(QStringLiteral("--resume"), QStringLiteral("opens the window and resumes the paused scan")));
    print(QString());
    print(QStringLiteral("Switches that run without a window, print their outcome and exit:"));
    print(helpLine(QStringLiteral("--help"), QStringLiteral("prints this text")));
    print(helpLine(QStringLiteral("--version"), QStringLiteral("prints the version")));
    for (const pellimor::CommandLine::Switch& row : table) {
        if (row.name == QLatin1String("--help") || row.name == QLatin1String("--version"))
            continue;
        const auto help =
            std::find_if(std::begin(kSwitchHelp), std::end(kSwitchHelp),
                         [&row](const SwitchHelp& h) { return row.name == QLatin1String(h.name); });
        if (help == std::end(kSwitchHelp)) {
            print(helpLine(row.name, QString()));
            continue;
        }
        const QString arguments = QString::fromUtf8(help->arguments);
        print(helpLine(arguments.isEmpty() ? row.name : row.name + QLatin1Char(' ') + arguments,
                       QString::fromUtf8(help->what)));
    }
    print(QString());
    print(QStringLiteral("Environment:"));
    print(helpLine(QStringLiteral("TOVLIN_DATA_DIR"),
                   QStringLiteral("the data folder (catalogue, logs), instead of ~/.local/share/Pellimor")));
    print(helpLine(
        QStringLiteral("TOVLIN_VOLUMES_ROOT"),
        QStringLiteral("the folder whose subfolders are the drives, instead of /media/<login name>")));
    print(helpLine(
        QStringLiteral("TOVLIN_FCP_APP"),
        QStringLiteral("the Final Cut Pro application folder, instead of /Applications/Final Cut Pro.app")));
    print(helpLine(
        QStringLiteral("TOVLIN_MODEL_URL"),
        QStringLiteral("a language model server on this computer (a loopback address) for written answers")));
}

// The program where the build left it starts through the source tree's run command; an
// installed copy is started by name.
bool runFromBuildFolder() {
#ifdef TOVLIN_BUILT_AT
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return !executable.isEmpty() &&
           executable == QFileInfo(QStringLiteral(TOVLIN_BUILT_AT)).canonicalFilePath();
#else
    return false;
#endif
}

// One line for the user of a start that leaves the catalogue to the process that holds it.
void print(const pellimor::SingleInstance::Ending& ending) {
    const QByteArray bytes = ending.line.toUtf8() + '\n';
    std::FILE* stream = ending.standardError ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// A quitting signal (SIGTERM, SIGINT, SIGHUP) quits the windowed program as its Quit command
// does, so the lock is let go and the catalogue ends as it would on a quit. The handler only
// notes the signal and writes a byte into a pipe that the event loop reads.
int g_quitPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_quitSignal = 0;

void onQuitSignal(int signal) {
    const int saved = errno;
    if (g_quitSignal == 0)
        g_quitSignal = signal;
    // A second one ends the process at once, as it would have without this.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(signal, &plain, nullptr);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_quitPipe[1], &byte, 1);
    errno = saved;
}

void quitOnSignals() {
    if (g_quitPipe[0] >= 0 || ::pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored by whoever started the program (nohup, a shell's background job)
        // stays ignored.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

// Once the event loop runs, a signal (also one that came before) quits the program.
void followQuitSignals(const std::unique_ptr<pellimor::PellimorApp>& app, QObject* parent) {
    if (g_quitPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&app] {
        char bytes[16];
        while (::read(g_quitPipe[0], bytes, sizeof(bytes)) > 0) {
        }
        if (app)
            app->quit();
        // Also ends a question's own loop, should one be open.
        QCoreApplication::exit(0);
    });
}

// The windowed program has put on the disk all it must keep: what it still holds in memory
// goes with the process, without being freed piece by piece.
bool g_endWithoutFreeing = false;

// With everything let go, the process ends as the signal would have ended it, so whoever
// started it learns why it ended.
void endAsSignalled() {
    if (const int signal = g_quitSignal) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

// The windowed start's claim on the data folder, asking the user before it opens a catalogue
// locked on another computer. Nothing when this start ends here (with `status`).
std::optional<pellimor::SingleInstance::Claim> claimAsked(pellimor::SingleInstance::Claim claim,
                                                          const QString& dataFolder,
                                                          const pellimor::SingleInstance::Request& request,
                                                          const pellimor::SingleInstance::Notice& notice,
                                                          int& status) {
    using pellimor::SingleInstance::Claim;
    while (claim.kind == Claim::Kind::foreign) {
        pellimor::DialogPrompts prompts(nullptr);
        if (!pellimor::OneInstance::openHereAnyway(prompts, dataFolder, claim))
            break;
        claim = pellimor::SingleInstance::claim(dataFolder, request, {}, claim.shownLock, notice);
    }
    if (const std::optional<pellimor::SingleInstance::Ending> ending =
            pellimor::SingleInstance::ending(claim, dataFolder)) {
        print(*ending);
        status = ending->status;
        return std::nullopt;
    }
    return claim;
}

int run(int argc, char** argv) {
    pellimor::MallocTuning::apply();

    // Switches run before any application object exists, so they need no display; a switch
    // whose engine needs an event loop makes its own core application.
    // "--selftest-manual" lays the manual's page out with Qt Gui, which the shell's engine does
    // not link, so its row joins the table here.
    const QStringList arguments = pellimor::CommandLine::arguments(argc, argv);
    QList<pellimor::CommandLine::Switch> switches = pellimor::CommandLine::switches();
    switches.append({QStringLiteral("--selftest-manual"), 2,
                     [](const QStringList&, const pellimor::CommandLine::Print& print) {
                         return pellimor::ManualSelfTests::run(print);
                     }});
    switches.append(
        {QStringLiteral("--version"), 2, [](const QStringList&, const pellimor::CommandLine::Print& print) {
             print(versionLine());
             return 0;
         }});
    switches.append({QStringLiteral("--help"), 2,
                     [&switches](const QStringList&, const pellimor::CommandLine::Print& print) {
                         printUsage(switches, print);
                         return 0;
                     }});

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
        print(pellimor::SingleInstance::Ending{0, true, line});
    };
    pellimor::SingleInstance::Claim claim =
        pellimor::SingleInstance::claim(dataFolder, request, {}, {}, notice);
    const std::optional<QString> noDisplay = missingDisplay(argc, argv);
    // A lock written on another computer is the user's to judge, in the window; without one
    // it is only named.
    if (claim.kind != pellimor::SingleInstance::Claim::Kind::foreign || noDisplay) {
        if (const std::optional<pellimor::SingleInstance::Ending> ending =
                pellimor::SingleInstance::ending(claim, dataFolder)) {
            print(*ending);
            return ending->status;
        }
    }
    // Held: a quitting signal now lets it go, as a quit does.
    if (claim.kind == pellimor::SingleInstance::Claim::Kind::holder)
        quitOnSignals();

    if (noDisplay) {
        // Installed, the command is the program's own name and the packages are named, since
        // the source tree's run command (which installs them) is not there.
        const char* command = runFromBuildFolder()
                                  ? "scripts/run.sh"
                                  : "tovlin (xvfb-run comes with the Debian packages xvfb and xauth: "
                                    "apt-get install xvfb xauth)";
        std::fprintf(stderr,
                     "Tovlin's window needs a display, but %s. Run it on a virtual display: "
                     "xvfb-run -a -s \"-screen 0 1600x1000x24\" %s\n",
                     noDisplay->toLocal8Bit().constData(), command);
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
        claimAsked(std::move(claim), dataFolder, request, notice, status);
    if (!held)
        return status;
    quitOnSignals();

    // Listening before the catalogue loads: a later start may wait for its answer meanwhile,
    // and what comes before the application object exists is served once it does.
    using pellimor::SingleInstance::Request;
    using Answer = pellimor::SingleInstance::Server::Answer;
    std::unique_ptr<pellimor::PellimorApp> app;
    followQuitSignals(app, &application);
    QList<std::pair<Request, Answer>> early;
    pellimor::SingleInstance::Server server([&app, &early](const Request& handed, const Answer& answer) {
        if (app)
            pellimor::OneInstance::serve(*app, handed, answer);
        else
            early.append({handed, answer});
    });
    const auto cannotBeReached = [](const QString& why) {
        const QString line =
            QStringLiteral("Later starts of Tovlin on this catalogue can't reach this one (") + why +
            QStringLiteral("); they will say the catalogue is in use.");
        pellimor::ErrorLog::log(pellimor::ErrorLog::Level::warn, QStringLiteral("start"), line);
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    };
    QObject::connect(&server, &pellimor::SingleInstance::Server::cannotListen, &server, cannotBeReached);
    const pellimor::Result<void> listening = held->socketPath.isEmpty()
                                                 ? pellimor::Result<void>(pellimor::Failure{held->error})
                                                 : server.listen(held->socketPath);
    if (!listening)
        cannotBeReached(listening.error());
    app = std::make_unique<pellimor::PellimorApp>(arguments);
    app->showMainWindow();
    for (const auto& [handed, answer] : std::as_const(early))
        pellimor::OneInstance::serve(*app, handed, answer);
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
    endAsSignalled();
    if (g_endWithoutFreeing) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
