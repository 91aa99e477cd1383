/*
 * Decides, before the application object exists, whether a window can be shown, and words the
 * advice for a virtual display. missingDisplay first defers to a platform the user chose, then
 * makes a real connection to each display that is set: X through xcb, Wayland by connecting to the
 * compositor's Unix socket. Only when every display that is set fails does it build a reason,
 * which virtualDisplayAdvice wraps into the line for the user. Each probe closes what it opened.
 */
#include "Shell/DisplayCheck.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace pellimor::DisplayCheck {

namespace {

// Only a "-platform" or "--platform" switch followed by a value counts, hence i + 1 < argc: with
// argv {"tovlin", "-platform", "offscreen"} (argc 3) only i = 1 is looked at. A trailing switch
// with no value is ignored, and argv[0] is never read.
bool platformChosen(int argc, const char* const* argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

// The same connection Qt's plug-in makes.
bool xDisplayOpens(const QByteArray& name) {
    // xcb_connect returns a connection object even on failure, so the error check decides the
    // answer and the disconnect is needed in both cases.
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
}

// A name is relative to XDG_RUNTIME_DIR.
bool waylandDisplayOpens(const QByteArray& name) {
    QByteArray path = name;
    // An absolute WAYLAND_DISPLAY is used as it is; a relative one without XDG_RUNTIME_DIR cannot
    // be placed and counts as not opening.
    if (!path.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-initialised, so a path shorter than sun_path keeps a terminating NUL
    // after the copy; with a 108-byte sun_path, 107 bytes fit and 108 are refused.
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // SOCK_CLOEXEC keeps this short-lived socket from being inherited by a program started while
    // it is open.
    const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return false;
    // Success only means something accepts connections on that socket; no Wayland messages are
    // exchanged.
    const bool opened =
        ::connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(socketFd);
    return opened;
}

bool runFromBuildFolder() {
#ifdef TOVLIN_BUILT_AT
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // Both sides are canonical, so symlinks make no difference; the emptiness test keeps an
    // unreadable /proc/self/exe from matching a build path that also resolves to nothing.
    return !executable.isEmpty() &&
           executable == QFileInfo(QStringLiteral(TOVLIN_BUILT_AT)).canonicalFilePath();
#else
    return false;
#endif
}

} // namespace

std::optional<QString> missingDisplay(int argc, const char* const* argv) {
    if (platformChosen(argc, argv))
        return std::nullopt;
    const QByteArray x = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (x.isEmpty() && wayland.isEmpty())
        return QStringLiteral("none is set (neither DISPLAY nor WAYLAND_DISPLAY)");
    // Short-circuit order: X is probed first, and Wayland only when DISPLAY is unset or fails to
    // open.
    if ((!x.isEmpty() && xDisplayOpens(x)) || (!wayland.isEmpty() && waylandDisplayOpens(wayland)))
        return std::nullopt;
    QStringList tried;
    if (!x.isEmpty())
        tried.append(QStringLiteral("DISPLAY=") + QString::fromLocal8Bit(x));
    if (!wayland.isEmpty())
        tried.append(QStringLiteral("WAYLAND_DISPLAY=") + QString::fromLocal8Bit(wayland));
    // One failure reads "DISPLAY=:0 cannot be opened"; two read "neither DISPLAY=:0 nor
    // WAYLAND_DISPLAY=wayland-0 can be opened".
    return tried.size() == 1 ? QString(tried.front() + QStringLiteral(" cannot be opened"))
                             : QStringLiteral("neither ") + tried.join(QStringLiteral(" nor ")) +
                                   QStringLiteral(" can be opened");
}

QString virtualDisplayAdvice(const QString& why) {
    // Installed, the command is the program's own name and the packages are named, since the
    // source tree's run command (which installs them) is not there.
    const QString command = runFromBuildFolder()
                                ? QStringLiteral("scripts/run.sh")
                                : QStringLiteral("tovlin (xvfb-run comes with the Debian packages xvfb and "
                                                 "xauth: apt-get install xvfb xauth)");
    // `why` is set into the middle of a sentence, so it must be a clause with no final full stop,
    // as missingDisplay's reasons are.
    return QStringLiteral("Tovlin's window needs a display, but ") + why +
           QStringLiteral(". Run it on a virtual display: xvfb-run -a -s \"-screen 0 1600x1000x24\" ") +
           command;
}

} // namespace pellimor::DisplayCheck
