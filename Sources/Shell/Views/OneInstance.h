#pragma once

#include "Shell/SingleInstance.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace pellimor {

class PellimorApp;
class Prompts;

// The window's side of one process per catalogue (SingleInstance): it carries out what later
// starts hand over, and asks before a start opens a catalogue locked on another computer.
// Main thread only.
namespace OneInstance {

// Carries a later start's request out (HandedStart::carryOut) once the window has acted on its
// own arguments, so its "--scan" and this one's never meet half-way, and once no question
// waits for the user: a hand-over never takes the place of a question the user has not
// answered ("Refresh the scan?"), and is carried out after the answer; meanwhile the asking
// start is told that it waits. The window comes forward either way. A request whose start has
// given up is dropped: that start has told its user that nothing was changed.
void serve(PellimorApp& app, const SingleInstance::Request& request,
           const SingleInstance::Server::Answer& answer);

// "Open the catalogue here anyway?" for a lock written on another computer (a `foreign`
// claim), with the computer's name, the lock's age and its file: true when the user chose to
// open the catalogue here.
bool openHereAnyway(Prompts& prompts, const QString& dataFolder, const SingleInstance::Claim& claim,
                    const QDateTime& now = QDateTime::currentDateTimeUtc());

// The windowed start's claim on the data folder: while it names a lock written on another
// computer, asks openHereAnyway() (dialogs over no window) and claims again when the user chose
// to open the catalogue here. The claim to go on with; nothing when this start ends here, after
// telling the user why (tell()), with the exit status in `status`.
std::optional<SingleInstance::Claim> claimAsking(SingleInstance::Claim claim, const QString& dataFolder,
                                                 const SingleInstance::Request& request,
                                                 const SingleInstance::Notice& notice, int& status);

// Writes the line of a start that leaves the catalogue to the process that holds it, to
// standard error or standard output as the ending says.
void tell(const SingleInstance::Ending& ending);

// Later starts' requests from before the window exists on. It listens on the held claim's
// socket at once, before the catalogue loads, so a later start may wait for its answer
// meanwhile; what comes before serveFrom() is kept and served then (serve()), and what comes
// after as it comes. A socket it cannot listen on, at once or later, is reported in the error
// log and on standard error: later starts will say the catalogue is in use.
class Handover {
public:
    explicit Handover(const SingleInstance::Claim& held);

    void serveFrom(PellimorApp& app);

private:
    PellimorApp* m_app = nullptr;
    QList<std::pair<SingleInstance::Request, SingleInstance::Server::Answer>> m_early;
    SingleInstance::Server m_server;
};

} // namespace OneInstance

} // namespace pellimor
