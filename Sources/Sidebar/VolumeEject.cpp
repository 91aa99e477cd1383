/*
 * Refuses the start-up disk or an unmounted path at once, calling the completion directly;
 * otherwise a shared Request carries the mount, name, completion and guard through two ejector
 * calls, unmount and then eject. After each answer the mount list is read again, and afterUnmount
 * or afterEject turns that fact and the answer into an Outcome. Only an empty result from
 * afterUnmount leads to the second call. finish marks the request done before delivering, so any
 * later answer is dropped.
 */
#include "Sidebar/VolumeEject.h"

#include "App/ToolbarSegmentRule.h"
#include "Platform/Services.h"
#include "Platform/VolumesRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <memory>

namespace pellimor::VolumeEject {

namespace {

using Answer = platform::Ejector::Answer;

// Made absolute, with "." and ".." parts and trailing or doubled slashes removed, so "/Volumes/X/"
// and "/Volumes/./X" compare equal; links are not resolved.
QString standardised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// One eject in flight, from the first call to the ejector until the completion.
struct Request {
    QString mount;
    QString name;
    Completion completion;
    // Becomes null when the guarded object is destroyed, which silences the request.
    QPointer<QObject> guard;
    // One copy taken at the start, so both steps use the same ejector.
    std::shared_ptr<platform::Ejector> ejector;
    bool finished = false;
};

// The completion, once, on the guard's thread, and not at all once the guard is gone.
void finish(const std::shared_ptr<Request>& request, const Outcome& outcome) {
    if (request->finished)
        return;
    // Set even when the guard is gone, so any later answer stops at wanted().
    request->finished = true;
    QObject* const guard = request->guard.data();
    if (!guard)
        return;
    // Copies of the request and outcome are captured; Qt runs the lambda directly on the guard's
    // own thread, and queues it otherwise.
    QMetaObject::invokeMethod(guard, [request, outcome] { request->completion(outcome); });
}

// Whether an answer still has anyone to tell.
bool wanted(const std::shared_ptr<Request>& request) {
    return !request->finished && request->guard;
}

} // namespace

bool startupMount(const QString& path) {
    const QString clean = standardised(path);
    if (clean == QLatin1String("/") || clean == QLatin1String("/System/Volumes/Data"))
        return true;
    // Checked before the device test, so a volume under the root is never the start-up disk.
    if (VolumesRoot::isUnderRoot(clean))
        return false;
    return platform::StartupVolume::holds(clean);
}

bool isMounted(const QString& path) {
    const QString clean = standardised(path);
    if (clean == QLatin1String("/"))
        return true;
    // Only an exact match counts: a folder inside a mounted volume is not itself mounted.
    for (const QString& mount : VolumesRoot::mountedVolumes()) {
        if (QDir::cleanPath(mount) == clean)
            return true;
    }
    return false;
}

QString startupSentence(const QString& name) {
    return name + QStringLiteral(" is the startup disk, so it was left mounted.");
}

QString notMountedSentence(const QString& name) {
    return name + QStringLiteral(" is not mounted.");
}

QString cannotSentence(const QString& name) {
    return name + QStringLiteral(" can’t be ejected, so it was left mounted.");
}

QString couldNotSentence(const QString& name) {
    return QStringLiteral("Couldn’t eject ") + name + QStringLiteral(". It was left mounted.");
}

QString unmountedOnlySentence(const QString& name) {
    return QStringLiteral("Unmounted ") + name +
           QStringLiteral(". The disk itself did not eject, and it was not forced.");
}

QString reasonSentence(Answer answer, const QString& detail) {
    if (answer == Answer::noConnection)
        return QStringLiteral("No disk service (udisks2) runs on this computer.");
    // Runs of whitespace and line breaks collapse to single spaces.
    const QString words = detail.simplified();
    if (!words.isEmpty()) {
        // "Device busy" becomes "The disk service answered: Device busy.", while "Busy!" keeps its
        // own mark.
        const bool ended = words.endsWith(u'.') || words.endsWith(u'!') || words.endsWith(u'?');
        return QStringLiteral("The disk service answered: ") + words +
               (ended ? QString() : QStringLiteral("."));
    }
    if (answer == Answer::done)
        return QStringLiteral("The disk service said it was done, but the drive is still mounted.");
    return QStringLiteral("The disk service gave no reason.");
}

namespace {

Outcome couldNot(const QString& name, Answer answer, const QString& detail) {
    return Outcome::failed(couldNotSentence(name) + u' ' + reasonSentence(answer, detail));
}

} // namespace

std::optional<Outcome> afterUnmount(bool stillMounted, Answer answer, const QString& name,
                                    const QString& detail) {
    switch (answer) {
    case Answer::noConnection:
        return couldNot(name, answer, detail);
    case Answer::noDiskObject:
        return Outcome::refused(cannotSentence(name));
    // A successful unmount goes on to the eject whatever the mount list says; afterEject judges
    // then.
    case Answer::done:
        return std::nullopt;
    case Answer::busy:
    case Answer::notPermitted:
    case Answer::notMounted:
    case Answer::unsupported:
    case Answer::other:
        break;
    }
    // For example, a busy answer with the volume gone still gives ejected().
    if (!stillMounted)
        return Outcome::ejected();
    if (answer == Answer::busy)
        return Outcome::busy();
    if (answer == Answer::notPermitted)
        return Outcome::refused(cannotSentence(name));
    return couldNot(name, answer, detail);
}

Outcome afterEject(bool stillMounted, Answer answer, const QString& name, const QString& detail) {
    if (stillMounted)
        return answer == Answer::busy ? Outcome::busy() : couldNot(name, answer, detail);
    // With the volume gone, a busy or notPermitted answer gives the unmounted-only failure rather
    // than ejected().
    if (answer == Answer::done || answer == Answer::unsupported || answer == Answer::notMounted)
        return Outcome::ejected();
    return Outcome::failed(unmountedOnlySentence(name) + u' ' + reasonSentence(answer, detail));
}

void eject(const QString& mount, const QString& name, Completion completion, QObject* guard) {
    // These refusals call the completion synchronously, whether or not the guard still exists.
    if (startupMount(mount)) {
        completion(Outcome::refused(startupSentence(name)));
        return;
    }
    if (!isMounted(mount)) {
        completion(Outcome::refused(notMountedSentence(name)));
        return;
    }
    const auto request = std::make_shared<Request>(
        Request{mount, name, std::move(completion), QPointer<QObject>(guard), platform::services().ejector});
    // With no ejector, the failure names the missing disk service, as a noConnection answer would.
    if (!request->ejector) {
        request->completion(couldNot(name, Answer::noConnection, QString()));
        return;
    }
    request->ejector->unmount(mount, [request](Answer unmounted, const QString& detail) {
        // Checked before the mount list is read, so a closed window costs nothing.
        if (!wanted(request))
            return;
        if (const std::optional<Outcome> outcome =
                afterUnmount(isMounted(request->mount), unmounted, request->name, detail)) {
            finish(request, *outcome);
            return;
        }
        // The inner lambda holds its own copy of the request, which keeps it alive until the eject
        // answers.
        request->ejector->eject(request->mount, [request](Answer ejected, const QString& ejectDetail) {
            if (wanted(request))
                finish(request, afterEject(isMounted(request->mount), ejected, request->name, ejectDetail));
        });
    });
}

bool selfTest() {
    if (!startupMount(QStringLiteral("/")) || !startupMount(QStringLiteral("/System/Volumes/Data")))
        return false;
    // A drive that is not plugged in: a name no mounted volume has.
    const QString root = VolumesRoot::root();
    QString drive = root + QStringLiteral("/Tovlin Self-Test Drive");
    // If "Tovlin Self-Test Drive" is mounted, " 2", then " 3" and so on are tried until a name is
    // free.
    for (int n = 2; isMounted(drive); ++n)
        drive = root + QStringLiteral("/Tovlin Self-Test Drive ") + QString::number(n);
    if (startupMount(drive))
        return false;
    return ToolbarContrast::install();
}

} // namespace pellimor::VolumeEject
