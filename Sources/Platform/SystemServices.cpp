#include "Platform/SystemServices.h"

#include "Platform/Opener.h"
#include "Platform/Paths.h"
#include "Platform/ProblemReporter.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <optional>

#ifndef TOVLIN_VERSION
#define TOVLIN_VERSION "0.0.0"
#endif
#ifndef TOVLIN_BUILD_NUMBER
#define TOVLIN_BUILD_NUMBER ""
#endif

namespace pellimor::platform {

namespace {

using RevealOutcome = SystemFileManagerShell::RevealOutcome;

// The user chose an action that needs the desktop, so the reason it could not be done goes
// where they can see it (standard error) and into the error log.
void tellOpenFailed(const QString& what, const QString& why) {
    const QString message = QStringLiteral("Couldn't open ") + what + QStringLiteral(": ") + why;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    ProblemReporter::report({ProblemReporter::Level::error, QStringLiteral("open"), message, std::nullopt});
}

// Hands `target` (shown to the user as `what`) to the desktop's opener, or says why it cannot.
void openThroughDesktop(const QUrl& target, const QString& what) {
    const Opener::Open open = Opener::current();
    if (!open)
        tellOpenFailed(what, QStringLiteral("no desktop is connected to open it."));
    else if (!open(target))
        tellOpenFailed(what, QStringLiteral("the desktop has no program to open it."));
}

QDBusConnection fileManagerBus(const QString& address) {
    if (address.isEmpty())
        return QDBusConnection::sessionBus();
    // One connection per address, kept for the rest of the run like the session bus's.
    return QDBusConnection::connectToBus(address, QStringLiteral("tovlin-file-manager ") + address);
}

} // namespace

SystemFileManagerShell::SystemFileManagerShell() = default;

SystemFileManagerShell::SystemFileManagerShell(Setup setup) : m_setup(std::move(setup)) {}

void SystemFileManagerShell::reveal(const QString& path) {
    const QFileInfo file(path);
    const QString uri = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
    const QString folder = file.absolutePath();

    // Decided once, with its own copy of what to tell: the shell may be replaced while the
    // call runs.
    const auto decide = [settled = m_setup.settled, path, folder](RevealOutcome outcome) {
        if (outcome == RevealOutcome::fellBack)
            openThroughDesktop(QUrl::fromLocalFile(folder), folder);
        if (settled)
            settled(path, outcome);
    };
    const QDBusConnection bus = fileManagerBus(m_setup.busAddress);
    if (!bus.isConnected()) {
        // No session bus to ask on; decided from the event loop all the same, as an answer is,
        // unless the application has ended meanwhile.
        QTimer::singleShot(0, QCoreApplication::instance(), [decide] { decide(RevealOutcome::fellBack); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The items, and the start-up notification id, which a program without one leaves empty.
    call << QStringList{uri} << QString();
    // An error answer comes for a file manager that is not on the bus, and when the call's
    // time-out ends it; the bus library drops an answer that comes after that.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, int(m_setup.answerTimeout.count())));
    // Ended with the application when still waiting, rather than left behind.
    if (QCoreApplication* app = QCoreApplication::instance();
        app && app->thread() == QThread::currentThread())
        watcher->setParent(app);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [decide](QDBusPendingCallWatcher* answered) {
                         decide(answered->isError() ? RevealOutcome::fellBack : RevealOutcome::shown);
                         answered->deleteLater();
                     });
}

void SystemFileManagerShell::open(const QString& path) {
    openThroughDesktop(QUrl::fromLocalFile(path), path);
}

void SystemFileManagerShell::openUrl(const QUrl& url) {
    // A mail link names its address rather than the whole message it carries.
    const QString what = url.scheme() == QLatin1String("mailto")
                             ? QStringLiteral("a new message to ") + url.path()
                             : url.toDisplayString();
    openThroughDesktop(url, what);
}

QVariantMap SystemMainBundle::infoDictionary() const {
    QVariantMap info;
    info.insert(QStringLiteral("CFBundleIdentifier"), QStringLiteral("app.tovlin.Tovlin"));
    info.insert(QStringLiteral("CFBundleName"), QStringLiteral("Tovlin"));
    info.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral(TOVLIN_VERSION));
    const QString build = QStringLiteral(TOVLIN_BUILD_NUMBER);
    if (!build.isEmpty())
        info.insert(QStringLiteral("CFBundleVersion"), build);
    return info;
}

QString SystemMainBundle::executablePath() const {
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return exe;
}

QString SystemMainBundle::bundlePath() const {
    const QString exe = executablePath();
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

std::shared_ptr<SettingsStore> makeSystemSettingsStore() {
    return std::make_shared<SettingsStore>(
        QDir(Paths::configFolder()).filePath(QStringLiteral("settings.json")));
}

} // namespace pellimor::platform
