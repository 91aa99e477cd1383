/*
 * Opens one catalogued library in Final Cut Pro on the user's request, and can park DeRoom (and
 * later put it back) when that library carries a DeRoom risk. openInFCP runs the checks and
 * questions, then either startOpen directly or parkThenOpen, which quits Final Cut Pro, moves
 * DeRoom on a worker and comes back through parked() into startOpen. Every open gets a ticket from
 * m_requests.newest. The completion, time-out and hang-watch callbacks all compare their ticket
 * with `newest` and `settled`, so only the latest request reports, and mostly only once. The
 * status line, the activity log and the error log carry every outcome.
 */
#include "FinalCut/OpenInFinalCut.h"

#include "Catalogue/Logs/ActivityLog.h"
#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Reader/LibraryReader.h"
#include "Catalogue/Store/Catalog.h"
#include "FinalCut/FCPPreferencesBackup.h"
#include "FinalCut/FinalCutProcess.h"
#include "Platform/Clock.h"
#include "Platform/FinalCutApp.h"
#include "Platform/Services.h"
#include "Support/WorkPool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace pellimor {

namespace {

// The first three are activity-log tags and the last two are error-log areas; the strings are what
// the logs record, so changing them changes what existing readers of the logs match.
const QString kOpenTag = QStringLiteral("open-in-fcp");
const QString kParkTag = QStringLiteral("deroom-park");
const QString kRestoreTag = QStringLiteral("deroom-restore");
const QString kOpenArea = QStringLiteral("open-in-final-cut");
const QString kDeRoomArea = QStringLiteral("deroom");

const QString kNotInstalled = platform::FinalCutApp::notInstalledText();

// Every error here is logged at error level; the path is optional because failures that are not
// about one library (quit, park, restore) have none.
void logError(const QString& area, const QString& message,
              const std::optional<QString>& path = std::nullopt) {
    ErrorLog::log(ErrorLog::Level::error, area, message, path);
}

QString number(qint64 value) {
    return QString::number(value);
}

} // namespace

OpenInFinalCut::OpenInFinalCut(Catalog& catalog, std::shared_ptr<FinalCutQuestions> questions,
                               QObject* parent)
    : QObject(parent), m_catalog(catalog), m_questions(std::move(questions)) {}

// Only builds the alert. openInFCP opens when the answer equals buttons.at(1), so reordering the
// buttons changes which answer opens the library.
FinalCutAlert OpenInFinalCut::backupDriveAlert(const QString& driveName) {
    FinalCutAlert alert;
    alert.style = FinalCutAlert::Style::warning;
    alert.message = QStringLiteral("This library is on a backup drive");
    alert.information = QStringLiteral("“") + driveName +
                        QStringLiteral("” is marked as a backup drive. Working from a backup can leave your "
                                       "working copy out of date. Open it anyway?");
    // The careful answer comes first and is what Return gives.
    alert.buttons = {QStringLiteral("Cancel"), QStringLiteral("Open Anyway")};
    alert.defaultButton = 0;
    alert.cancelButton = 0;
    return alert;
}

// The checks run in a fixed order: online, readable, backup drive, installed. Each refusal leaves
// a status message and returns without touching Final Cut Pro, and the backup question is asked
// before the install check.
void OpenInFinalCut::openInFCP(const LibraryInfo& library) {
    const QString& name = library.name;
    const QString& path = library.path;
    if (!m_catalog.isOnline(library)) {
        m_catalog.setStatus(library.volumeName + QStringLiteral(" isn't connected."));
        return;
    }
    if (!LibraryReader::isReadable(path)) {
        m_catalog.setStatus(QStringLiteral("“") + name +
                            QStringLiteral("” has no library database, so Final Cut Pro can't open it."));
        ActivityLog::append(kOpenTag, QStringLiteral("refused ") + name + QStringLiteral(" ") + path +
                                          QStringLiteral(" no library database"));
        logError(kOpenArea,
                 QStringLiteral("The library has no library database, so Final Cut Pro can't open it."),
                 path);
        return;
    }
    if (m_catalog.isBackupDrive(library)) {
        const FinalCutAlert alert = backupDriveAlert(library.volumeName);
        // Any answer other than the second button's text, including one the asker could not get,
        // counts as no.
        if (m_questions->ask(alert) != alert.buttons.at(1))
            return;
    }
    if (!m_catalog.fcpAppURL()) {
        m_catalog.setStatus(kNotInstalled);
        ActivityLog::append(kOpenTag, QStringLiteral("failed ") + name + QStringLiteral(" ") + path +
                                          QStringLiteral(" Final Cut Pro isn't installed"));
        logError(kOpenArea, kNotInstalled);
        return;
    }
    // Without a reported risk there is nothing to park and no hang to watch, so the open starts
    // plainly.
    const std::optional<DeRoomRisk> risk = DeRoomPark::heaviest(library);
    if (!risk) {
        startOpen(library, std::nullopt, false);
        return;
    }
    // A chosen park uses an ordinary quit. "Open anyway" passes the risk on so that a successful
    // open starts the hang watch; cancelling only logs.
    switch (DeRoomPark::confirmOpen(*m_questions, name, *risk)) {
    case DeRoomPark::Choice::parkAndOpen:
        parkThenOpen(library, false);
        break;
    case DeRoomPark::Choice::openAnyway:
        startOpen(library, risk, false);
        break;
    case DeRoomPark::Choice::cancel:
        ActivityLog::append(kOpenTag, QStringLiteral("cancelled deroom ") + name + QStringLiteral(" ") +
                                          risk->project + QStringLiteral(" ") + number(risk->count));
        break;
    }
}

void OpenInFinalCut::startOpen(const LibraryInfo& library, const std::optional<DeRoomRisk>& watchHang,
                               bool leftParked) {
    // Final Cut Pro may have gone while a question was open or DeRoom was being parked.
    if (!m_catalog.fcpAppURL()) {
        m_catalog.setStatus(kNotInstalled);
        return;
    }
    // Raising `newest` makes every callback still pending from earlier requests stale.
    // leftDeRoomParked is overwritten per request, which holds because only the newest ticket's
    // completion reads it.
    const qint64 ticket = ++m_requests.newest;
    m_requests.leftDeRoomParked = leftParked;
    const QString name = library.name;
    const QString path = library.path;
    m_catalog.setStatus(leftParked
                            ? QStringLiteral("DeRoom is parked. Opening ") + name +
                                  QStringLiteral(" in Final Cut Pro…")
                            : QStringLiteral("Opening ") + name + QStringLiteral(" in Final Cut Pro…"));
    ActivityLog::append(kOpenTag, QStringLiteral("start ") + name + QStringLiteral(" ") + path);

    const platform::Services services = platform::services();
    // The open's answer and the time-out race; whichever reports first sets `settled`. For
    // example, ticket 3 times out and settled becomes 3; a late success still replaces the message
    // with "Opened", while a late failure is dropped.
    services.finalCut->open(
        path, this, [this, ticket, name, path, watchHang, library](const std::optional<QString>& error) {
            finishOpenInFCP(ticket, name, path, error, watchHang, library);
        });
    services.clock->after(openTimeout, this,
                          [this, ticket, name, path] { timedOutOpenInFCP(ticket, name, path); });
}

void OpenInFinalCut::finishOpenInFCP(qint64 ticket, const QString& name, const QString& path,
                                     const std::optional<QString>& errorText,
                                     const std::optional<DeRoomRisk>& risk, const LibraryInfo& library) {
    if (ticket != m_requests.newest)
        return; // a newer request has started
    if (!errorText) {
        // Reported also after the time-out: the library did open, late.
        m_requests.settled = ticket;
        m_catalog.setStatus(
            m_requests.leftDeRoomParked
                ? QStringLiteral("Opened ") + name +
                      QStringLiteral(". DeRoom stays parked until you put it back (Final Cut ▸ Put "
                                     "DeRoom Back).")
                : QStringLiteral("Opened ") + name + QStringLiteral(" in Final Cut Pro."));
        ActivityLog::append(kOpenTag, QStringLiteral("ok ") + name + QStringLiteral(" ") + path);
        // Only an "open anyway" open carries a risk here; opens after parking pass none, so they
        // are never watched.
        if (risk)
            watchForDeRoomHang(ticket, library, *risk);
        return;
    }
    // A failure after the time-out was reported would only replace one bad news with another.
    if (ticket == m_requests.settled)
        return;
    m_requests.settled = ticket;
    m_catalog.setStatus(QStringLiteral("Couldn't open ") + name + QStringLiteral(" in Final Cut Pro. ") +
                        *errorText);
    ActivityLog::append(kOpenTag, QStringLiteral("failed ") + name + QStringLiteral(" ") + path +
                                      QStringLiteral(" ") + *errorText);
    logError(kOpenArea, QStringLiteral("The library could not be opened in Final Cut Pro. ") + *errorText,
             path);
}

// Reports only while this is the newest request and neither its success nor its failure has been
// reported.
void OpenInFinalCut::timedOutOpenInFCP(qint64 ticket, const QString& name, const QString& path) {
    if (ticket != m_requests.newest || ticket == m_requests.settled)
        return;
    m_requests.settled = ticket;
    m_catalog.setStatus(QStringLiteral("Final Cut Pro didn't respond while opening ") + name +
                        QStringLiteral(". It may be busy."));
    ActivityLog::append(kOpenTag, QStringLiteral("timeout ") + name + QStringLiteral(" ") + path +
                                      QStringLiteral(" no response within ") + number(openTimeout.count()) +
                                      QStringLiteral("s"));
}

// Waits hangWatchDelay, drops the check if a newer request has started, then asks FinalCutProcess
// whether Final Cut Pro answers within answerLimit; the result goes to hangAnswered.
void OpenInFinalCut::watchForDeRoomHang(qint64 ticket, const LibraryInfo& library, const DeRoomRisk& risk) {
    platform::services().clock->after(hangWatchDelay, this, [this, ticket, library, risk] {
        if (ticket != m_requests.newest)
            return;
        FinalCutProcess::finalCutAnswers(answerLimit, this, [this, ticket, library, risk](bool answered) {
            hangAnswered(ticket, library, risk, answered);
        });
    });
}

void OpenInFinalCut::hangAnswered(qint64 ticket, const LibraryInfo& library, const DeRoomRisk& risk,
                                  bool answered) {
    // An answer ends the watch for good: nothing re-arms it after Final Cut Pro has responded
    // once.
    if (ticket != m_requests.newest || answered)
        return;
    const QString& name = library.name;
    // With DeRoom already parked, parking again cannot help, so the user is told and the watch
    // stops.
    if (DeRoomPark::isParked()) {
        m_catalog.setStatus(QStringLiteral("Final Cut Pro hasn’t answered. DeRoom is already parked."));
        ActivityLog::append(kOpenTag,
                            QStringLiteral("hang ") + name + QStringLiteral(" deroom already parked"));
        return;
    }
    ActivityLog::append(kOpenTag, QStringLiteral("hang ") + name + QStringLiteral(" ") + risk.project +
                                      QStringLiteral(" ") + number(risk.count));
    const bool park = DeRoomPark::confirmRecovery(*m_questions, name, risk);
    // The alert held the user while timers ran: a newer request owns Final Cut Pro now.
    if (ticket != m_requests.newest)
        return;
    if (park) {
        // A force-quit is asked for here because Final Cut Pro is not answering, unlike the park
        // offered before opening.
        parkThenOpen(library, true);
        return;
    }
    m_catalog.setStatus(QStringLiteral("Still waiting on Final Cut Pro."));
    // Declining re-arms the watch with the same ticket, so the recovery question can come again
    // after another delay while the request stays the newest.
    watchForDeRoomHang(ticket, library, risk);
}

// Only one park at a time: a second call while one is pending is dropped. The flag is cleared when
// the quit fails and at the end of parked(), so every path that sets it clears it.
void OpenInFinalCut::parkThenOpen(const LibraryInfo& library, bool forceQuit) {
    if (m_requests.parkingDeRoom)
        return;
    m_requests.parkingDeRoom = true;
    const QString name = library.name;
    m_catalog.setStatus(forceQuit ? QStringLiteral("Force-quitting Final Cut Pro so DeRoom can be parked…")
                                  : QStringLiteral("Quitting Final Cut Pro so DeRoom can be parked…"));
    ActivityLog::append(kParkTag, QStringLiteral("quit ") + name + QStringLiteral(" force=") +
                                      (forceQuit ? QStringLiteral("true") : QStringLiteral("false")));
    // If Final Cut Pro is still running, DeRoom is never moved and no open is tried.
    FinalCutProcess::quitFinalCut(forceQuit, this, [this, library](bool gone) {
        if (!gone) {
            m_catalog.setStatus(QStringLiteral(
                "Final Cut Pro is still open. Quit it, then try again. DeRoom was not moved."));
            ActivityLog::append(kParkTag, QStringLiteral("quit-failed ") + library.name);
            logError(kDeRoomArea, QStringLiteral("Final Cut Pro did not quit, so DeRoom was not moved."));
            m_requests.parkingDeRoom = false;
            return;
        }
        m_catalog.setStatus(QStringLiteral("Moving DeRoom out of Audio Units…"));
        // The move may copy a bundle across drives, or wait on a command: off the main thread.
        // The answer comes back through the application object, which outlives this one.
        const QPointer<OpenInFinalCut> self(this);
        workPool()->start([self, library] {
            const DeRoomPark::Outcome<DeRoomPark::ParkKind> outcome = DeRoomPark::parkInstalled();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, library, outcome] {
                    if (self)
                        self->parked(library, outcome);
                },
                Qt::QueuedConnection);
        });
    });
}

// Runs on the main thread through the queued call. A failure reports and opens nothing. On success
// the open runs without a hang watch, and it is marked as having parked DeRoom unless the outcome
// says it was not installed, in which case nothing was moved.
void OpenInFinalCut::parked(const LibraryInfo& library,
                            const DeRoomPark::Outcome<DeRoomPark::ParkKind>& outcome) {
    const QString& name = library.name;
    if (!outcome) {
        const QString description = outcome.error.description();
        m_catalog.setStatus(description);
        ActivityLog::append(kParkTag, QStringLiteral("failed ") + name + QStringLiteral(" ") + description);
        logError(kDeRoomArea, QStringLiteral("DeRoom could not be moved out: ") + description);
    } else {
        const DeRoomPark::ParkKind kind = *outcome.value;
        ActivityLog::append(kParkTag, DeRoomPark::caseName(kind) + QStringLiteral(" ") + name);
        startOpen(library, std::nullopt, kind != DeRoomPark::ParkKind::notInstalled);
    }
    // Cleared after startOpen has begun, so a park asked for from that open's own callbacks is
    // accepted again.
    m_requests.parkingDeRoom = false;
}

// Refuses unless DeRoom is parked and Final Cut Pro is not running; the running case also tells
// the user through a message, since the status line alone could be missed.
void OpenInFinalCut::putDeRoomBack() {
    if (!DeRoomPark::isParked()) {
        m_catalog.setStatus(QStringLiteral("DeRoom is not parked."));
        return;
    }
    if (FCPPreferencesBackup::finalCutIsRunning()) {
        m_catalog.setStatus(QStringLiteral("Quit Final Cut Pro before putting DeRoom back."));
        m_questions->tell(
            QStringLiteral("Quit Final Cut Pro first"),
            QStringLiteral("DeRoom stays parked while Final Cut Pro is open. Putting it back now "
                           "would freeze the next launch of a timeline that still uses it. Nothing "
                           "was moved."));
        return;
    }
    // restoreInstalled yields a failure value that tests true only when the restore went wrong;
    // its description becomes the status and both log entries.
    if (const DeRoomPark::Failure failed = DeRoomPark::restoreInstalled()) {
        const QString description = failed->description();
        m_catalog.setStatus(description);
        ActivityLog::append(kRestoreTag, QStringLiteral("failed ") + description);
        logError(kDeRoomArea, QStringLiteral("DeRoom could not be put back: ") + description);
        return;
    }
    m_catalog.setStatus(
        QStringLiteral("DeRoom is back in Audio Units. Open Final Cut Pro when you want it."));
    ActivityLog::append(kRestoreTag, QStringLiteral("ok"));
}

} // namespace pellimor
