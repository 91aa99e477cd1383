// What a catalogue of tens of thousands of libraries costs the user, measured from outside on
// the real program: its start until the window answers and until the first table is drawn,
// its memory once idle, its quit, and the scans' writes, stretches and rescans, each beside
// the floor it is judged by. Prints its figures; never fails on speed.
//
//   bench_catalogue_scale [--sizes N,N,...] [--tree FOLDER] [--tovlin PROGRAM] [--parts LIST]
//                         [--rounds N] [--limit SECONDS]
//
// Inputs, kept under --tree (/work/scratch/bench/scale unless given) so that a second run, and
// the other build's run, reuse them: for each size N, "catalogue-N" holds a catalogue written
// by the program's own save (bench/SyntheticCatalogue.h: 20 events and 10 projects a library,
// 50 to 500 media files in each library's media list, on 40 drives whose libraries are empty
// bundle folders under the volumes root there), and "scan-N" the tree of real libraries that
// bench_scan and bench_window_actions scan (written by them when a scan part runs).
//
// The parts (--parts, all unless given):
//   start   a bare RapidJSON parse of catalog.json (the file read, then Document::Parse: the
//           floor); then the program (--tovlin, the build's own unless given) started on a copy
//           of the catalogue, with this build's StartProbe library preloaded: from the process's
//           start until its main window is mapped and until it first answers a _NET_WM_PING
//           (with a display; offscreen, until its event loop first turns after the window is
//           shown), until the first table shows the catalogue's libraries, the longest a ping
//           waited meanwhile, the memory it holds once idle against the files, and its quit
//           (SIGTERM) from the main window's closing until the process is gone, beside its
//           floor: a bare process holding as much memory, killed, until it is gone.
//   scan    bench_scan's growth line of this build on scan-N: a headless first scan's bytes
//           written against the data folder it leaves, the unchanged rescan against its floor
//           and as a new process; and bench_window_actions' windowed first scan on the same
//           tree: its main-thread stretches and the bytes it wrote.
// Each size runs in a process of its own, and each program start, parse and scan in a process
// of its own within it. --rounds (1 unless given) repeats the start and the parse and takes
// medians; --limit (900 unless given) ends a program that has not settled by then.
//
// Besides its human lines it prints one machine line per figure, for bench/compare-catalogue-
// scale.sh to set two builds side by side:
//   @figure SIZE KEY VALUE VERDICT WHAT
// VALUE is "-" when the figure could not be measured; VERDICT is "met", "not-met", or "-" for
// a figure without a goal at that size.

#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Records/MediaEntry.h"
#include "Catalogue/Records/RecordJson.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Paths.h"
#include "Support/AtomicFile.h"
#include "Support/MallocTuning.h"
#include "Support/Result.h"
#include "bench/BenchSupport.h"
#include "bench/SyntheticCatalogue.h"
#include "bench/SyntheticScan.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <rapidjson/document.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using namespace pellimor;

namespace {

using bench::at;
using bench::Clock;
using bench::median;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kEvents = 20;   // per library
constexpr int kProjects = 10; // per library
constexpr int kDrives = 40;
constexpr int kFewestMedia = 50; // media files in a library's list, from this
constexpr int kMostMedia = 500;  // to this

// The goals, for the build measured.
constexpr double kAnswerGoalMs = 300;   // window shown and answering, at every size
constexpr double kTableGoal = 1.3;      // first table drawn, x the bare parse, from kTableGoalFrom
constexpr int kTableGoalFrom = 8000;    //
constexpr double kMemoryGoal = 2.0;     // steady memory x the files, from kMemoryGoalFrom
constexpr int kMemoryGoalFrom = 8000;   //
constexpr double kQuitGoalMs = 300;     // windows closed until the process is gone
constexpr double kWrittenGoal = 10.0;   // a first scan's bytes x the data folder
constexpr double kRescanGoal = 1.5;     // an unchanged rescan x its floor
constexpr double kSmallStretchMs = 50;  // windowed first scan: none over this up to 8,000
constexpr double kLargeStretchMs = 100; // and none over this above

// A program that has used less than this share of one processor over the last second is idle.
constexpr double kIdleShare = 0.05;
constexpr std::chrono::milliseconds kIdleWindow{1000};
// Without a table of the catalogue's rows, the start counts as over once the program has been
// idle this long after its window was shown (a catalogue it refused, an empty table).
constexpr std::chrono::milliseconds kNoTableAfter{3000};
constexpr std::chrono::milliseconds kPingEvery{5};
// A window answers while no ping has waited longer than this.
constexpr double kAnsweringMs = 50;
constexpr std::chrono::seconds kQuitLimit{120};

// ---- Options ------------------------------------------------------------------------------

struct Options {
    QList<int> sizes{2000, 8000};
    QString tree = QStringLiteral("/work/scratch/bench/scale");
    QString tovlin;
    QSet<QString> parts{QStringLiteral("start"), QStringLiteral("scan")};
    int rounds = 1;
    int limit = 900; // seconds
    // Set in a process of its own: what it does, and at what size.
    QString child;
    int size = 0;
};

std::optional<Options> parse(const QStringList& args) {
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& name = args.at(i);
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString value = args.at(++i);
        bool ok = true;
        if (name == QLatin1String("--sizes")) {
            o.sizes.clear();
            for (const QString& item : value.split(u',', Qt::SkipEmptyParts)) {
                o.sizes.append(item.toInt(&ok));
                if (!ok || o.sizes.last() < 1)
                    return std::nullopt;
            }
            ok = !o.sizes.isEmpty();
        } else if (name == QLatin1String("--tree")) {
            o.tree = QDir(value).absolutePath();
        } else if (name == QLatin1String("--tovlin")) {
            o.tovlin = QFileInfo(value).absoluteFilePath();
        } else if (name == QLatin1String("--parts")) {
            o.parts.clear();
            for (const QString& part : value.split(u',', Qt::SkipEmptyParts)) {
                ok = ok && (part == QLatin1String("start") || part == QLatin1String("scan"));
                o.parts.insert(part);
            }
        } else if (name == QLatin1String("--rounds")) {
            o.rounds = value.toInt(&ok);
            ok = ok && o.rounds >= 1;
        } else if (name == QLatin1String("--limit")) {
            o.limit = value.toInt(&ok);
            ok = ok && o.limit >= 1;
        } else if (name == QLatin1String("--child")) {
            o.child = value;
        } else if (name == QLatin1String("--size")) {
            o.size = value.toInt(&ok);
            ok = ok && o.size >= 1;
        } else {
            return std::nullopt;
        }
        if (!ok)
            return std::nullopt;
    }
    return o;
}

QString catalogueFolder(const Options& o, int size) {
    return at(o.tree, QStringLiteral("catalogue-%1").arg(size));
}
QString scanFolder(const Options& o, int size) {
    return at(o.tree, QStringLiteral("scan-%1").arg(size));
}
QString sibling(const QString& name) {
    return at(QCoreApplication::applicationDirPath(), name);
}

// ---- Processes ----------------------------------------------------------------------------

// A process started by posix_spawn, so that its end can be waited for without blocking (and
// its resource use read) while the benchmark watches the display.
struct Ended {
    int status = 0;
    rusage usage{};
    Clock::time_point at;
    // What it handed to write() and its kin in all ("wchar"), read while it lay dead but not
    // yet reaped; as bench_scan counts a scan's writes.
    std::optional<qint64> handed;

    bool ok() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// "wchar" of /proc/PID/io; none when it cannot be read.
std::optional<qint64> handedBytes(pid_t pid) {
    for (const QByteArray& line : bench::readFile(QStringLiteral("/proc/%1/io").arg(pid)).split('\n'))
        if (line.startsWith("wchar: "))
            return line.mid(7).trimmed().toLongLong();
    return std::nullopt;
}

class Spawned {
public:
    // Starts `program` with `args` in `environment`; its standard output goes to `output`, its
    // standard error passes on to this process's.
    Spawned(const QString& program, const QStringList& args, const QProcessEnvironment& environment,
            const QString& output) {
        std::vector<QByteArray> argBytes{QFile::encodeName(program)};
        for (const QString& arg : args)
            argBytes.push_back(arg.toLocal8Bit());
        std::vector<QByteArray> envBytes;
        for (const QString& entry : environment.toStringList())
            envBytes.push_back(entry.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& arg : argBytes)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (QByteArray& entry : envBytes)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const QByteArray out = QFile::encodeName(output.isEmpty() ? QStringLiteral("/dev/null") : output);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::fflush(stdout);
        std::fflush(stderr);
        started = Clock::now();
        if (posix_spawn(&m_pid, argv.front(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    ~Spawned() {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
    }

    pid_t pid() const { return m_pid; }
    bool running() const { return m_pid > 0 && !m_ended; }
    Clock::time_point started;

    // The end, when it has come; with `block`, waits for it.
    std::optional<Ended> poll(bool block = false) {
        if (m_pid <= 0)
            return Ended{-1, {}, Clock::now(), std::nullopt};
        if (m_ended)
            return m_ended;
        Ended ended;
        // Its end seen first without reaping it, so that its I/O counts can still be read.
        siginfo_t info{};
        if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) == 0 &&
            info.si_pid == m_pid)
            ended.handed = handedBytes(m_pid);
        else if (!block)
            return std::nullopt;
        const pid_t done = ::wait4(m_pid, &ended.status, block ? 0 : WNOHANG, &ended.usage);
        if (done == m_pid || (done < 0 && errno != EINTR)) {
            ended.at = Clock::now();
            m_ended = ended;
        }
        return m_ended;
    }
    Ended wait() {
        while (!poll(true)) {
        }
        return *m_ended;
    }

private:
    pid_t m_pid = -1;
    std::optional<Ended> m_ended;
};

// Runs `program` to its end; its standard output, or none when it did not end well.
std::optional<QByteArray> runToEnd(const QString& program, const QStringList& args,
                                   const QProcessEnvironment& environment, const QString& outputFile,
                                   Ended* ended = nullptr) {
    Spawned child(program, args, environment, outputFile);
    const Ended end = child.wait();
    if (ended)
        *ended = end;
    const QByteArray output = bench::readFile(outputFile);
    if (!end.ok()) {
        std::fprintf(stderr, "%s %s did not end well (status %d)\n", qPrintable(program),
                     qPrintable(args.join(u' ')), end.status);
        return std::nullopt;
    }
    return output;
}

// The machine lines ("@...") of `output`, split into fields; the other lines pass on.
QList<QList<QByteArray>> machineLines(const QByteArray& output, bool passOn) {
    QList<QList<QByteArray>> lines;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith('@'))
            lines.append(line.split(' '));
        else if (passOn && !line.isEmpty())
            std::printf("    %s\n", line.constData());
    }
    return lines;
}

// ---- Child: the catalogue written by the program's own save --------------------------------

int mediaCount(int library) {
    return kFewestMedia + int((qint64(library) * 7919) % (kMostMedia - kFewestMedia + 1));
}

QString catalogueMarker(const QString& dir) {
    return at(dir, QStringLiteral(".bench-catalogue"));
}

// Writes the catalogue of `o.size` libraries and its media lists under `catalogueFolder()`,
// unless they are there already: "data" for the data folder, "volumes" for the drives.
int writeChild(const Options& o) {
    const QString dir = catalogueFolder(o, o.size);
    const QByteArray shape = QByteArray::number(o.size) + ' ' + QByteArray::number(kEvents) + ' ' +
                             QByteArray::number(kProjects) + ' ' + QByteArray::number(kFewestMedia) + '-' +
                             QByteArray::number(kMostMedia) + ' ' + QByteArray::number(kDrives);
    if (bench::readFile(catalogueMarker(dir)).startsWith(QByteArray(shape + '\n')))
        return 0;
    QDir(dir).removeRecursively();
    const bench::ScanSandbox sandbox(QStringLiteral("catalogue-scale-write"));
    if (!sandbox.isValid())
        return 1;
    sandbox.holdHome();
    const QString data = at(dir, QStringLiteral("data"));
    const QString volumes = at(dir, QStringLiteral("volumes"));
    qputenv("TOVLIN_DATA_DIR", data.toUtf8());
    qputenv("TOVLIN_VOLUMES_ROOT", volumes.toUtf8());
    QDir().mkpath(volumes);
    QString mediaFolder;
    const double writing = bench::millisecondsOf([&] {
        QList<LibraryInfo> libraries = bench::syntheticLibraries({o.size, kEvents, kProjects});
        bench::synthetic::placeOnDrives(libraries, volumes, kDrives);
        Catalog catalog(Catalog::Options{Paths::dataFolder()});
        catalog.openAndWait();
        bench::settleBackgroundWork();
        catalog.seed({.libraries = std::move(libraries)});
        catalog.save();
        const std::unique_ptr<ScanHost> host = catalog.scanHost();
        const QList<LibraryInfo>& saved = catalog.libraries();
        for (int l = 0; l < o.size; ++l) {
            const QString file = host->mediaFile(saved.at(l).path);
            mediaFolder = QFileInfo(file).absolutePath();
            const Result<QByteArray> bytes = RecordJson::encodeListBytes(
                bench::syntheticMedia(l, mediaCount(l)), RecordJson::DateForm::Since1970);
            if (!bytes.ok() ||
                !AtomicFile::write(file, bytes.value(), AtomicFile::Durability::unsynced).ok()) {
                std::fprintf(stderr, "could not write the media lists\n");
                std::exit(1);
            }
        }
        catalog.finishWrites();
        bench::settleBackgroundWork();
    });
    if (!QFileInfo::exists(at(data, QStringLiteral("catalog.json")))) {
        std::fprintf(stderr, "the program's save wrote no catalog.json\n");
        return 1;
    }
    fixtures::FixtureFiles::writeBytes(
        catalogueMarker(dir), shape + '\n' + QDir(data).relativeFilePath(mediaFolder).toUtf8() + '\n');
    std::fprintf(stderr, "catalogue of %d libraries written in %.1f s\n", o.size, writing / 1000.0);
    return 0;
}

// ---- Child: the bare parse ----------------------------------------------------------------

// catalog.json read and parsed by RapidJSON into a document, nothing more: the floor of any
// start. The median of --rounds after one unmeasured round.
// A process that holds `o.size` MiB in blocks of the size most of the program's records and
// texts take, written to so that they are resident, says so on its standard output and waits
// to be killed: what the system's own teardown of a quitting process costs at that size.
int holdChild(const Options& o) {
    constexpr size_t kBlock = 48;
    const size_t blocks = size_t(o.size) * 1024 * 1024 / (kBlock + 16); // with malloc's header
    std::vector<void*> held;
    held.reserve(blocks);
    for (size_t i = 0; i < blocks; ++i) {
        void* block = std::malloc(kBlock);
        if (!block)
            return 1;
        std::memset(block, 1, kBlock);
        held.push_back(block);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

int parseChild(const Options& o) {
    const QString file =
        at(at(catalogueFolder(o, o.size), QStringLiteral("data")), QStringLiteral("catalog.json"));
    bool parsed = true;
    const double milliseconds = bench::measureTimed(o.rounds, [&] {
        QByteArray bytes;
        auto document = std::make_unique<rapidjson::Document>();
        const double ms = bench::millisecondsOf([&] {
            QFile input(file);
            if (input.open(QIODevice::ReadOnly))
                bytes = input.readAll();
            document->Parse(bytes.constData(), size_t(bytes.size()));
        });
        parsed = parsed && !bytes.isEmpty() && !document->HasParseError() && document->IsObject();
        return ms;
    });
    if (!parsed) {
        std::fprintf(stderr, "catalog.json could not be parsed\n");
        return 1;
    }
    std::printf("@parse %.3f\n", milliseconds);
    return 0;
}

// ---- The display --------------------------------------------------------------------------

// The X display the program's window goes to, watched from outside: when a window of the
// program is mapped and unmapped, and how long the window takes to answer a _NET_WM_PING (the
// toolkit answers it from its event loop on the main thread, as it would a key).
class Display {
public:
    static std::unique_ptr<Display> open() {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
            return nullptr;
        auto display = std::unique_ptr<Display>(new Display());
        if (!display->m_managing) {
            std::fprintf(stderr,
                         "the display has a window manager already: the start is measured offscreen\n");
            return nullptr;
        }
        return display;
    }
    ~Display() {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // What the display told about the program `pid` (0 for none yet).
    struct Seen {
        xcb_window_t window = 0;
        std::optional<Clock::time_point> mapped;
        std::optional<Clock::time_point> unmapped;
        std::optional<Clock::time_point> firstAnswer;
        double longestWaitMs = 0;   // the longest a ping waited for its answer
        double oldestWaitingMs = 0; // how long the oldest ping still waiting has waited
    };

    void follow(pid_t pid) {
        m_pid = pid;
        m_seen = Seen();
        m_sent.clear();
    }
    const Seen& seen() const { return m_seen; }
    // The pings stop (the quit is under way).
    void stopPinging() { m_pinging = false; }

    // Reads what the display has to say for at most `wait`, and pings the window when due.
    void turn(std::chrono::milliseconds wait) {
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&fd, 1, int(wait.count()));
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            handle(event, Clock::now());
            std::free(event);
        }
        const Clock::time_point now = Clock::now();
        if (m_pinging && m_seen.mapped && !m_seen.unmapped && now - m_lastPing >= kPingEvery)
            ping(now);
        m_seen.oldestWaitingMs = m_sent.empty() ? 0 : Milliseconds(now - m_sent.begin()->second).count();
        m_seen.longestWaitMs = std::max(m_seen.longestWaitMs, m_seen.oldestWaitingMs);
    }

private:
    Display() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_protocols = atom("WM_PROTOCOLS");
        m_pingAtom = atom("_NET_WM_PING");
        m_pidAtom = atom("_NET_WM_PID");
        // Maps and unmaps of top-level windows, and the answers to pings, which the toolkit
        // sends to the root window for the window manager: the server hands them only to the
        // client that redirects the root's children, so this one does, as the window manager of
        // the virtual display, and carries out what the program's windows ask for.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* error =
            xcb_request_check(m_connection, xcb_change_window_attributes_checked(m_connection, m_root,
                                                                                 XCB_CW_EVENT_MASK, &mask));
        m_managing = error == nullptr;
        std::free(error);
    }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    pid_t pidOf(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        pid_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    void handle(const xcb_generic_event_t* event, Clock::time_point now) {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            // The program's first ordinary top-level window is its main window.
            if (m_seen.window == 0 && map->event == m_root && !map->override_redirect && m_pid > 0 &&
                pidOf(map->window) == m_pid) {
                m_seen.window = map->window;
                m_seen.mapped = now;
            }
            break;
        }
        case XCB_MAP_REQUEST:
            xcb_map_window(m_connection, reinterpret_cast<const xcb_map_request_event_t*>(event)->window);
            xcb_flush(m_connection);
            break;
        case XCB_CONFIGURE_REQUEST: {
            const auto* request = reinterpret_cast<const xcb_configure_request_event_t*>(event);
            // The values go in the order of their bits.
            std::vector<uint32_t> values;
            const std::pair<uint16_t, uint32_t> fields[] = {
                {XCB_CONFIG_WINDOW_X, uint32_t(request->x)},
                {XCB_CONFIG_WINDOW_Y, uint32_t(request->y)},
                {XCB_CONFIG_WINDOW_WIDTH, request->width},
                {XCB_CONFIG_WINDOW_HEIGHT, request->height},
                {XCB_CONFIG_WINDOW_BORDER_WIDTH, request->border_width},
                {XCB_CONFIG_WINDOW_SIBLING, request->sibling},
                {XCB_CONFIG_WINDOW_STACK_MODE, request->stack_mode}};
            for (const auto& [bit, value] : fields)
                if (request->value_mask & bit)
                    values.push_back(value);
            xcb_configure_window(m_connection, request->window, request->value_mask, values.data());
            xcb_flush(m_connection);
            break;
        }
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY: {
            // Both carry the window at the same place.
            const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
            if (m_seen.window != 0 && unmap->window == m_seen.window && !m_seen.unmapped)
                m_seen.unmapped = now;
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type != m_protocols || message->data.data32[0] != m_pingAtom ||
                message->data.data32[2] != m_seen.window)
                break;
            const auto sent = m_sent.find(message->data.data32[1]);
            if (sent == m_sent.end())
                break;
            m_seen.longestWaitMs = std::max(m_seen.longestWaitMs, Milliseconds(now - sent->second).count());
            m_sent.erase(sent);
            if (!m_seen.firstAnswer)
                m_seen.firstAnswer = now;
            break;
        }
        default:
            break;
        }
    }

    void ping(Clock::time_point now) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_seen.window;
        message.type = m_protocols;
        message.data.data32[0] = m_pingAtom;
        message.data.data32[1] = ++m_sequence;
        message.data.data32[2] = m_seen.window;
        xcb_send_event(m_connection, 0, m_seen.window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
        m_sent.emplace(m_sequence, now);
        m_lastPing = now;
    }

    xcb_connection_t* m_connection = nullptr;
    bool m_managing = false;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_pingAtom = XCB_ATOM_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    pid_t m_pid = 0;
    Seen m_seen;
    bool m_pinging = true;
    uint32_t m_sequence = 0;
    std::map<uint32_t, Clock::time_point> m_sent;
    Clock::time_point m_lastPing;
};

// ---- The program's start and quit ---------------------------------------------------------

// The points StartProbe wrote, by name (the first of each), on this process's clock.
QMap<QString, Clock::time_point> probePoints(const QString& file, bool last = false) {
    QMap<QString, Clock::time_point> points;
    for (const QByteArray& line : bench::readFile(file).split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 2)
            continue;
        const QString name = QString::fromLatin1(f.at(0));
        if (points.contains(name) && !last)
            continue;
        points.insert(name, Clock::time_point(std::chrono::nanoseconds(f.at(1).toLongLong())));
    }
    return points;
}

// The processor time `pid` has used so far, in clock ticks; none once it is gone.
std::optional<qint64> cpuTicks(pid_t pid) {
    const QByteArray stat = bench::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // After the name: state, then fields 4 on; utime and stime are fields 14 and 15.
    const QList<QByteArray> f = stat.mid(close + 2).split(' ');
    if (f.size() < 13)
        return std::nullopt;
    return f.at(11).toLongLong() + f.at(12).toLongLong();
}

// "VmRSS" of `pid`, in MiB.
std::optional<double> residentMiB(pid_t pid) {
    for (const QByteArray& line : bench::readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return std::nullopt;
}

// Hard links of every file below `from` at the same places below `to`: the program gets a
// data folder of its own at no cost, and its atomic saves replace links, never the cached files.
bool linkTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = at(to, QDir(from).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0)
            return false;
    }
    return true;
}

struct StartFigures {
    bool ok = false;
    bool onDisplay = false;
    std::optional<double> mapped;                // ms from the process's start
    std::optional<double> answered;              // likewise
    std::optional<double> shownAfterApplication; // the application object until the window's Show
    std::optional<double> table;
    std::optional<double> longestWaitMs; // with a display
    std::optional<double> residentMiB;
    std::optional<double> quitMs;   // the main window closed until the process gone
    std::optional<double> signalMs; // SIGTERM until the process gone
    QString problem;                // what the error log says, when the table never came
};

// One start of `program` on a copy of the catalogue of `size` libraries, to its quit.
StartFigures startOnce(const Options& o, int size, const QString& program, Display* display) {
    StartFigures figures;
    const QString cache = catalogueFolder(o, size);
    const QString run = at(o.tree, QStringLiteral("run-%1").arg(::getpid()));
    QDir(run).removeRecursively();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
        const QString path = at(run, QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        environment.insert(QString::fromLatin1(name), path);
    }
    const QString data = at(run, QStringLiteral("data"));
    if (!linkTree(at(cache, QStringLiteral("data")), data)) {
        figures.problem = QStringLiteral("could not link the catalogue into %1").arg(data);
        return figures;
    }
    const QString probe = at(run, QStringLiteral("probe.txt"));
    environment.insert(QStringLiteral("TOVLIN_DATA_DIR"), data);
    environment.insert(QStringLiteral("TOVLIN_VOLUMES_ROOT"), at(cache, QStringLiteral("volumes")));
    environment.insert(QStringLiteral("TOVLIN_BENCH_PROBE"), probe);
    environment.insert(QStringLiteral("TOVLIN_BENCH_PROBE_ROWS"), QString::number(size));
    environment.insert(QStringLiteral("LD_PRELOAD"), sibling(QStringLiteral("libbench_start_probe.so")));
    // A build with AddressSanitizer wants its runtime first; the probe goes before it.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0:detect_leaks=0"));
    figures.onDisplay = display != nullptr;
    if (!display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));

    Spawned child(program, {}, environment, at(run, QStringLiteral("output.txt")));
    if (display)
        display->follow(child.pid());
    const Clock::time_point start = child.started;
    const auto since = [&](Clock::time_point t) { return Milliseconds(t - start).count(); };
    const auto turn = [&] {
        if (display)
            display->turn(std::chrono::milliseconds(2));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };

    // The start: until the table is drawn (or it is clear it will not be) and the program idle.
    std::vector<std::pair<Clock::time_point, qint64>> ticks;
    Clock::time_point nextSample = start;
    const Clock::time_point deadline = start + std::chrono::seconds(o.limit);
    bool settled = false;
    while (!settled) {
        turn();
        const Clock::time_point now = Clock::now();
        if (child.poll() || now > deadline)
            break;
        if (now < nextSample)
            continue;
        nextSample = now + std::chrono::milliseconds(100);
        const std::optional<qint64> used = cpuTicks(child.pid());
        if (!used)
            break;
        ticks.emplace_back(now, *used);
        const QMap<QString, Clock::time_point> points = probePoints(probe);
        const auto window = std::find_if(ticks.begin(), ticks.end(), [&](const auto& sample) {
            return now - sample.first <= kIdleWindow;
        });
        const bool idle = window != ticks.begin() &&
                          double(*used - std::prev(window)->second) / double(::sysconf(_SC_CLK_TCK)) <=
                              kIdleShare * Milliseconds(now - std::prev(window)->first).count() / 1000.0;
        // A ping sent a moment ago may still be on its way; one that waits longer is not.
        const bool answering = !display || display->seen().oldestWaitingMs < kAnsweringMs;
        const bool tableOrGiveUp = points.contains(QStringLiteral("table")) ||
                                   (points.contains(QStringLiteral("shown")) &&
                                    now - points.value(QStringLiteral("shown")) > kNoTableAfter);
        settled = idle && answering && tableOrGiveUp && (!display || display->seen().mapped);
    }
    if (!settled) {
        figures.problem = child.poll()
                              ? QStringLiteral("the program ended during its start")
                              : QStringLiteral("the program had not settled after %1 s").arg(o.limit);
        return figures;
    }
    figures.residentMiB = residentMiB(child.pid());

    // The quit, as a window manager's close or a logout asks for it.
    if (display)
        display->stopPinging();
    const Clock::time_point signalled = Clock::now();
    ::kill(child.pid(), SIGTERM);
    std::optional<Ended> ended;
    while (!(ended = child.poll()) && Clock::now() - signalled < kQuitLimit)
        turn();
    if (!ended) {
        figures.problem =
            QStringLiteral("the program was still there %1 s after SIGTERM").arg(kQuitLimit.count());
        return figures;
    }
    const QMap<QString, Clock::time_point> points = probePoints(probe);
    const QMap<QString, Clock::time_point> lastPoints = probePoints(probe, true);
    figures.signalMs = Milliseconds(ended->at - signalled).count();
    std::optional<Clock::time_point> closed;
    if (display && display->seen().unmapped)
        closed = display->seen().unmapped;
    else if (lastPoints.contains(QStringLiteral("hidden")))
        closed = lastPoints.value(QStringLiteral("hidden"));
    if (closed)
        figures.quitMs = Milliseconds(ended->at - std::max(*closed, signalled)).count();
    if (display) {
        const Display::Seen& seen = display->seen();
        if (seen.mapped)
            figures.mapped = since(*seen.mapped);
        if (seen.firstAnswer)
            figures.answered = since(*seen.firstAnswer);
        figures.longestWaitMs = seen.longestWaitMs;
    } else {
        if (points.contains(QStringLiteral("shown")))
            figures.mapped = since(points.value(QStringLiteral("shown")));
        if (points.contains(QStringLiteral("turned")))
            figures.answered = since(points.value(QStringLiteral("turned")));
    }
    if (points.contains(QStringLiteral("application")) && points.contains(QStringLiteral("shown")))
        figures.shownAfterApplication =
            Milliseconds(points.value(QStringLiteral("shown")) - points.value(QStringLiteral("application")))
                .count();
    if (points.contains(QStringLiteral("table")))
        figures.table = since(points.value(QStringLiteral("table")));
    else {
        // Why no table came: the error log's first complaint, or the program's own words.
        const QList<QByteArray> lines =
            bench::readFile(at(data, QStringLiteral("error-log.txt"))).split('\n') +
            bench::readFile(at(run, QStringLiteral("output.txt"))).split('\n');
        for (const QByteArray& line : lines) {
            if (!line.trimmed().isEmpty() && !line.contains(" INFO ")) {
                figures.problem =
                    QStringLiteral("no table of the catalogue's libraries; the program said: ") +
                    QString::fromUtf8(line.trimmed()).left(240);
                break;
            }
        }
    }
    figures.ok = true;
    QDir(run).removeRecursively();
    return figures;
}

// ---- The figures --------------------------------------------------------------------------

QString verdict(std::optional<bool> met) {
    return !met ? QStringLiteral("-") : *met ? QStringLiteral("met") : QStringLiteral("not-met");
}

// One machine line; `met` is none for a figure without a goal at this size.
void figure(int size, const char* key, std::optional<double> value, std::optional<bool> met,
            const QString& what) {
    const QString shown = value ? QString::number(*value, 'f', 2) : QStringLiteral("-");
    std::printf("@figure %d %s %s %s %s\n", size, key, qPrintable(shown), qPrintable(verdict(met)),
                qPrintable(what));
}

// MiB as MB, to set beside file sizes.
std::optional<double> megabytes(std::optional<double> mebibytes) {
    return mebibytes ? std::optional<double>(*mebibytes * 1.048576) : std::nullopt;
}

std::optional<double> ratio(std::optional<double> a, std::optional<double> b) {
    if (!a || !b || *b <= 0)
        return std::nullopt;
    return *a / *b;
}

QString text(std::optional<double> value, int decimals) {
    return value ? QString::number(*value, 'f', decimals) : QStringLiteral("not measured");
}

std::optional<double> medianOf(const std::vector<std::optional<double>>& values) {
    std::vector<double> present;
    for (const std::optional<double>& v : values)
        if (v)
            present.push_back(*v);
    if (present.empty())
        return std::nullopt;
    return median(present);
}

// The floor of a quit: from a kill until the process is gone, for a process holding `mib` MiB
// (holdChild), the median of three. No quit of a program holding as much can be quicker.
std::optional<double> teardownFloorMs(const Options& o, double mib) {
    std::vector<std::optional<double>> times;
    const QString ready = at(o.tree, QStringLiteral("hold-%1.txt").arg(::getpid()));
    for (int round = 0; round < 3; ++round) {
        QFile::remove(ready);
        Spawned child(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), QStringLiteral("hold"), QStringLiteral("--size"),
                       QString::number(std::max<qint64>(1, qint64(mib)))},
                      QProcessEnvironment::systemEnvironment(), ready);
        const Clock::time_point limit = Clock::now() + std::chrono::minutes(2);
        bool holding = false;
        while (!holding && !child.poll() && Clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            QFile file(ready);
            holding = file.open(QIODevice::ReadOnly) && file.readAll().startsWith("ready");
        }
        if (!holding)
            continue;
        const Clock::time_point killed = Clock::now();
        ::kill(child.pid(), SIGKILL);
        std::optional<Ended> ended;
        while (!(ended = child.poll()))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        times.push_back(Milliseconds(ended->at - killed).count());
    }
    QFile::remove(ready);
    return medianOf(times);
}

// ---- One size -----------------------------------------------------------------------------

int oneSize(const Options& o) {
    const int size = o.size;
    const QString self = QCoreApplication::applicationFilePath();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString scratch = at(o.tree, QStringLiteral("out-%1").arg(::getpid()));
    QDir().mkpath(scratch);
    const auto out = [&](const QString& name) { return at(scratch, name); };
    const QStringList sizeArgs{QStringLiteral("--size"),   QString::number(size),
                               QStringLiteral("--tree"),   o.tree,
                               QStringLiteral("--rounds"), QString::number(o.rounds)};
    std::printf("%d libraries (%d events and %d projects each, %d to %d media files, on %d drives):\n", size,
                kEvents, kProjects, kFewestMedia, kMostMedia, kDrives);

    if (o.parts.contains(QStringLiteral("start"))) {
        if (!runToEnd(self, QStringList{QStringLiteral("--child"), QStringLiteral("write")} + sizeArgs,
                      environment, out(QStringLiteral("write.txt"))))
            return 1;
        const QString cache = catalogueFolder(o, size);
        const QString data = at(cache, QStringLiteral("data"));
        const QList<QByteArray> marker = bench::readFile(catalogueMarker(cache)).split('\n');
        const double catalogMB = double(QFileInfo(at(data, QStringLiteral("catalog.json"))).size()) / 1e6;
        const double mediaMB =
            marker.size() >= 2 ? double(bench::folderBytes(at(data, QString::fromUtf8(marker.at(1))))) / 1e6
                               : 0;
        const double filesMB = catalogMB + mediaMB;
        std::printf("  on disk: catalog.json %.1f MB, media lists %.1f MB\n", catalogMB, mediaMB);
        figure(size, "files_mb", filesMB, std::nullopt,
               QStringLiteral("catalog.json and media lists on disk (MB)"));

        const std::optional<QByteArray> parsed =
            runToEnd(self, QStringList{QStringLiteral("--child"), QStringLiteral("parse")} + sizeArgs,
                     environment, out(QStringLiteral("parse.txt")));
        std::optional<double> parseMs;
        if (parsed)
            for (const QList<QByteArray>& f : machineLines(*parsed, true))
                if (f.at(0) == "@parse" && f.size() == 2)
                    parseMs = f.at(1).toDouble();
        std::printf("  bare RapidJSON parse of catalog.json: %s ms\n", qPrintable(text(parseMs, 1)));
        figure(size, "parse_ms", parseMs, std::nullopt,
               QStringLiteral("bare RapidJSON parse of catalog.json (ms)"));

        const QString program = bench::tovlinProgram(o.tovlin);
        const std::unique_ptr<Display> display = Display::open();
        std::vector<std::optional<double>> mapped, answered, shownAfter, tables, waits, resident, quits,
            fromSignal;
        QString problem;
        bool onDisplay = false;
        for (int round = 0; round < o.rounds; ++round) {
            std::fprintf(stderr, "== start of %d libraries, round %d: %s\n", size, round + 1,
                         qPrintable(program));
            const StartFigures f = startOnce(o, size, program, display.get());
            onDisplay = f.onDisplay;
            if (!f.problem.isEmpty())
                problem = f.problem;
            if (!f.ok)
                continue;
            mapped.push_back(f.mapped);
            answered.push_back(f.answered);
            shownAfter.push_back(f.shownAfterApplication);
            tables.push_back(f.table);
            waits.push_back(f.longestWaitMs);
            resident.push_back(f.residentMiB);
            quits.push_back(f.quitMs);
            fromSignal.push_back(f.signalMs);
        }
        const std::optional<double> shown = medianOf(mapped);
        const std::optional<double> answer = medianOf(answered);
        const std::optional<double> table = medianOf(tables);
        const std::optional<double> rss = medianOf(resident);
        const std::optional<double> quit = medianOf(quits);
        std::printf("  the program (%s): window %s %s ms after the process's start, %s at %s ms "
                    "(the application object until the window's Show: %s ms); first table of the "
                    "catalogue's libraries drawn at %s ms; the longest a ping waited until idle: %s ms\n",
                    onDisplay ? "on the display" : "offscreen", onDisplay ? "mapped" : "shown",
                    qPrintable(text(shown, 0)), onDisplay ? "first answered a ping" : "its event loop turned",
                    qPrintable(text(answer, 0)), qPrintable(text(medianOf(shownAfter), 0)),
                    qPrintable(text(table, 0)), qPrintable(text(medianOf(waits), 0)));
        if (!problem.isEmpty())
            std::printf("    %s\n", qPrintable(problem));
        // A start that never showed the catalogue's libraries (a catalogue the program refused)
        // meets none of the start's goals, however quick or small it was.
        const auto judged = [&](std::optional<double> value, double limit) -> std::optional<bool> {
            return value && table && *value <= limit;
        };
        std::printf("  idle after the start: %s MiB resident, %s x the files; quit: %s ms from the main "
                    "window's closing until the process was gone (%s ms from SIGTERM)\n",
                    qPrintable(text(rss, 0)), qPrintable(text(ratio(megabytes(rss), filesMB), 2)),
                    qPrintable(text(quit, 0)), qPrintable(text(medianOf(fromSignal), 0)));
        figure(size, "shown_ms", shown, judged(shown, kAnswerGoalMs),
               QStringLiteral("process start until the window is shown (ms; goal <= %1)").arg(kAnswerGoalMs));
        figure(size, "answers_ms", answer, judged(answer, kAnswerGoalMs),
               QStringLiteral("process start until the window answers input (ms; goal <= %1)")
                   .arg(kAnswerGoalMs));
        figure(size, "table_ms", table, std::nullopt,
               QStringLiteral("process start until the first table is drawn (ms)"));
        const std::optional<double> tableRatio = ratio(table, parseMs);
        figure(size, "table_x_parse", tableRatio,
               size >= kTableGoalFrom ? std::optional<bool>(tableRatio && *tableRatio <= kTableGoal)
                                      : std::nullopt,
               QStringLiteral("first table drawn x the bare parse (goal <= %1 from %2 libraries)")
                   .arg(kTableGoal)
                   .arg(kTableGoalFrom));
        figure(size, "longest_wait_ms", medianOf(waits), std::nullopt,
               QStringLiteral("the longest the window left input waiting during the start (ms)"));
        figure(size, "rss_mib", rss, std::nullopt, QStringLiteral("steady memory after the start (MiB)"));
        const std::optional<double> memory = ratio(megabytes(rss), filesMB);
        figure(size, "rss_x_files", memory,
               size >= kMemoryGoalFrom ? judged(memory, kMemoryGoal) : std::nullopt,
               QStringLiteral("steady memory x the files on disk (goal <= %1 from %2 libraries)")
                   .arg(kMemoryGoal)
                   .arg(kMemoryGoalFrom));
        figure(size, "quit_ms", quit, judged(quit, kQuitGoalMs),
               QStringLiteral("quit: the window closed until the process is gone (ms; goal <= %1)")
                   .arg(kQuitGoalMs));
        // The system frees the memory of a process that ends, page by page, before it is gone:
        // the part of the quit no program can save, given what it holds.
        if (rss) {
            const std::optional<double> floor = teardownFloorMs(o, *rss);
            std::printf("  the system's own teardown of a process holding as much: %s ms\n",
                        qPrintable(text(floor, 0)));
            figure(
                size, "quit_floor_ms", floor, std::nullopt,
                QStringLiteral("its floor: a bare process holding as much memory, killed, until gone (ms)"));
        }
    }

    if (o.parts.contains(QStringLiteral("scan"))) {
        const QString root = scanFolder(o, size);
        QProcessEnvironment scanEnvironment = environment;
        // The benchmarks' temporary data folders go beside the tree, on a real disk, so that
        // what reaches the storage is counted.
        const QString temporary = at(o.tree, QStringLiteral("tmp"));
        QDir().mkpath(temporary);
        scanEnvironment.insert(QStringLiteral("TMPDIR"), temporary);
        QStringList scanArgs{QStringLiteral("--growth-size"), QString::number(size),
                             QStringLiteral("--tree"),        root,
                             QStringLiteral("--rounds"),      QString::number(o.rounds)};
        if (!o.tovlin.isEmpty())
            scanArgs << QStringLiteral("--tovlin") << o.tovlin;
        std::fprintf(stderr, "== bench_scan at %d libraries\n", size);
        std::printf("  bench_scan's growth line (a headless first scan, an unchanged rescan):\n");
        const std::optional<QByteArray> growth = runToEnd(sibling(QStringLiteral("bench_scan")), scanArgs,
                                                          scanEnvironment, out(QStringLiteral("scan.txt")));
        std::optional<double> written, rescanProcess, rescanFloor;
        if (growth) {
            for (const QList<QByteArray>& f : machineLines(*growth, true)) {
                if (f.at(0) == "@growth" && f.size() >= 7) {
                    written = ratio(f.at(3).toDouble(), f.at(4).toDouble());
                    rescanProcess = f.at(5).toDouble();
                }
            }
            // The rescan against its floor, as bench_scan words it: the walk that makes exactly
            // the signatures' listings and stats where that bench_scan has it, else its bare
            // discovery walk (an older build's).
            static const QRegularExpression signatures(QStringLiteral("([0-9.]+) x its floor"));
            static const QRegularExpression bare(
                QStringLiteral("unchanged rescan\\s+([0-9.]+) x the ([a-z ]+)"));
            const QString text = QString::fromUtf8(*growth);
            QRegularExpressionMatch match = signatures.match(text);
            if (!match.hasMatch())
                match = bare.match(text);
            if (match.hasMatch())
                rescanFloor = match.captured(1).toDouble();
        }
        figure(size, "scan_written_x", written,
               written ? std::optional<bool>(*written <= kWrittenGoal) : false,
               QStringLiteral("headless first scan: bytes written x the data folder (goal <= %1)")
                   .arg(kWrittenGoal));
        figure(size, "rescan_process_ms", rescanProcess, std::nullopt,
               QStringLiteral("unchanged rescan as a new process (ms)"));
        figure(size, "rescan_x_floor", rescanFloor,
               rescanFloor ? std::optional<bool>(*rescanFloor <= kRescanGoal) : false,
               QStringLiteral("unchanged rescan x bench_scan's floor (goal <= %1)").arg(kRescanGoal));

        std::fprintf(stderr, "== windowed first scan at %d libraries\n", size);
        Ended ended;
        const std::optional<QByteArray> windowed =
            runToEnd(sibling(QStringLiteral("bench_window_actions")),
                     {QStringLiteral("--child"), QStringLiteral("scan"), QStringLiteral("--size"),
                      QString::number(size), QStringLiteral("--dir"), root, QStringLiteral("--limit"),
                      QString::number(o.limit), QStringLiteral("--media"), QStringLiteral("0"),
                      QStringLiteral("--startup-media"), QStringLiteral("0")},
                     scanEnvironment, out(QStringLiteral("window-scan.txt")), &ended);
        std::optional<double> longest, longCount, windowWritten;
        if (windowed) {
            for (const QList<QByteArray>& f : machineLines(*windowed, false)) {
                if (f.at(0) == "@scan" && f.size() >= 6 && f.at(1) == "ok") {
                    longest = f.at(3).toDouble();
                    longCount = f.at(4).toDouble();
                }
            }
            // What it wrote (the tree was there already), against the data folder the headless
            // scan of the same tree left.
            if (growth)
                for (const QList<QByteArray>& f : machineLines(*growth, false))
                    if (f.at(0) == "@growth" && f.size() >= 7)
                        windowWritten =
                            ended.handed ? ratio(double(*ended.handed), f.at(4).toDouble()) : std::nullopt;
        }
        const double stretchGoal = size <= 8000 ? kSmallStretchMs : kLargeStretchMs;
        std::printf("  windowed first scan: %s stretches of 50 ms or more, the longest %s ms; %s x the data "
                    "folder written\n",
                    qPrintable(text(longCount, 0)), qPrintable(text(longest, 0)),
                    qPrintable(text(windowWritten, 1)));
        figure(size, "wscan_longest_ms", longest,
               longest ? std::optional<bool>(*longest <= stretchGoal) : false,
               QStringLiteral("windowed first scan: the longest main-thread stretch (ms; goal <= %1)")
                   .arg(stretchGoal));
        figure(size, "wscan_stretches", longCount, std::nullopt,
               QStringLiteral("windowed first scan: main-thread stretches of 50 ms or more"));
        figure(size, "wscan_written_x", windowWritten,
               windowWritten ? std::optional<bool>(*windowWritten <= kWrittenGoal) : false,
               QStringLiteral("windowed first scan: bytes written x the data folder (goal <= %1)")
                   .arg(kWrittenGoal));
    }
    QDir(scratch).removeRecursively();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // As the program does, before anything allocates in earnest.
    MallocTuning::apply();
    QCoreApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::optional<Options> parsed = parse(QCoreApplication::arguments());
    if (!parsed || (!parsed->child.isEmpty() && parsed->size < 1)) {
        std::fprintf(stderr,
                     "usage: bench_catalogue_scale [--sizes N,N,...] [--tree FOLDER] [--tovlin PROGRAM] "
                     "[--parts start,scan] [--rounds N] [--limit SECONDS]\n");
        return 2;
    }
    const Options& o = *parsed;
    ErrorLog::setHeadless(true);
    QDir().mkpath(o.tree);
    if (o.child == QLatin1String("write"))
        return writeChild(o);
    if (o.child == QLatin1String("parse"))
        return parseChild(o);
    if (o.child == QLatin1String("hold"))
        return holdChild(o);
    if (o.child == QLatin1String("size"))
        return oneSize(o);
    if (!o.child.isEmpty())
        return 2;

    std::printf("program: %s; inputs under %s; allocator: %s\n", qPrintable(bench::tovlinProgram(o.tovlin)),
                qPrintable(o.tree), qPrintable(bench::allocatorName()));
    // Each size in a process of its own, so that one's memory and caches do not weigh on the next.
    QStringList goals;
    for (const int size : o.sizes) {
        QStringList args{QStringLiteral("--child"),  QStringLiteral("size"),
                         QStringLiteral("--size"),   QString::number(size),
                         QStringLiteral("--tree"),   o.tree,
                         QStringLiteral("--rounds"), QString::number(o.rounds),
                         QStringLiteral("--limit"),  QString::number(o.limit),
                         QStringLiteral("--parts"),  QStringList(o.parts.begin(), o.parts.end()).join(u',')};
        if (!o.tovlin.isEmpty())
            args << QStringLiteral("--tovlin") << o.tovlin;
        const std::optional<QByteArray> output = bench::runAgain(args);
        if (!output)
            return 1;
        std::printf("%s", output->constData());
        for (const QByteArray& line : output->split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.at(0) == "@figure" && f.size() >= 6 && f.at(4) != "-")
                goals.append(QStringLiteral("  %1 libraries, %2: %3 %4")
                                 .arg(QString::fromUtf8(f.at(1)), QString::fromUtf8(f.mid(5).join(' ')),
                                      QString::fromUtf8(f.at(3)),
                                      QString::fromUtf8(f.at(4)).replace(u'-', u' ')));
        }
    }
    std::printf("goals:\n");
    for (const QString& goal : goals)
        std::printf("%s\n", qPrintable(goal));
    return 0;
}
